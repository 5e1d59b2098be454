/*
 * Declares three activities built on one pattern: a configuration constructed from text, a record
 * with load and save, and a singleton that owns both. The configuration and record are separate
 * objects, so fixed settings stay apart from the player's progress. Task pass and jigsaw also join
 * the two into a plain info struct for readers. Each record has a static pair that exchanges its
 * data with a cloud object without needing an instance. Two sample components at the end start the
 * framework and exercise the message chain.
 */
#pragma once
// The activities the framework knows but the game's list never registers: the sign-in calendar, the
// task pass and the jigsaw. Only the sample list starts them.
#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/RewardPack.h"
#include "core/SingletonMono.h"
#include "engine/Component.h"
#include "engine/DateTime.h"
#include "events/ActivityBase.h"

namespace engine {
// Forward declarations are enough while only pointers to these types are held here; code that uses
// their members has to include the full headers.
class Button;
class Text;
}  // namespace engine

namespace Torvel::Activity {

// --- task pass -------------------------------------------------------------------------------------

struct StarInfo {
  int32_t targetCount = 0;
  int32_t point = 0;
};
struct TaskConfig {
  std::string TaskID, Type, Target, Icon, Description;
  // Either all three stars are present or none, so test the optional before indexing; valid
  // indexes are 0 to 2.
  std::optional<std::array<StarInfo, 3>> Stars;
  int32_t MaxStar = 0;
};
struct PassConfig {
  int32_t Position = 0;
  bool IsPayReward = false;
  int32_t Need_points = 0, Tier_points = 0;
  // Null until assigned. Copying a PassConfig copies the pointer, so the copies share one
  // container and a change through one shows in the others.
  std::shared_ptr<RewardPackContainer> Rewards;
};

class ActivityConfig_TaskPass : public ActivityConfigBase {
 public:
  explicit ActivityConfig_TaskPass(const std::string& text);
  engine::DateTimeOffset StartDate = engine::DateTimeOffset::MinValue(), EndDate = engine::DateTimeOffset::MinValue();
  int32_t Cycle = 0;
  std::map<std::string, TaskConfig> TaskConfigs;
  // Two keys lead to a list, so one pair can name several tasks. Look up with find: operator[]
  // would add an empty entry for an unknown key.
  std::map<std::string, std::map<std::string, std::vector<std::string>>> TaskIDs_ByType;
  int32_t PayID = 0;
  // An ordered map, so iteration runs by ascending key whatever order the entries were added in.
  std::map<int32_t, PassConfig> PassConfigs;
};

struct TaskData {
  std::string id;
  int32_t progress = 0;
  int32_t finishStar = 0;
};

class ActivityData_TaskPass : public ActivityDataBase {
 public:
  // The minimum date stands for no window yet, as it lies before any real end date.
  engine::DateTimeOffset EndDate = engine::DateTimeOffset::MinValue();
  int32_t totalPayCount = 0;
  bool isPay = false;
  int32_t points = 0;
  // A vector may move its elements when it grows, so a TaskData pointer or reference into it must
  // not be kept across an insertion.
  std::vector<TaskData> taskDatas;
  // Being a set, it holds each number once; inserting the same one again changes nothing.
  std::set<int32_t> collectedPass;
  int32_t DataVersion() const override { return 1; }
  void LoadFromLocal() override;
  void SaveToLocal() override;
  TaskData* Find(const std::string& id);
  // Static, so it has no record object to work on; an instance that is already loaded is not
  // passed to it.
  static void SavePayPass();
  static nlohmann::ordered_json GetLocalDataForCloudData();
  static void SetCloudDataToLocalData(const nlohmann::ordered_json& cloudJObject);
};

// Joins the descriptive texts also found in TaskConfig with progress values like those in
// TaskData, so a reader needs neither source. It is a separate copy and has to be refreshed when
// they change.
struct TaskInfo {
  std::string TaskID, Type, Target, Icon, Description;
  int32_t targetRewardPoint = 0, finishStar = 0, MaxStar = 0, targetStar = 0, targtCount = 0, progress = 0;
  bool CanClaim = false, IsFinish = false;
};
struct PassInfo {
  int32_t Position = 0;
  bool IsPayReward = false;
  int32_t NeedPoints = 0, TierPoints = 0;
  std::shared_ptr<RewardPackContainer> Rewards;
  // The one field that PassConfig has no counterpart for: it depends on the player, not on the
  // configuration.
  bool HasClaimed = false;
};
struct TaskPassInfo {
  engine::DateTimeOffset StartDate, EndDate;
  bool IsPay = false;
  int32_t PayID = 0, payCounts = 0, Points = 0;
  std::map<std::string, TaskInfo> CurrentTasks;
  std::map<int32_t, PassInfo> CurrentPass;
};

class Activity_TaskPass : public ActivityBase, public Singleton<Activity_TaskPass> {
 public:
  void InitActivity(const std::string& config) override;
  const TaskPassInfo* GetCurrentInfo() const;
  // The overloads differ in how a task is named: two texts give type and target, one text gives
  // the task's ID. Dropping an argument therefore still compiles but selects the other overload.
  bool AddTaskFinishCount(const std::string& type, const std::string& target, int32_t count);
  bool AddTaskFinishCount(const std::string& taskID, int32_t count);
  void OnBuyPassComplete();

  // Both pointers are null until filled, so code reaching them from outside has to test them
  // first.
  std::unique_ptr<ActivityConfig_TaskPass> ActivityConfig;
  std::unique_ptr<ActivityData_TaskPass> ActivityData;

 private:
  void ResetActivity();
  void ProgressCurrentTask();
  void RefreshCurrentTask();
  void ProgressCurrentPass();
  void RefreshCurrentPass();
  void RefreshCurrentPay();
  std::unique_ptr<TaskPassInfo> taskPassInfo;
};

// --- sign-in ---------------------------------------------------------------------------------------

enum class DailySignInType : int32_t { None = 0, Consecutive = 1, Cumulative = 2 };

class ActivityConfig_SignIn : public ActivityConfigBase {
 public:
  explicit ActivityConfig_SignIn(const std::string& text);
  DailySignInType SignInType = DailySignInType::None;
  int32_t MaxMissDay = 0, DailyCycle = 0, CumulativeCycle = 0;
  // Rewards are held in two forms, single packs and containers, under integer keys. The maps are
  // independent, so a key in one does not prove that it exists in the other.
  std::map<int32_t, std::shared_ptr<RewardPack>> DailyRewardDic, CumulativeRewardDic;
  std::map<int32_t, std::shared_ptr<RewardPackContainer>> DailyRewardsDic, CumulativeRewardsDic;
};

class ActivityData_SignIn : public ActivityDataBase {
 public:
  int32_t dailyCycle = 0;
  // The minimum date lies before any real day, so an unset date compares as long past.
  engine::DateTimeOffset resetDate = engine::DateTimeOffset::MinValue(),
                         lastSignInDate = engine::DateTimeOffset::MinValue();
  // Unlike the set below, this list keeps insertion order and would accept the same date twice.
  std::vector<engine::DateTimeOffset> signInDates;
  int32_t cumulativeDays = 0;
  std::set<int32_t> collectCumulativeReward;
  int32_t DataVersion() const override { return 1; }
  void LoadFromLocal() override;
  void SaveToLocal() override;
  static nlohmann::ordered_json GetLocalDataForCloudData();
  static void SetCloudDataToLocalData(const nlohmann::ordered_json& cloudJObject);
};

class Activity_SignIn : public ActivityBase, public Singleton<Activity_SignIn> {
 public:
  void InitActivity(const std::string& config) override;
  bool HasSignedInToday() const;
  bool TrySignInNow();
  bool HasSignedInAtDay(int32_t day) const;
  bool TrySignInAtMissDay(int32_t day);
  bool CanCollcetCumulativeRewardAtDay(int32_t day) const;
  bool TryCollectCumulativeReward(int32_t day);

  std::unique_ptr<ActivityConfig_SignIn> ActivityConfig;
  std::unique_ptr<ActivityData_SignIn> ActivityData;
  // These counters belong to the activity and not to the record, so they are not among the fields
  // of ActivityData_SignIn and start from 0 in a new object.
  int32_t currentDay = 0, signedInDaysInCurrentCycle = 0, missDaysInCurrentCycle = 0;

 private:
  bool Ready() const;
  void ProgressData(engine::DateTimeOffset date);
  void RefreshDatesData(engine::DateTimeOffset date);
  void ResetData_Daily(engine::DateTimeOffset date);
  void ResetData_Cumulative();
  bool addRefresh = false;
  // Held as a member so that the subscription object lives as long as the activity.
  engine::Subscription dayChange_;
};

// --- jigsaw ----------------------------------------------------------------------------------------

class ActivityConfig_Jigsaw : public ActivityConfigBase {
 public:
  explicit ActivityConfig_Jigsaw(const std::string& text);
  engine::DateTimeOffset NoticeDate, StartDate, EndDate;
  int32_t Cycle = 0, TotalJigsaw = 0;
  std::map<int32_t, std::shared_ptr<RewardPackContainer>> Rewards;
  std::string Picture;
};

class ActivityData_Jigsaw : public ActivityDataBase {
 public:
  engine::DateTimeOffset EndDate = engine::DateTimeOffset::MinValue();
  int32_t JigsawCount = 0;
  // Two separate sets: unlocking a position does not by itself mark a reward as claimed.
  std::set<int32_t> UnlockPos, ClaimedReward;
  int32_t DataVersion() const override { return 2; }
  void LoadFromLocal() override;
  void SaveToLocal() override;
  static nlohmann::ordered_json GetLocalDataForCloudData();
  static void SetCloudDataToLocalData(const nlohmann::ordered_json& cloudJObject);
};

// Brings together the dates, picture and rewards of the configuration type with the count and sets
// of the record type.
struct JigsawInfo {
  engine::DateTimeOffset noticeDate, startDate, endDate;
  std::string picture;
  int32_t jigsawCount = 0, totalJigsawCount = 0;
  std::set<int32_t> unlockJigsaw, claimedRewards;
  std::map<int32_t, std::shared_ptr<RewardPackContainer>> rewards;
};

class Activity_Jigsaw : public ActivityBase, public Singleton<Activity_Jigsaw> {
 public:
  void InitActivity(const std::string& config) override;
  // Null until the info is built. The activity keeps ownership, so the pointer must not be deleted
  // or kept once the info is replaced.
  const JigsawInfo* GetCurrentInfo() const { return jigsawInfo.get(); }
  std::unique_ptr<ActivityConfig_Jigsaw> ActivityConfig;
  std::unique_ptr<ActivityData_Jigsaw> ActivityData;

 private:
  void ResetActivity();
  void RefreshJigsawInfo();
  std::unique_ptr<JigsawInfo> jigsawInfo;
};

// --- samples ---------------------------------------------------------------------------------------

namespace Sample {
// The sample list: sign-in, cross-promotion, task pass and the message chain.
class CustomActivitySystemConfig : public ActivitySystemConfig {
 public:
  std::vector<ActivityConfigKey> Configs() const override;
};

// Starts the framework with the sample list when its object is made.
class TestActivity_Start : public engine::MonoBehaviour {
 public:
  void Awake() override;
};
}  // namespace Sample

namespace CycleGift::Sample {
// Shows the message chain's position and takes the card whose number is typed.
class TestActivity_UI_CycleGiftPack : public engine::MonoBehaviour {
 public:
  // RegisterDormantScripts binds these three by name. Each may stay null: Start and Show check
  // before using them.
  engine::Text* text = nullptr;
  engine::Text* input_index = nullptr;
  engine::Button* btn_buy = nullptr;
  void Start() override;
  void Show();
};
}  // namespace CycleGift::Sample

// May be called repeatedly; calls after the first find the scripts registered and return.
void RegisterDormantScripts();

}  // namespace Torvel::Activity
