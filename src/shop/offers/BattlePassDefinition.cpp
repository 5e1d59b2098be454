/*
 * Loads the battle pass stages from the config table into one static map keyed by stage number.
 * Init reads row by row: the stage number first, then LoadBaseData for experience and rewards,
 * which also records the highest stage and its total experience. Cells that can't be read leave a
 * field at its default or give an empty reward; only a bad stage number drops the row.
 */
#include "shop/offers/BattlePassDefinition.h"

#include <cstdlib>

#include "core/Resettable.h"
#include "game/GameConfig.h"

namespace {
struct Table {
  std::map<int32_t, BattlePassDefinition> dict;
  int32_t maxStage = 0;
  int32_t maxExperience = 0;
  bool registered = false;
};
Table& T() {
  static Table t;
  core::EnsureReset(&t, t.registered, [] {
    T().dict.clear();
    T().maxStage = 0;
    T().maxExperience = 0;
  });
  return t;
}

// The whole text must be a number: "12" passes, "12a" and empty text fail. Values too large for
// strtoll come back as its limits and fail the range check. On failure `out` keeps its old value.
bool ParseInt(const std::string& text, int32_t& out) {
  if (text.empty()) return false;
  char* end = nullptr;
  long long v = std::strtoll(text.c_str(), &end, 10);
  if (!end || *end || v < INT32_MIN || v > INT32_MAX) return false;
  out = static_cast<int32_t>(v);
  return true;
}

// "name,count"; anything else is an empty reward.
MergeRewardItem ParseReward(const std::string& cell) {
  size_t comma = cell.find(',');
  // Exactly one comma is allowed: "gem,5" gives 5 of "gem", while "gem", "gem,x" and "a,b,5" give
  // an empty reward.
  if (comma == std::string::npos || cell.find(',', comma + 1) != std::string::npos) return {};
  int32_t count = 0;
  if (!ParseInt(cell.substr(comma + 1), count)) return {};
  return MergeRewardItem(cell.substr(0, comma), count, "");
}
}  // namespace

std::map<int32_t, BattlePassDefinition>& BattlePassDefinition::DefinitionsDict() {
  return T().dict;
}
int32_t& BattlePassDefinition::maxStage() {
  return T().maxStage;
}
int32_t& BattlePassDefinition::maxExperience() {
  return T().maxExperience;
}

// Gives null for an unknown stage. The pointer leads into the map, so it must not be kept across a
// reset, which clears it.
const BattlePassDefinition* BattlePassDefinition::Find(int32_t stage) {
  auto it = T().dict.find(stage);
  return it == T().dict.end() ? nullptr : &it->second;
}

void BattlePassDefinition::Init() {
  Init(GameConfig::GetConfig(configName));
}

void BattlePassDefinition::Init(const Sorvex::Utils::JSONNode& table) {
  auto* rows = GameConfig::Rows(table);
  if (!rows) return;
  for (auto& [key, row] : *rows) {
    BattlePassDefinition d;
    // The stage has to be read before LoadBaseData, which copies it into maxStage.
    if (!ParseInt(GameConfig::Cell(row, "Stage"), d.stage)) continue;
    d.LoadBaseData(row);
    // Stage numbers are the key: a repeated one ends the load there.
    if (T().dict.count(d.stage)) return;
    T().dict[d.stage] = std::move(d);
  }
}

void BattlePassDefinition::LoadBaseData(const Sorvex::Utils::JSONNode& row) {
  ParseInt(GameConfig::Cell(row, "IntervalExp"), indexExp);
  // Each row with a readable total overwrites both values, so they come from the last such row in
  // table order, with no comparison of sizes.
  if (ParseInt(GameConfig::Cell(row, "CountExp"), allExp)) {
    T().maxStage = stage;
    T().maxExperience = allExp;
  }
  freeReward = ParseReward(GameConfig::Cell(row, "Reward_Free"));
  vipReward = ParseReward(GameConfig::Cell(row, "Reward_Unlock"));
  ParseInt(GameConfig::Cell(row, "StageReward"), stageReward);
}
