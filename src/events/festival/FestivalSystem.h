#pragma once
#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "board/model/MergeLevelManager.h"
#include "core/CustomJSONObject.h"
#include "core/MergeRewardItem.h"
#include "engine/DateTime.h"
#include "engine/Event.h"

class BranchRewardDefinition;

// One festival window: open after startTime, up to and including endTime.
struct FestivalData {
  engine::DateTimeOffset startTime = engine::DateTimeOffset::MinValue();
  engine::DateTimeOffset endTime = engine::DateTimeOffset::MinValue();
};

// The progress of one festival; kept after its window ends.
struct FestivalSaveData {
  int32_t scorePoint = 0;
  bool gemBuy = false;
  std::vector<std::string> curTaskIdList;
  std::vector<int32_t> claimList;
  std::vector<int32_t> gemClaimList;
};

// One row of a festival's score ladder: a free reward and a luxury reward at a goal.
class FestivalRewardDefinition {
 public:
  MergeLevelType levelType = MergeLevelType::none;
  int32_t goalPoint = 0;
  MergeRewardItem rewardData;
  MergeRewardItem gemsRewardData;
  std::vector<int32_t> rewardRareNumList;

  static constexpr const char* configArray = "MergeFestivalReward";
  static constexpr int32_t gemCostType = 3;  // Gems
  static inline int32_t gemCostCount = 100;
  static std::map<MergeLevelType, std::vector<FestivalRewardDefinition>>& FestivalRewardDict();
  static void LoadDefinition();
  // The sheet given as a table (tests and the loader).
  static void LoadDefinition(const Sorvex::Utils::JSONNode& sheet);
  static const std::vector<FestivalRewardDefinition>* Rows(MergeLevelType type);
};

// The five seasonal festivals: fixed windows, per-festival score, tasks and claims on two tracks,
// the luxury-track purchase and the shared reward box.
class FestivalSystem {
 public:
  static FestivalSystem& Instance();
  static constexpr const char* kSaveKey = "FestivalData";
  static constexpr const char* kRewardBoxKey = "Festival_RewardBox";
  static constexpr const char* kRewardBoxDateKey = "Festival_RewardBoxDate";
  static inline std::string RewardBoxStr;
  static inline bool hasLoadRewardBox = false;

  std::map<MergeLevelType, FestivalData> totalFestivalDataDic;
  std::map<MergeLevelType, FestivalSaveData> totalSaveDataDic;
  engine::Event<> refreshFestival;

  void InitSystem();
  void InitCommonData();
  void LoadData();
  void ChickRewardClaim();

  bool IsFestivalOpen(MergeLevelType type) const;
  bool IsActive(MergeLevelType type) const;
  int32_t ReturnOpenLv(MergeLevelType) const { return 6; }
  engine::DateTimeOffset GetFestivalEndTime(MergeLevelType type) const;
  std::vector<std::string> ReturnCurTaskListByType(MergeLevelType type) const;
  void CompleteTaskById(MergeLevelType type, const std::string& taskId);
  void AddScorePoint(MergeLevelType type, int32_t points);
  int32_t ReturnCurScore(MergeLevelType type) const;
  int32_t ReturnNextScore(MergeLevelType type) const;
  bool IsNextRewardPoint(MergeLevelType type, int32_t goal) const;
  int32_t GetCanClaimRewardCount(MergeLevelType type) const;
  const std::vector<BranchRewardDefinition>* GetRewardsList(MergeLevelType type) const;
  const BranchRewardDefinition* GetCurrentBranchDef(MergeLevelType type) const;
  // Records a claim; true only when this call recorded it, so the caller grants exactly once. An
  // already claimed goal, one above the score, one that is no milestone of the festival, or a luxury
  // claim without the bought track records nothing.
  bool ClaimReward(MergeLevelType type, int32_t goal, bool luxury);
  bool CanClaim(MergeLevelType type, int32_t goal) const { return ReturnCurScore(type) >= goal; }
  bool IsRewardClaimed(MergeLevelType type, int32_t goal, bool luxury) const;
  std::pair<int32_t, int32_t> GetPointProgress(MergeLevelType type, int32_t points) const;
  bool HasClaimAllReward(MergeLevelType type) const;
  // Spends the luxury price and sets the track; true when bought by this call.
  bool BuyGemReward(MergeLevelType type);
  bool ChickGemBuy(MergeLevelType type) const;
  static std::string GetCurrentRewardBox(MergeLevelType type);
  // The reward a milestone pays, with "RewardBox" made the festival's chosen box.
  static MergeRewardItem ShownReward(const MergeRewardItem& reward, MergeLevelType type);

  void SaveData();
  nlohmann::ordered_json GetSaveDataToFirestore() const;
  // False on a malformed entry (records replaced before it stay; nothing saved).
  bool SetSaveDataFromFirestore(const nlohmann::json& dict);

 private:
  const FestivalSaveData* Record(MergeLevelType type) const;
  FestivalSaveData* Record(MergeLevelType type);
  static nlohmann::ordered_json ToJson(const FestivalSaveData& d);
  static bool ReadRecord(const nlohmann::json& fields, FestivalSaveData& out);
  static void SaveRewardBoxDic(MergeLevelType type);
};
