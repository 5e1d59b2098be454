#pragma once
#include <cstdint>
#include <map>
#include <string>

#include "core/MergeRewardItem.h"
#include "engine/DateTime.h"
#include "engine/Event.h"
#include "engine/Math.h"
#include "nlohmann/json.hpp"

enum class BattlePassRewardState : int32_t { NoReward = 0, Lock = 1, UnlockButNotClaimed = 2, Claimed = 3 };

// The monthly pass: experience unlocks stages, each with a free and a paid reward. Only the paid
// flag and its effects (energy cap, recharge, storage) are live; the seasons stay dormant, since
// nothing initialises the pass.
class BattlePassSystem {
 public:
  static BattlePassSystem& Instance();

  bool hasInitBattlePassSuccess = false;
  bool hasLoadPayData = false;
  int32_t MonthIndex = -1;
  engine::DateTimeOffset lastRefreshDate = engine::DateTimeOffset::MinValue();
  bool _isPay = false;
  int32_t TotalExp = 0;
  static std::map<int32_t, bool>& freeClaimedData();
  static std::map<int32_t, bool>& payClaimedData();
  // Fired after a purchase and after experience is added.
  static engine::Event<>& RefreshBattlepassScore();

  bool IsPay();
  bool HasInitBattlePassSuccess() const { return hasInitBattlePassSuccess; }
  int32_t curExpLevel() const;
  bool needShowBuySpeedUpBag() const;

  void LoadData();
  void SaveData();
  void SaveData_Claimed();
  void SaveData_TotalExp();
  nlohmann::ordered_json GetSaveDataToFirestore();
  void SetSaveDataFromFirestore(const nlohmann::json* dict);

  bool TryRefreshMonthlyDate();
  engine::DateTimeOffset TryGetCurrentMonthFinishDate() const;
  BattlePassRewardState GetRewardStateInPoint(bool isFree, int32_t pointIndex, MergeRewardItem& reward);
  bool TryClaimReward(bool isFree, int32_t pointIndex, engine::Vector3 screenPos, MergeRewardItem& reward);
  void SuccessBuyBattlePassCB();
  void AddExpByCompleteDailyTask(int32_t amount);
  void BuySpeedUpPackage();
  bool HasRewerdCanClaim();

  static std::string ClaimedText(const std::map<int32_t, bool>& data);
  // False when the text is not a JSON object of point indices.
  static bool ParseClaimed(const std::string& text, std::map<int32_t, bool>& out);

 private:
  void TryAnalytics();
};
