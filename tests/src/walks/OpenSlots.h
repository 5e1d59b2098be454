#pragma once
// Slots nothing fills yet, with what a player misses. The wiring walk fails when one of them is
// filled (take it off here) and the tour lets their one "not filled" line pass.
#include <map>
#include <string>

namespace kastel::test {

inline const std::map<std::string, std::string>& OpenSlots() {
  static const std::map<std::string, std::string> open = {
      {"BoardViewServices.isSideBoardGoalItem",
       "the check marks of a side board's goal items: no owner fills it, so items on side boards show no mark"},
  };
  return open;
}

}  // namespace kastel::test
