/*
 * Describes the daily task table in two shapes: a definition per row, and a slot per location that
 * gathers the ids of its rows. The daily draw picks an id from a slot, and Find turns that id back
 * into its definition.
 */
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/CustomJSONObject.h"
#include "core/MergeRewardItem.h"
#include "core/OrderedDict.h"

enum class DailyTaskType : int32_t {
  None = 0,
  TaskComplete = 1,
  ShopBuy = 2,
  AddEnergy = 3,
  SpendEnergy = 4,
  Collect = 5
};
enum class DailyTaskLocationType : int32_t { fix = 0, common = 1, random = 2 };

// Member name of a kind ("AddEnergy", ...); "None" for anything else.
const char* DailyTaskTypeName(DailyTaskType t);
bool TryParseDailyTaskType(const std::string& text, DailyTaskType& out);

// One task slot of the table: how it picks its task each day.
struct DailyTaskData {
  DailyTaskLocationType dailyTaskLocationType = DailyTaskLocationType::fix;
  // Player levels below this get commonTaskId; it is copied from the common row's continueTask, so
  // -1 or 0 leaves no level from 0 up that qualifies.
  int32_t taskLevel = 0;
  std::string commonTaskId;
  std::vector<std::string> randomTaskIdList;
  std::string fixTaskId;
};

// One row of the daily task table "DailyTask".
class DailyTaskDefinition {
 public:
  static constexpr const char* k_DataResourceFileName = "DailyTask";
  static constexpr const char* kBattlePassScore = "exp_BP";

  std::string dailyTaskId;
  std::string LocationID;
  std::string Icon;
  DailyTaskLocationType LocationType = DailyTaskLocationType::fix;
  std::string Text_Key;
  DailyTaskType taskType = DailyTaskType::None;
  // The count at which the task can be claimed; stays 0 when the cell is not a number.
  int32_t maxRateProgress = 0;
  std::string targetPrefab;
  int32_t continueTask = -1;
  std::vector<MergeRewardItem> rewardItemList;

  static OrderedDict<std::shared_ptr<DailyTaskDefinition>>& dailyTaskDefinitionDic();
  static OrderedDict<DailyTaskData>& locationDataDic();
  static std::shared_ptr<DailyTaskDefinition> Find(const std::string& id);

  static void Init();
  static void Init(const Sorvex::Utils::JSONNode& table);
  static void Clear();
};
