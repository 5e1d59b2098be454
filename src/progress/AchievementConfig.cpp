/*
 * Turns the achievement sheet into lists of rows grouped by kind, kept in one shared dictionary.
 * Init has to run before the dictionary is read, and each load of a usable table replaces the
 * previous content.
 */
#include "progress/AchievementConfig.h"

#include "core/BoardText.h"
#include "core/Resettable.h"
#include "game/GameConfig.h"

namespace {
// The order follows AchievementType from 1 on: index 3, "costCoins", becomes value 4. A new kind
// has to keep both lists in step, as well as the loops' bound of 10.
const char* const kTypeWords[] = {"level",      "getCoins",     "getDiamonds", "costCoins", "costDiamonds",
                                  "costEnergy", "unlockBubble", "speedCharge", "chapter",   "warehouse"};
}

AchievementType AchievementTypeFromFeeder(const std::string& name) {
  // The feeders name the kinds by member; the sheet says "level" for the first one.
  if (name == "levels") return AchievementType::levels;
  for (int32_t i = 0; i < 10; ++i)
    if (name == kTypeWords[i]) return static_cast<AchievementType>(i + 1);
  return AchievementType::none;
}

std::map<AchievementType, std::vector<AchievementConfig>>& AchievementConfig::ConfigDict() {
  static std::map<AchievementType, std::vector<AchievementConfig>> d;
  static bool registered = false;
  core::EnsureReset(&d, registered, [] { d.clear(); });
  return d;
}

void AchievementConfig::Init() {
  Init(GameConfig::GetConfig(configName));
}

// A table without rows returns before the clear, so the earlier content survives.
void AchievementConfig::Init(const Sorvex::Utils::JSONNode& table) {
  Sorvex::Utils::JSONDict* rows = GameConfig::Rows(table);
  if (!rows) return;
  auto& dict = ConfigDict();
  dict.clear();
  for (auto& [key, row] : *rows) {
    (void)key;
    bool hasId = false, hasType = false;
    AchievementConfig c;
    c.ID = GameConfig::Cell(row, "ID", &hasId);
    if (!hasId) continue;
    int32_t rate = 0;
    // An unreadable Rate stays 0, which AchievementManager reports as 0%.
    if (BoardText::TryInt(GameConfig::Cell(row, "Rate"), rate)) c.Rate = rate;
    std::string type = GameConfig::Cell(row, "Type", &hasType);
    // A row without a Type cell is filed under none, while a row with an unknown word is dropped.
    if (hasType) {
      bool known = false;
      for (int32_t i = 0; i < 10 && !known; ++i)
        if (type == kTypeWords[i]) {
          c.achievementType = static_cast<AchievementType>(i + 1);
          known = true;
        }
      if (!known) continue;
    }
    dict[c.achievementType].push_back(c);
  }
}
