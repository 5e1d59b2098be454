/*
 * Builds a reward pool from text of the form "A,10;B,20", where each entry gives an item name and
 * its weight.
 */
#include <string>
#include <vector>

#include "board/model/LootTable.h"
#include "core/BoardText.h"
#include "core/GameLog.h"
#include "core/NumberText.h"

bool MergeRewardItemPool::TryParse(const std::string& poolID, const std::string& rewardListStr,
                                   MergeRewardItemPool& rewardItemPool) {
  // The pool is replaced before the text is checked, so no old entries survive a failure.
  rewardItemPool = MergeRewardItemPool(poolID);
  if (rewardListStr.empty()) return false;
  for (const auto& entry : BoardText::Split(rewardListStr, ';')) {
    auto parts = BoardText::Split(entry, ',');
    int32_t weight = 0;
    if (parts.size() == 2 && core::NumberText::TryParseInt32(parts[1], weight)) {
      MergeRewardItemWithWidget w(MergeRewardItem(parts[0], 1, ""), weight);
      rewardItemPool.TryAddMergeRewardItem(&w);
    } else {
      // A bad entry is logged and skipped; the result is still true.
      core::GameLog::Log("data error\xEF\xBC\x81" + rewardListStr);
    }
  }
  return true;
}
