#pragma once
#include <cstdint>
#include <functional>
#include <map>
#include <string>

#include "engine/DateTime.h"
#include "engine/Event.h"
#include "engine/Math.h"

// Rewarded adverts for the whole game, under their quotas: all placements together have a count per
// one-hour window ("reward_ads_times", 25), some have their own ("ads_limit"; energy 4, clearing a
// cooldown 2). While the advert removal runs (30 days from its purchase) the reward comes without
// an advert. With none loaded the wait panel waits for one. Also starts interstitials.
class AdManager {
 public:
  enum class ADTag : int32_t {
    None = 0,
    ChestRoom = 1,
    Energy = 2,
    RefreshDiscount = 3,
    ShopDaily = 4,
    TaskDoubleReward = 5,
    DoubleStarReward = 6,
    DoubleLevelReward = 7,
    ClearItemCD = 8,
    app_open = 9,
    enter_level = 10,
    exit_level = 11,
    exit_active = 12,
    finish_orders = 13,
    finish_level = 14,
    finish_chapter = 15,
    merge_heightLv = 16,
    wait_merge = 17,
    dailydeals_EnergyChest = 18,
    dailydeals_coin = 19,
    dailydeals_gem = 20,
    dailydeals_needle = 21,
    InAppMessage = 22,
    cycle_gift = 23,
    InterstitialAD = 24,
  };
  static std::string TagName(ADTag tag);
  static constexpr int32_t kDefaultTimes = 25;

  struct ADData {
    std::string adKey;
    engine::DateTimeOffset lastWatchDate = engine::DateTimeOffset::MinValue();
    int32_t todayWatchTimes = 0, totalWatchTimes = 0;
  };

  // `completed` runs once the advert was watched (or granted without one); `fail` (may be empty)
  // only when none could be loaded in time.
  static void PlayAd(engine::Vector3 pos, ADTag tag, std::function<void()> completed, const std::string& adKey = "",
                     std::function<void()> fail = nullptr);
  static bool CanShowAD_Normal(ADTag tag);
  static bool HasAdTimes(ADTag tag);
  // Seconds until one hour after the window opened; 0 while none is open.
  static int32_t LeftWatchADTime();
  static void PlayInterstitial(ADTag tag, std::function<void()> completed);

  // Raised after every granted rewarded advert. (The enter and leave flags of the interstitial
  // moments live with the board panel that reads them: BoardPanelLinks.)
  static engine::Event<>& playAdEvent();

  // The quota state (tests read it).
  static engine::DateTimeOffset refreshLastDateTime();
  static int32_t remainDiscountADTimes();
  static const std::map<std::string, int32_t>& adWatchCountDic();

 private:
  static void RefreshCurrentDiscountADTimes();
  static void LoadDiscountADData();
  static void SaveDiscountADData();
  static void MinusAdTimes(ADTag tag);
  static void SaveADData(const std::string& adKey);
  static void Grant(ADTag tag, const std::string& adKey, const std::function<void()>& completed, bool shown);

 public:
  // The paid advert removal runs (less than 30 days since it was bought).
  static bool AdRemovalActive();
};
