#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "core/MergeRewardItem.h"
#include "core/OrderedDict.h"

// One player level of the table "LevelAndReward".
class MergeLevelDefinition {
 public:
  int32_t level = 0;
  int32_t CountExp = 0;
  int32_t AllExp = 0;
  std::vector<MergeRewardItem> levelRewardList;

  // Keyed by the row's `Level` text, in table order.
  static OrderedDict<MergeLevelDefinition>& LevelDefinitionDict();
  static const MergeLevelDefinition* Find(int32_t level);
  static void Init();
};
