#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/CustomJSONObject.h"
#include "core/MergeRewardItem.h"
#include "engine/DateTime.h"
#include "engine/Event.h"
#include "progress/branch/BranchDefinitions.h"

// The branch quest: a side board played in seasons of three days, each on the next board of a fixed
// rotation, with branch points and a ladder of milestones to claim. One idle day follows each season;
// a season that ended with nothing claimed leaves a consolation for the main menu.
class BranchSystem {
 public:
  static BranchSystem* Instance();

  int32_t BranchVersion = 0;
  int32_t BranchLoopCount = 0;
  engine::DateTimeOffset curStartTime = engine::DateTimeOffset::MinValue();
  std::optional<BranchControlDefinition> CurBranchDef;
  std::vector<std::string> CurTaskList;
  int32_t branchPoint = 0;
  std::vector<int32_t> claimedRewardIndexSet;
  int32_t currentVerson = 4;
  int32_t lastVerson = 4;
  int32_t Remote_UnlockLevel = 10;
  int32_t NewLoopTime = 3;
  std::vector<MergeRewardItem> LastRewardList;
  engine::DateTimeOffset Branch_EndTime = engine::DateTimeOffset::MinValue();
  engine::Event<> RefreshBranchEvent;
  engine::Event<> refreshByReset;
  const std::vector<MergeRewardItem> GuaranteedRewards{{"Energy_3", 1}, {"Coins_2", 1}};

  // The season clock: the server-corrected UTC time (the device's until the server answered), so a
  // device clock set back or forward neither ends nor restarts a season.
  static engine::DateTimeOffset Now();

  void InitBranchSystem();
  void LoadLocalData();
  void CheckBranchCnf();
  void TryPushGuaranteeRewards();
  void TryResetNewSeason();
  void InitLastRewardList();

  bool GetIsOpen() const;
  bool IsActive() const;
  const BranchRewardDefinition* GetCurrentBranchDef() const;
  bool ClaimedAllTask() const { return GetCurrentBranchDef() == nullptr; }
  int32_t GetCurrentIndex() const;
  bool IsRewardClaimed(int32_t goalPoint) const;
  const std::vector<BranchRewardDefinition>* GetRewardsList() const;
  bool CanClaim(int32_t goalPoint) const { return branchPoint >= goalPoint; }
  int32_t GetCanClaimRewardCount() const;
  std::pair<int32_t, int32_t> GetPointProgress(int32_t point) const;
  // The same bar arithmetic over any ladder (festivals share it).
  static std::pair<int32_t, int32_t> PointProgress(const std::vector<BranchRewardDefinition>* ladder, int32_t point);
  MergeLevelType SeasonBoard() const { return CurBranchDef ? CurBranchDef->BranchType : MergeLevelType::none; }

  void AddBranchPoint(int32_t points);
  void CompleteTask(const std::string& taskId);
  // Records a reached milestone as claimed and saves; true only when this call recorded it, so the
  // caller grants the milestone's rewards exactly once. A goal the points have not reached, or one
  // already claimed, records nothing.
  bool ClaimReward(int32_t goalPoint);
  void EnterGame();
  const BranchControlDefinition* GetLastBranchControl() const;

  Sorvex::Utils::JSONNode GetSaveDataToFirestore() const;
  void SetSaveDataFromFirestore(const Sorvex::Utils::JSONNode& dict);

 private:
  void SaveClaims();
  void SaveTasks();
  void SetStart(engine::DateTimeOffset start);
  std::string Label() const;
  // Drops claims that are not milestones of the season's ladder, and repeats.
  void SanitizeClaims(const char* from);
};
