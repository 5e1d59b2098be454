#pragma once
// Slots nothing fills yet, with what a player misses. The wiring walk fails when one of them is
// filled (take it off here) and the tour lets their one "not filled" line pass.
#include <map>
#include <set>
#include <string>

namespace kastel::test {

inline const std::map<std::string, std::string>& OpenSlots() {
  // None left: the side boards' goal marks were the last ("BoardViewServices.isSideBoardGoalItem").
  static const std::map<std::string, std::string> open = {};
  return open;
}

// Slots still filled from a folder below their interface: downward calls waiting to become plain
// calls. The walk fails on any other such slot, and on one listed here that no longer is one.
inline const std::set<std::string>& DownwardSlotsLeft() {
  static const std::set<std::string> left = {
      "BoardPanelLinks.controller",
      "BoardPanelLinks.bindStoreCell",
      "BoardPanelLinks.bindSwallowCell",
      "ProgressLinks.tryTweenTaskBack",
      "ProgressLinks.destroyTaskItemById",
      "ProgressLinks.refreshMergeItemByCompleteTask",
      "ProgressLinks.resetTipCountDown",
      "ProgressLinks.hideMergeUI",
      "ProgressLinks.bindItemInfo",
  };
  return left;
}

}  // namespace kastel::test
