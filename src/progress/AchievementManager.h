#pragma once
#include <cstdint>
#include <map>
#include <string>

#include "core/CustomJSONObject.h"
#include "core/SingletonMono.h"
#include "engine/DateTime.h"
#include "progress/AchievementConfig.h"

// Running counters of gains and spending, and the percentages reported for every achievement of a
// kind whenever that kind changes (partial progress at most once per 600 s and kind).
class AchievementManager : public Singleton<AchievementManager> {
 public:
  static constexpr const char* SaveKey_Achievement = "SaveKey_Achievement";
  static constexpr double kPartialReportSeconds = 600;

  bool InitSuccess = false;
  int32_t getCoins = 0;
  int32_t getDiamonds = 0;
  int32_t costCoins = 0;
  int32_t costDiamonds = 0;
  int32_t costEnergy = 0;
  int32_t unlockBubble = 0;
  int32_t speedCharge = 0;
  std::map<AchievementType, engine::DateTimeOffset> AchievementTimer;

  void InitSystem();
  void UpdateAchievement(int32_t type, int32_t value);
  void SaveData();
  void TryInitData(const Sorvex::Utils::JSONNode& dict);
  Sorvex::Utils::JSONNode TryGetSaveData();
  Sorvex::Utils::JSONNode GetSaveDataToFirestore();
  void SetSaveDataFromFirestore(const Sorvex::Utils::JSONNode& dict);

 private:
  int32_t* Counter(AchievementType t);
};
