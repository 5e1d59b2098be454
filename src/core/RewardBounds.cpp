/*
 * Answers which reward kind a name is and how large its count may be, by lowering the name's case
 * and scanning one fixed table.
 */
#include "core/RewardBounds.h"

#include "core/BoardText.h"

// Built on first use and shared afterwards. Keys must be lower case, because the lookups compare
// them with a lowered name and would never match a capital.
const std::vector<std::pair<std::string, int64_t>>& RewardBounds::Kinds() {
  static const std::vector<std::pair<std::string, int64_t>> kinds = {
      {"coins", kMaxCoins},          {"energy", kMaxEnergy},
      {"exp", kMaxExperience},       {"gems", kMaxGems},
      {"love", kMaxScore},           {"mail_battlepass", kMaxOther},
      {"mail_cyclegift", kMaxOther}, {"mail_cyclegift3", kMaxOther},
      {"mail_skipad", kMaxOther},    {"mail_weeklycard", kMaxOther},
      {"needle", kMaxOther},         {"points", kMaxScore},
      {"subexp", kMaxScore},
  };
  return kinds;
}

// Returns the table's spelling, so "Gems" gives "gems".
std::string RewardBounds::KindOf(const std::string& name) {
  const std::string low = BoardText::ToLower(name);
  for (const auto& [kind, bound] : Kinds())
    if (kind == low) return kind;
  return "";
}

int64_t RewardBounds::MaxCount(const std::string& name) {
  const std::string low = BoardText::ToLower(name);
  for (const auto& [kind, bound] : Kinds())
    if (kind == low) return bound;
  return kMaxOther;
}
