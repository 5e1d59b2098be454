#include "game/MergeLevelDefinition.h"

#include "core/Resettable.h"
#include "engine/Debug.h"
#include "game/GameConfig.h"

namespace {
bool ParseInt(const std::string& text, int32_t& out) {
  if (text.empty()) return false;
  try {
    size_t used = 0;
    long long v = std::stoll(text, &used);
    if (used != text.size() || v < INT32_MIN || v > INT32_MAX) return false;
    out = static_cast<int32_t>(v);
    return true;
  } catch (...) {
    return false;
  }
}
}  // namespace

OrderedDict<MergeLevelDefinition>& MergeLevelDefinition::LevelDefinitionDict() {
  static OrderedDict<MergeLevelDefinition> d;
  static bool registered = false;
  core::EnsureReset(&d, registered, [] { LevelDefinitionDict() = OrderedDict<MergeLevelDefinition>{}; });
  return d;
}

const MergeLevelDefinition* MergeLevelDefinition::Find(int32_t level) {
  return LevelDefinitionDict().Find(std::to_string(level));
}

void MergeLevelDefinition::Init() {
  auto table = GameConfig::GetConfig("LevelAndReward");  // keeps the rows alive
  auto* rows = GameConfig::Rows(table);
  if (!rows) return;
  auto& dict = LevelDefinitionDict();
  for (auto& [rowKey, row] : *rows) {
    bool has = false;
    std::string levelText = GameConfig::Cell(row, "Level", &has);
    if (!has) continue;
    MergeLevelDefinition def;
    if (ParseInt(levelText, def.level)) {
      int32_t v = 0;
      if (ParseInt(GameConfig::Cell(row, "IntervalEXP"), v)) def.CountExp = v;
      if (ParseInt(GameConfig::Cell(row, "SumEXP"), v)) def.AllExp = v;
      for (const char* col : {"Reward1", "Reward2", "Reward3"}) {
        std::string cell = GameConfig::Cell(row, col);
        auto comma = cell.find(',');
        if (comma == std::string::npos || cell.find(',', comma + 1) != std::string::npos) continue;
        int32_t count = 0;
        if (!ParseInt(cell.substr(comma + 1), count)) continue;
        def.levelRewardList.emplace_back(cell.substr(0, comma), count);
      }
    }
    // An authoring slip, not fatal: the later row wins, and the rest of the load goes on.
    if (dict.ContainsKey(levelText))
      engine::Debug::LogWarning("[MergeLevelDefinition.Init] level repeated in LevelAndReward: " + levelText);
    dict.Set(levelText, std::move(def));
  }
}
