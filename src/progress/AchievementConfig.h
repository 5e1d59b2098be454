#pragma once
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "core/CustomJSONObject.h"

// Kinds of progress reported to the platform's achievements.
enum class AchievementType : int32_t {
  none = 0,
  levels = 1,
  getCoins = 2,
  getDiamonds = 3,
  costCoins = 4,
  costDiamonds = 5,
  costEnergy = 6,
  unlockBubble = 7,
  speedCharge = 8,
  chapter = 9,
  warehouse = 10,
};

// The kind of a feeder's name ("costCoins", "levels", ...); none for an unknown name.
AchievementType AchievementTypeFromFeeder(const std::string& name);

// One row of the sheet "Achievements".
class AchievementConfig {
 public:
  static constexpr const char* configName = "Achievements";
  static std::map<AchievementType, std::vector<AchievementConfig>>& ConfigDict();

  std::string ID;
  AchievementType achievementType = AchievementType::none;
  int32_t Rate = 0;

  static void Init();
  static void Init(const Sorvex::Utils::JSONNode& table);
};
