#pragma once
// Slots nothing fills yet, with what a player misses. The wiring walk fails when one of them is
// filled (take it off here) and the tour lets their one "not filled" line pass.
#include <map>
#include <string>

namespace kastel::test {

inline const std::map<std::string, std::string>& OpenSlots() {
  // None left: the side boards' goal marks were the last ("BoardViewServices.isSideBoardGoalItem").
  static const std::map<std::string, std::string> open = {};
  return open;
}

}  // namespace kastel::test
