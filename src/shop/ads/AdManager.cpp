/*
 * Grants rewards for watched adverts, spends the quotas that limit them, and starts full-screen
 * adverts, which use no quota. A rewarded request first passes the quota check, then is granted at
 * once during the paid removal, shown by the SDK and granted on its finish event, or left to the
 * wait panel, which calls PlayAd again. The state is one static object that the first quota check
 * loads from the saves, and later checks renew it once its hour is over. Both kinds of advert
 * share one event subscription, so showing a new one ends the listening of the one before.
 */
#include "shop/ads/AdManager.h"

#include <memory>

#include <nlohmann/json.hpp>

#include "core/AudioManager.h"
#include "core/Consts.h"
#include "core/GameTerms.h"
#include "core/Resettable.h"
#include "engine/Debug.h"
#include "engine/MainThread.h"
#include "game/GameManager.h"
#include "game/PlayerData.h"
#include "game/TimeManager.h"
#include "sdk/NuvaSdk.h"
#include "sdk/NuvaSdkBase.h"
#include "sdk/NuvaSdkListener.h"
#include "sdk/RemoteConfigSystem.h"
#include "sdk/SaveUtils.h"
#include "shop/ads/UIPanel_LoadingAD.h"
#include "ui/TextTipSystem.h"
#include "ui/UISystem.h"

namespace {

using Torvel::NuvaSdk;
using AdEvent = Torvel::NuvaSdk::AdEventType;
using engine::DateTimeOffset;

constexpr const char* kLastDateKey = "DiscountRefreshLastDate";
constexpr const char* kRemainKey = "DiscountRemainADTimes";
constexpr const char* kTagTimesKey = "ADTagWatchTimes";

struct State {
  std::map<std::string, AdManager::ADData> adDataDict;
  engine::Subscription completedCB;
  engine::Event<> playAdEvent;
  bool hasLoadData = false;
  // MinValue stands for "no window open"; the first advert spent sets the real time.
  DateTimeOffset refreshLastDateTime = DateTimeOffset::MinValue();
  int32_t remainDiscountADTimes = AdManager::kDefaultTimes;
  std::map<std::string, int32_t> adWatchCountDic;
  // Raised by each reset, so work posted before a reset can tell that it is out of date.
  int32_t generation = 0;
  bool registered = false;
};

State& St() {
  static State s;
  core::EnsureReset(&s, s.registered, [] {
    State& x = St();
    // The number is carried over and raised instead of going back to 0: a callback that captured 0
    // would otherwise match again after the reset.
    int32_t gen = x.generation + 1;
    x.completedCB.Unsubscribe();
    x.adDataDict.clear();
    x.playAdEvent.Clear();
    x.hasLoadData = false;
    x.refreshLastDateTime = DateTimeOffset::MinValue();
    x.remainDiscountADTimes = AdManager::kDefaultTimes;
    x.adWatchCountDic.clear();
    x.generation = gen;
  });
  return s;
}

bool IsMin(const DateTimeOffset& d) {
  return d == DateTimeOffset::MinValue();
}

void Tip(engine::Vector3 pos, const char* term) {
  TextTipSystem::Instance()->ShowTip(pos, GameTerms::Get(term), TextTipColorType::Yellow);
}

void SetUserProperty(const std::string& key, int32_t value) {
  if (auto* sdk = NuvaSdk::Instance()) sdk->SetUserProperty(key, std::to_string(value));
}

}  // namespace

// The names follow the order of ADTag, because the value is the index: Energy is 2 and gives
// names[2], while a value outside the table, say 30, gives "30". The result is both the key in
// adWatchCountDic and the tag that SDK events are compared with, so a changed name loses its
// stored count and its remote limit.
std::string AdManager::TagName(ADTag tag) {
  static const char* names[] = {"None",
                                "ChestRoom",
                                "Energy",
                                "RefreshDiscount",
                                "ShopDaily",
                                "TaskDoubleReward",
                                "DoubleStarReward",
                                "DoubleLevelReward",
                                "ClearItemCD",
                                "app_open",
                                "enter_level",
                                "exit_level",
                                "exit_active",
                                "finish_orders",
                                "finish_level",
                                "finish_chapter",
                                "merge_heightLv",
                                "wait_merge",
                                "dailydeals_EnergyChest",
                                "dailydeals_coin",
                                "dailydeals_gem",
                                "dailydeals_needle",
                                "InAppMessage",
                                "cycle_gift",
                                "InterstitialAD"};
  auto i = static_cast<int32_t>(tag);
  return i >= 0 && i < static_cast<int32_t>(std::size(names)) ? names[i] : std::to_string(i);
}

engine::Event<>& AdManager::playAdEvent() {
  return St().playAdEvent;
}
DateTimeOffset AdManager::refreshLastDateTime() {
  return St().refreshLastDateTime;
}
int32_t AdManager::remainDiscountADTimes() {
  return St().remainDiscountADTimes;
}
const std::map<std::string, int32_t>& AdManager::adWatchCountDic() {
  return St().adWatchCountDic;
}

// --- quotas ------------------------------------------------------------------------------------

void AdManager::LoadDiscountADData() {
  State& s = St();
  try {
    int64_t ticks = SaveUtils::HasKey(kLastDateKey) ? SaveUtils::GetLong(kLastDateKey, 0) : 0;
    // Ticks outside the range of DateTime count as no open window, so a damaged save leads to a
    // fresh quota.
    s.refreshLastDateTime =
        ticks > 0 && ticks <= engine::DateTime::MaxTicks
            ? DateTimeOffset(engine::DateTime(ticks, engine::DateTimeKind::Utc), engine::TimeSpan(0))
            : DateTimeOffset::MinValue();
    s.remainDiscountADTimes =
        SaveUtils::HasKey(kRemainKey) ? SaveUtils::GetInt(kRemainKey, kDefaultTimes) : kDefaultTimes;
    s.adWatchCountDic.clear();
    // Parsing with exceptions off gives a discarded value for bad text; that is no object, so the
    // map just stays empty. Entries that are not whole numbers are skipped.
    nlohmann::json j = nlohmann::json::parse(SaveUtils::GetString(kTagTimesKey, ""), nullptr, false);
    if (j.is_object())
      for (auto it = j.begin(); it != j.end(); ++it)
        if (it->is_number_integer()) s.adWatchCountDic[it.key()] = it->get<int32_t>();
  } catch (const std::exception& e) {
    engine::Debug::Log(std::string("[LoadDiscountADData]") + e.what());
  }
}

void AdManager::SaveDiscountADData() {
  State& s = St();
  try {
    // A closed window is saved as a missing key, which loading turns back into MinValue.
    if (IsMin(s.refreshLastDateTime))
      SaveUtils::DeleteKey(kLastDateKey);
    else
      SaveUtils::SetLong(kLastDateKey, s.refreshLastDateTime.UtcTicks());
    SaveUtils::SetInt(kRemainKey, s.remainDiscountADTimes);
    SaveUtils::SetString(kTagTimesKey, s.adWatchCountDic.empty() ? "" : nlohmann::json(s.adWatchCountDic).dump());
  } catch (...) {
  }
}

void AdManager::RefreshCurrentDiscountADTimes() {
  State& s = St();
  // The flag is set before loading, so the saves are read once per reset even if loading fails.
  if (!s.hasLoadData) {
    s.hasLoadData = true;
    LoadDiscountADData();
  }
  bool open = !IsMin(s.refreshLastDateTime);
  // With no window open the quotas are filled again on every call, which changes nothing as none
  // has been spent. An open window ends after 3600 s: opened at 10:00, it is still kept at
  // 10:59:59 and renewed at 11:00.
  bool refresh = (s.remainDiscountADTimes == 0 && !open) || !open ||
                 s.refreshLastDateTime.AddSeconds(3600) <= TimeManager::UtcNow();
  if (!refresh) return;
  s.refreshLastDateTime = DateTimeOffset::MinValue();
  int32_t times = Torvel::RemoteConfig::RemoteConfigSystem::GetRemoteConfig_Int("reward_ads_times", 0);
  // A remote value of 0 or less, or a missing one, falls back to 25.
  s.remainDiscountADTimes = times > 0 ? times : kDefaultTimes;
  // These two limits are set first so that "ads_limit" can override them: {"Energy": 6} gives
  // Energy 6 and leaves ClearItemCD at 2.
  s.adWatchCountDic["ClearItemCD"] = 2;
  s.adWatchCountDic["Energy"] = 4;
  try {
    std::string text = Torvel::RemoteConfig::RemoteConfigSystem::GetRemoteConfig_String("ads_limit");
    if (!text.empty()) {
      nlohmann::json j = nlohmann::json::parse(text, nullptr, false);
      if (j.is_object())
        for (auto it = j.begin(); it != j.end(); ++it)
          if (it->is_number_integer()) s.adWatchCountDic[it.key()] = it->get<int32_t>();
    }
  } catch (...) {
  }
  SaveDiscountADData();
}

bool AdManager::HasAdTimes(ADTag tag) {
  RefreshCurrentDiscountADTimes();
  State& s = St();
  // A placement without an entry of its own is held back only by the common count; one with an
  // entry needs both counts above 0.
  if (auto it = s.adWatchCountDic.find(TagName(tag)); it != s.adWatchCountDic.end() && it->second <= 0) return false;
  return s.remainDiscountADTimes > 0;
}

bool AdManager::CanShowAD_Normal(ADTag tag) {
  return HasAdTimes(tag);
}

int32_t AdManager::LeftWatchADTime() {
  State& s = St();
  if (IsMin(s.refreshLastDateTime)) return 0;
  // Fractions of a second are cut off, so 0.9 s left already reads as 0. This only reads the
  // window; renewing it is left to the quota check.
  double left = (s.refreshLastDateTime.AddSeconds(3600) - TimeManager::UtcNow()).TotalSeconds();
  return left > 0 ? static_cast<int32_t>(left) : 0;
}

// Counts on the quota check in PlayAd having loaded the state: spending on an unloaded one would
// save the defaults over the stored counts.
void AdManager::MinusAdTimes(ADTag tag) {
  State& s = St();
  DateTimeOffset now = TimeManager::UtcNow();
  --s.remainDiscountADTimes;
  // The hour runs from the first advert spent, not from the moment the quotas were filled.
  if (IsMin(s.refreshLastDateTime)) s.refreshLastDateTime = now;
  // The window is shared, so using up the energy count delays every quota: opened at 10:00 with
  // the fourth energy advert at 10:40, all of them come back at 11:40 instead of 11:00.
  if (auto it = s.adWatchCountDic.find(TagName(tag)); it != s.adWatchCountDic.end()) {
    --it->second;
    // The energy adverts come back one hour after the last one.
    if (tag == ADTag::Energy && it->second <= 0) s.refreshLastDateTime = now;
  }
  SaveDiscountADData();
}

void AdManager::SaveADData(const std::string& adKey) {
  // Callers that give no key get no per-key statistics; the quotas are counted all the same.
  if (adKey.empty()) return;
  State& s = St();
  auto [it, added] = s.adDataDict.try_emplace(adKey);
  ADData& d = it->second;
  if (added) d.adKey = adKey;
  DateTimeOffset now = TimeManager::UtcNow();
  // Days are compared in UTC: adverts at 23:50 and 00:10 give a today count of 1 after the second,
  // while the total goes up by 2.
  bool sameDay = !IsMin(d.lastWatchDate) && d.lastWatchDate.UtcDateTime().Date() == now.UtcDateTime().Date();
  d.todayWatchTimes = sameDay ? d.todayWatchTimes + 1 : 1;
  d.lastWatchDate = now;
  ++d.totalWatchTimes;
  SaveUtils::SetLong(adKey, now.UtcTicks());
  SaveUtils::SetInt("ADTodayTimes_" + adKey, d.todayWatchTimes);
  SaveUtils::SetInt("ADTotalTimes_" + adKey, d.totalWatchTimes);
}

// --- playing -----------------------------------------------------------------------------------

bool AdManager::AdRemovalActive() {
  const DateTimeOffset& bought = PlayerData::buyADTime();
  if (IsMin(bought)) return false;
  return TimeManager::UtcNow().ToUnixTimeMilliseconds() < bought.AddDays(30).ToUnixTimeMilliseconds();
}

// Both the real and the advert-free way end here. The quota is spent and saved before the event
// and the caller's action run, so code reacting to either already sees the lower counts. `shown`
// is false when no advert was played, which keeps "showADCount" to real ones.
void AdManager::Grant(ADTag tag, const std::string& adKey, const std::function<void()>& completed, bool shown) {
  if (GameManager::Exists() && GameManager::Instance()->playerData) {
    PlayerData& p = *GameManager::Instance()->playerData;
    p.set_Total_Reward_Ads(p.Total_Reward_Ads() + 1);
    SetUserProperty("total_reward_ads", p.Total_Reward_Ads());
  }
  if (shown) SaveUtils::SetInt("showADCount", SaveUtils::GetInt("showADCount", 0) + 1);
  MinusAdTimes(tag);
  St().playAdEvent.Invoke();
  SaveADData(adKey);
  if (completed) completed();
}

void AdManager::PlayAd(engine::Vector3 pos, ADTag tag, std::function<void()> completed, const std::string& adKey,
                       std::function<void()> fail) {
  // The quota also binds players with the paid removal, so this check comes before it. A refusal
  // shows a tip and runs neither `completed` nor `fail`.
  if (!CanShowAD_Normal(tag)) {
    Tip(pos, "Obj/Chain/WatchVideo_Text5");
    return;
  }
  if (AdRemovalActive()) {
    Grant(tag, adKey, completed, false);
    return;
  }
  auto* sdk = NuvaSdk::Instance();
  if (sdk && sdk->HasRewardAd()) {
    State& s = St();
    // Drops the listener of the previous request, so its events can't be taken for this one.
    s.completedCB.Unsubscribe();
    const std::string name = TagName(tag);
    // One grant per request, and only for this request's own advert: a second finish, or the
    // finish of another advert, grants nothing.
    auto granted = std::make_shared<bool>(false);
    int32_t gen = s.generation;
    s.completedCB =
        Torvel::NuvaSdkListener::OnAdEvent().Add([=](AdEvent type, int32_t, const std::string& eventTag, int32_t) {
          // The SDK event is handled on the main thread 100 ms later. The posted action holds its
          // own copies of everything it needs, so it survives `completed` starting another request
          // that replaces this subscription.
          engine::MainThread::Post(
              [=] {
                if (gen != St().generation) return;
                if (type == AdEvent::AdClosed || type == AdEvent::RewardAdClosed) {
                  if (auto* a = AudioManager::Instance()) a->UnPauseBGM();
                } else if (type == AdEvent::RewardAdShown || type == AdEvent::FullAdShown || type == AdEvent::AdShown) {
                  if (auto* a = AudioManager::Instance()) a->PauseBGM();
                } else if (type == AdEvent::RewardAdShowFinished) {
                  if (*granted || eventTag != name) return;
                  *granted = true;
                  Grant(tag, adKey, completed, true);
                }
              },
              100);
        });
    // Called after subscribing, so that no event of this advert can be missed.
    sdk->ShowRewardAd(name, 1);
    return;
  }
  // No advert is ready: the panel's ready action repeats the whole request, so quota and removal
  // are checked again at that time. This is the one path that can reach `fail`.
  auto data = std::make_shared<UIPanelData_LoadingAD>(
      UIShowLayer::TopPopup, [=] { PlayAd(pos, tag, completed, adKey, fail); },
      [=] {
        Tip(pos, "Obj/Chain/WatchVideo_Text8");
        if (fail) fail();
      });
  UISystem::Instance()->ShowUI(data);
}

// Counts and runs `completed` as soon as the advert appears, not when it ends, and does so
// directly inside the SDK event. `shown` limits this to once per call, and the tag keeps out other
// adverts.
void AdManager::PlayInterstitial(ADTag tag, std::function<void()> completed) {
  State& s = St();
  s.completedCB.Unsubscribe();
  const std::string name = TagName(tag);
  auto shown = std::make_shared<bool>(false);
  s.completedCB =
      Torvel::NuvaSdkListener::OnAdEvent().Add([=](AdEvent type, int32_t, const std::string& eventTag, int32_t) {
        if (type != AdEvent::FullAdShown || *shown || eventTag != name) return;
        *shown = true;
        if (GameManager::Exists() && GameManager::Instance()->playerData) {
          PlayerData& p = *GameManager::Instance()->playerData;
          p.set_Total_Full_Ads(p.Total_Full_Ads() + 1);
          SetUserProperty("total_full_ads", p.Total_Full_Ads());
        }
        if (completed) completed();
      });
  if (auto* sdk = NuvaSdk::Instance()) sdk->ShowAd(name);
}
