#pragma once
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/MergeRewardItem.h"
#include "core/SingletonMono.h"
#include "engine/Event.h"
#include "engine/Math.h"
#include "engine/Routine.h"
#include "game/CurrencyID.h"
#include "game/PlayerData.h"

namespace engine {
class Transform;
class GameObject;
class Text;
}  // namespace engine

// Kinds of the top notice bar.
enum class TopNoticeType : int32_t {
  NONE = 0,
  ADReady = 1,
  CompleteDailyTask = 2,
  PlayerLevelRewardReady = 3,
  StarRewardReady = 4,
  LevelRewardReady = 5,
};

// Groups of the rewards popup.
enum class RewardType : int32_t { Currency = 1, Goods = 2 };

// The central long-lived object: loads every system's saved state, runs the per-frame duties and the
// autosave, owns the player's profile and grants every reward. Board kinds are passed as the board
// model's MergeLevelType numbers (`mainLine` is 1).
class GameManager : public SingletonMono<GameManager> {
 public:
  static constexpr int32_t kMainLine = 1;
  static constexpr float kAutosaveSeconds = 600;

  std::unique_ptr<PlayerData> playerData;
  int32_t PlayerMaxLevel = 0;
  float MNotchAdaptY_ = 0;
  // Takes the notch height from the screen adapters, kept for a manager not made yet.
  static bool TakeNotchAdaptY(float notchAdaptY);
  bool isShow = false;
  bool isgetRemote = false;
  float timer = 0;
  float countDown = kAutosaveSeconds;
  float timeCount = 0;
  static engine::Event<>& UpdateEnergyCountDownEvent();

  // Advertisement retry state.
  std::vector<MergeRewardItem> rewardList;
  int32_t adTag = 0;
  engine::Event<const std::string&> playAdFail;

  static bool Exists();
  // Fills the hooks that lower folders read the game core through (UI adaption, sound switches).
  void Awake() override;

  // --- data load and saves -------------------------------------------------------------------
  engine::Routine LoadGameData();
  void LoadPlayerData();
  void SavePlayerData();
  void SavePlayerDataAndUploadCloud();
  // Number of autosaves run (the 600 s counter), for diagnostics.
  int32_t autosaveCount = 0;

  static void SavePlayerData_Exp();
  static void SavePlayerData_Music();
  static void SavePlayerData_Effect();
  static void SavePlayerData_Haptic();
  static void SavePlayerData_FirstSession();
  static void SavePlayerData_EnergyCost();
  static void SavePlayerData_BuyEnergyTime();
  static void SavePlayerData_BuyDailyEnergyTime();
  static void SavePlayerData_SpinWheelFreeTime();
  static void SavePlayerData_BuyMonthlyCardTime();
  static void SavePlayerData_ReceiveMonthlyCardRewardTime();
  static void SavePlayerData_ReceivebuyADTime();
  void ResetPlayerData_ByFirestore(int32_t experience, int32_t collectedExpLevel, bool isMusicOn, bool isEffectOn,
                                   bool IsHapticOn, const std::string& firstSession, const std::string& lastSession);
  void ResetPlayerData_Cost(int32_t energyCost, const std::string& buyEnergyTime, const std::string& buyDailyEnergyTime,
                            const std::string& spinFreeTime, const std::map<std::string, int32_t>* SpinWheelItemDic,
                            const std::string& buyMonthlyTime, const std::string& receiveMonthlyTime,
                            const std::string& buyADTime);

  // --- game-wide questions -------------------------------------------------------------------
  bool IsShowBannerAD();
  float BottomAdaptY();
  bool TryNewDiscoveryItem(const std::string& itemName);
  void UploadNameOrProfileToCloud() {}
  void SkipLevelByEditor() {}

  static void RefreshCurrency_Exp();
  static void RefreshCurrency_Coins();
  static void RefreshCurrency_Gems();
  static void RefreshCurrency_Energy(bool needTween);
  static void RefreshCurrency_Needle();

  engine::Routine Coroutine_LoadingToMapScene();

  // --- per-frame duties ----------------------------------------------------------------------
  void Update() override;
  void LateUpdate() override;
  void OnApplicationPause(bool pause) override;
  void OnApplicationQuit() override;
  // The two duties with an explicit frame time (what Update and LateUpdate run).
  void FrameTick(float deltaTime);
  void LateTick(float deltaTime);

  // --- reward granting -----------------------------------------------------------------------
  void GiveRewardItem(const std::vector<MergeRewardItem>& rewards, const std::string& season, int32_t levelType,
                      bool isDouble, std::function<void()> cb, bool is_noOpenUI);
  void GiveRewardItem(const std::vector<MergeRewardItem>& rewards, const std::string& season, engine::Vector3 screenPos,
                      int32_t levelType);
  void GiveRewardItem(const MergeRewardItem& reward, const std::string& season, engine::Vector3 screenPos,
                      bool needFlyCurrency, int32_t levelType, float delay);
  void GiveRewardItemNoAni(const std::vector<MergeRewardItem>& rewards, const std::string& season, int32_t levelType);
  static CurrencyID GetRewardCurrencyID(const MergeRewardItem& reward);
  void TryShowTopTopNoticeBar(TopNoticeType noticeType);
  void PlayAdFail(const std::vector<MergeRewardItem>& rewards, int32_t tag);
  void AddPlayADFailEvent();
  void RemovePlayAdFailEvent();
  static std::string GetDiscountTxt(double fraction);
  static std::string GetDiscountStr(double fraction);
  static std::string GetDiscountStrWhith_N(double fraction);
  // Shortens a text to what the widget shows in a width x height box, marking the cut with "...".
  static std::string LimitStringLengthWithTextGenerator(const std::string& str, const engine::Text* textComponent,
                                                        float width, float height);
  // The delays the staggered list grant gives each reward (0 for the first).
  static std::vector<float> ListGrantDelays(const std::vector<MergeRewardItem>& rewards);

  // --- reward flights ------------------------------------------------------------------------
  using RewardMap = std::vector<std::pair<RewardType, std::vector<MergeRewardItem>>>;
  engine::Routine PlayTweenRewardFly(MergeRewardItem reward, engine::Vector3 target, engine::Vector3 start,
                                     std::function<void()> arrival, float delay);
  engine::Routine PlayTweenRewardFly_Currency(MergeRewardItem reward, engine::Ref<engine::GameObject> cell,
                                              engine::Vector3 target, std::function<void()> arrival, float delay,
                                              bool credit = true);
  engine::Routine PlayTweenRewardFly_Goods(engine::Ref<engine::GameObject> cell, engine::Vector3 target,
                                           std::function<void()> arrival, float delay);
  void GiveRewardByPopup(RewardMap rewards, const std::string& season,
                         std::vector<engine::Ref<engine::GameObject>> cells, int32_t levelType,
                         std::function<void()> action, bool is_noOpenUI);
  // The same flights for rewards that were credited when their popup opened: nothing is granted again.
  void FlyRewardsByPopup(RewardMap rewards, std::vector<engine::Ref<engine::GameObject>> cells, int32_t levelType,
                         std::function<void()> action);
  static int32_t GetSplitNum(const MergeRewardItem& reward);
  static int32_t GetDirectNum(const MergeRewardItem& reward);
  static bool GetCurrenciesTran(bool isExp, CurrencyID currencyID, engine::Transform*& target);
  engine::Vector3 GetGoodsTagetPos();
  // Flights started so far (direct, popup currency, popup goods), for diagnostics.
  int32_t flightsStarted = 0;
  // The bounce of a top-bar icon or a board-panel counter a reward landed on.
  void BarBounce(engine::Transform* icon, CurrencyID id, bool isExp);
  void CounterBounce(engine::Transform* counter);
  // Registers the reward kinds the game core grants (experience, currencies, needles, advert pass).
  static void RegisterRewardKinds();

 private:
  engine::Routine GiveRewardDelaySingleAni(RewardMap rewards, std::string season,
                                           std::vector<engine::Ref<engine::GameObject>> cells, int32_t levelType,
                                           std::function<void()> action, bool credit);
  void OnPauseOrQuit();
  bool hasAddEvent_ = false;
  engine::Subscription adLoadedSub_;
  engine::Subscription playAdFailSub_;
};
