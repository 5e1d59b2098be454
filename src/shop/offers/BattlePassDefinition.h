#pragma once
#include <cstdint>
#include <map>
#include <string>

#include "core/CustomJSON.h"
#include "core/MergeRewardItem.h"

// One stage of the monthly pass, a row of "MergeBattlepass". Nothing in the game loads the table
// (the pass is dormant); tests bring their own.
class BattlePassDefinition {
 public:
  static inline const std::string configName = "MergeBattlepass";

  int32_t stage = 0;
  int32_t indexExp = 0;
  int32_t allExp = 0;
  MergeRewardItem freeReward;
  MergeRewardItem vipReward;
  int32_t stageReward = 0;

  static std::map<int32_t, BattlePassDefinition>& DefinitionsDict();
  static int32_t& maxStage();
  static int32_t& maxExperience();
  static const BattlePassDefinition* Find(int32_t stage);

  static void Init();
  static void Init(const Sorvex::Utils::JSONNode& table);
  void LoadBaseData(const Sorvex::Utils::JSONNode& row);
};
