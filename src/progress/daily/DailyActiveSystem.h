#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "board/model/MergeLevelManager.h"
#include "core/MergeRewardItem.h"
#include "core/SingletonMono.h"
#include "engine/DateTime.h"
#include "engine/Random.h"

// The rotating daily event: which board runs today, its rewards, love score and completion, and
// the consolation rewards of an event that ended unfinished. Days are server-corrected UTC days.
class DailyActiveSystem : public Singleton<DailyActiveSystem> {
 public:
  static constexpr int32_t UNLOCK_Level = 4;
  static constexpr const char* kSaveKey = "Save_Key_DailyActiveSystem";
  static constexpr const char* kSaveKeyDate = "SaveKey_Daily_LastRefreshDate";
  static constexpr const char* kSaveKeyPop = "Save_Key_DailyGuaranteeRewardsPop";

  std::vector<MergeRewardItem> ItemRewardList;
  std::vector<MergeRewardItem> LastRewardList;
  MergeLevelType Daily_Type = MergeLevelType::none;
  MergeLevelType LastDailyType = MergeLevelType::none;
  int32_t Score = 0;
  engine::DateTimeOffset lastRefreshDateTime = engine::DateTimeOffset::MinValue();
  bool IsComplete = false;
  bool _isInit = false;
  std::function<void()> refreshDaily;
  std::vector<MergeRewardItem> GuaranteedRewards{{"Energy_3", 1}, {"Coins_2", 1}};

  void TryInitDailyActiveSystem();
  bool GetIsOpen() const;
  bool GetNoComplete() const;
  void DailyComplete();
  void AddDailyLoveScore(int32_t num);

  // Pays the running event's rewards and records the completion in the same step, so that a kill
  // can neither lose the rewards nor let them be paid again. False (nothing paid) when the event
  // is not running on that board.
  bool ClaimDailyRewards(MergeLevelType board, std::function<void()> afterPopup);

  // The goal of the running board is met (love score or aims on the board).
  bool IsGoalMet() const;

  // Steps of the day rotation, open for tests.
  void LoadData();
  void SaveData();
  void PushNextDailyActive();
  void PushNextDailyType();
  void PushNextDailyRewards(const std::string& first, const std::string& second);
  static std::string GetRewardStr(engine::SystemRandom& random, int32_t levelIndex);
  static std::vector<MergeRewardItem> RewardsOf(MergeLevelType t, const std::string& first, const std::string& second);

  // The saved record's JSON text.
  std::string ToSaveText() const;

 private:
  void Raise();
};
