/*
 * Loads the LevelAndReward table into a dictionary of level definitions and looks levels up in it.
 * Init reads row by row and must run before Find can return anything. Cells are checked one at a
 * time: a bad one is logged and then left out or kept at its default, so it doesn't cost the rest
 * of the row. The dictionary is shared static state, and a registered reset callback replaces it
 * with an empty one.
 */
#include "game/MergeLevelDefinition.h"

#include "core/BoardText.h"
#include "core/Resettable.h"
#include "engine/Debug.h"
#include "game/GameConfig.h"

namespace {
// Accepts only text that is a number to its last character: "12a" fails because stoll uses 2 of
// its 3 characters. stoll throws on non-numbers and on overflow, hence the catch. On failure out
// keeps its value.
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
// Names a cell of LevelAndReward that is left out or kept at its default.
void Named(const std::string& levelText, const char* column, const std::string& cell, const std::string& why) {
  engine::Debug::LogError("[MergeLevelDefinition.Init] LevelAndReward, level " + BoardText::Printable(levelText) +
                          ": " + column + " \"" + BoardText::Printable(cell) + "\" " + why);
}

// Rewards a level can give: the currencies, or an item of the item table.
bool KnownReward(const std::string& name, Sorvex::Utils::JSONNode& items) {
  // Currency names match in any case, but an item must match its PrefabName exactly.
  const std::string n = BoardText::ToLower(name);
  for (const char* c : {"coins", "gems", "energy", "exp", "needle"})
    if (n == c) return true;
  // Fetched on first need into the caller's node, so one Init loads the item table at most once.
  if (!items) items = GameConfig::GetConfig("MergeObjectConfig");
  if (auto* rows = GameConfig::Rows(items))
    for (auto& [key, row] : *rows)
      if (GameConfig::Cell(row, "PrefabName") == name) return true;
  return false;
}
}  // namespace

OrderedDict<MergeLevelDefinition>& MergeLevelDefinition::LevelDefinitionDict() {
  static OrderedDict<MergeLevelDefinition> d;
  static bool registered = false;
  core::EnsureReset(&d, registered, [] { LevelDefinitionDict() = OrderedDict<MergeLevelDefinition>{}; });
  return d;
}

const MergeLevelDefinition* MergeLevelDefinition::Find(int32_t level) {
  // Keys are text, so level 7 is found under "7".
  return LevelDefinitionDict().Find(std::to_string(level));
}

void MergeLevelDefinition::Init() {
  auto table = GameConfig::GetConfig("LevelAndReward");  // keeps the rows alive
  auto* rows = GameConfig::Rows(table);
  if (!rows) return;
  auto& dict = LevelDefinitionDict();
  Sorvex::Utils::JSONNode items;
  for (auto& [rowKey, row] : *rows) {
    bool has = false;
    std::string levelText = GameConfig::Cell(row, "Level", &has);
    if (!has) continue;
    MergeLevelDefinition def;
    if (ParseInt(levelText, def.level)) {
      int32_t v = 0;
      bool present = false;
      std::string step = GameConfig::Cell(row, "IntervalEXP", &present);
      if (ParseInt(step, v)) {
        def.CountExp = v;
        // A step of 0 or less is reported but still stored.
        if (v <= 0) Named(levelText, "IntervalEXP", step, "is not above 0, so the level takes no experience");
      } else if (present) {
        // An absent cell is silent; only a present, unreadable one is logged.
        Named(levelText, "IntervalEXP", step, "is not a whole number; 0 is used");
      }
      std::string sum = GameConfig::Cell(row, "SumEXP", &present);
      if (ParseInt(sum, v))
        def.AllExp = v;
      else if (present)
        Named(levelText, "SumEXP", sum, "is not a whole number; 0 is used");
      for (const char* col : {"Reward1", "Reward2", "Reward3"}) {
        std::string cell = GameConfig::Cell(row, col, &present);
        if (!present || cell.empty()) continue;
        MergeRewardItem reward;
        std::string why;
        if (!MergeRewardItem::ReadTableCell(cell, reward, why)) {
          Named(levelText, col, cell, why + "; left out");
          continue;
        }
        if (!KnownReward(reward.name, items)) {
          Named(levelText, col, cell, "names neither a currency nor an item; left out");
          continue;
        }
        // Skipped cells leave no gap: with Reward1 empty, Reward2 becomes the first entry, so
        // positions don't tell the column.
        def.levelRewardList.push_back(reward);
      }
    } else {
      Named(levelText, "Level", levelText, "is not a whole number");
    }
    // An authoring slip, not fatal: the later row wins, and the rest of the load goes on.
    if (dict.ContainsKey(levelText))
      engine::Debug::LogWarning("[MergeLevelDefinition.Init] level repeated in LevelAndReward: " + levelText);
    dict.Set(levelText, std::move(def));
  }
}
