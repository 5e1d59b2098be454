/*
 * Keeps the player's profile in memory and mirrors it to the key-value saves. Experience, switches
 * and counters are fields of one record, while identity, energy price and purchase times sit in a
 * single struct behind Sh(), so all records see the same ones. Names, the id and the lazily read
 * counters load on first use and are saved by their setters; experience and energy changes go out
 * through GameManager. Level thresholds and rewards come from the MergeLevelDefinition rows.
 */
#include "game/PlayerData.h"

#include <regex>

#include "core/AudioHooks.h"
#include "core/Resettable.h"
#include "engine/Random.h"
#include "game/GameAnalytics.h"
#include "game/GameManager.h"
#include "game/MergeLevelDefinition.h"
#include "game/ProgressHooks.h"
#include "game/TimeManager.h"
#include "sdk/SaveUtils.h"

using engine::DateTimeOffset;
using engine::TimeSpan;

namespace {
// MinValue in a time field means that it has not been set, which IsMin tests.
struct Shared {
  std::string id, name, icon;
  int32_t energyCost = 5;
  DateTimeOffset buyEnergy = DateTimeOffset::MinValue(), buyDaily = DateTimeOffset::MinValue(),
                 spin = DateTimeOffset::MinValue(), monthly = DateTimeOffset::MinValue(),
                 receive = DateTimeOffset::MinValue(), buyAD = DateTimeOffset::MinValue();
  PlayerData::LinkedProviders providers;
  bool registered = false;
};
Shared& Sh() {
  static Shared s;
  // The registered flag lives inside the struct that the callback replaces, so it is carried
  // across the reset; otherwise a fresh Shared would look unregistered.
  core::EnsureReset(&s, s.registered, [] {
    bool r = Sh().registered;
    Sh() = Shared{};
    Sh().registered = r;
  });
  return s;
}
bool IsMin(const DateTimeOffset& d) {
  return d == DateTimeOffset::MinValue();
}
// Compares calendar dates in UTC, not elapsed time: 23:59 and 00:01 two minutes later are
// different days.
bool SameUtcDate(const DateTimeOffset& a, const DateTimeOffset& b) {
  return a.UtcDateTime().Date() == b.UtcDateTime().Date();
}
}  // namespace

// This and the accessors below return references into the shared struct. Assigning through one
// changes memory only; saving is a separate step.
std::string& PlayerData::LocalplayerID() {
  return Sh().id;
}
std::string& PlayerData::LocalPlayerName() {
  return Sh().name;
}
std::string& PlayerData::LocalPlayerHeadIcon() {
  return Sh().icon;
}
int32_t& PlayerData::EnergyCost() {
  return Sh().energyCost;
}
DateTimeOffset& PlayerData::BuyEnergyTime() {
  return Sh().buyEnergy;
}
DateTimeOffset& PlayerData::BuyDailyEnergyTime() {
  return Sh().buyDaily;
}
DateTimeOffset& PlayerData::SpinWheelFreeTime() {
  return Sh().spin;
}
DateTimeOffset& PlayerData::BuyMonthlyCardTime() {
  return Sh().monthly;
}
DateTimeOffset& PlayerData::ReceiveRewardsTime() {
  return Sh().receive;
}
DateTimeOffset& PlayerData::buyADTime() {
  return Sh().buyAD;
}
// The provider slots are part of Shared, so a reset clears them too.
PlayerData::LinkedProviders& PlayerData::LinkedProviders::Get() {
  return linkedProviders();
}
PlayerData::LinkedProviders& PlayerData::linkedProviders() {
  return Sh().providers;
}

// An ending such as "+08:00" or "Z" selects the offset-aware parser. Without one, only the clock
// reading is kept and given offset zero, so "2024-01-02 03:04:05" means 03:04:05 UTC. Empty text
// returns false and leaves out untouched.
bool PlayerData::ParseDate(const std::string& text, DateTimeOffset& out) {
  static const std::regex withOffset(R"(([+-]\d{1,2}:\d{2}|Z)\s*$)");
  if (text.empty()) return false;
  if (std::regex_search(text, withOffset)) return DateTimeOffset::TryParse(text, out);
  engine::DateTime dt;
  if (!engine::DateTime::TryParse(text, dt)) return false;
  out = DateTimeOffset(engine::DateTime(dt.Ticks()), TimeSpan(0));
  return true;
}

PlayerData::PlayerData(int32_t experience, int32_t currentExpLevel)
    : Experience(experience), CurrentExpLevel(currentExpLevel) {
  // Called for its side effect: the id is loaded, or created and saved, before the record is used.
  GetLocalPlayerID();
}

// Loads given values into the record. An unreadable first session resets firstPlayDate to
// MinValue, while an unreadable last session leaves the previous day in place; a readable one is
// also saved through its setter.
void PlayerData::ResetData(int32_t value, int32_t currentExpLevel, bool iseffectOn, bool isMusicOn, bool IsHapticOn_,
                           const std::string& firstSession, const std::string& lastSession) {
  Experience = value;
  CurrentExpLevel = currentExpLevel;
  IsEffectOn = iseffectOn;
  IsMusicOn = isMusicOn;
  IsHapticOn = IsHapticOn_;
  core::AudioHooks::Get().setHapticsActive(IsHapticOn);
  DateTimeOffset d;
  firstPlayDate = ParseDate(firstSession, d) ? d : DateTimeOffset::MinValue();
  if (ParseDate(lastSession, d)) set_Last_Active_Day(d);
}

// Gains stop at INT32_MAX instead of wrapping: 2147483600 plus 100 stays at 2147483647. Zero or
// negative amounts change nothing and save nothing.
void PlayerData::AddExperience(int32_t delta) {
  if (delta <= 0) return;
  int32_t next;
  Experience = __builtin_add_overflow(Experience, delta, &next) ? INT32_MAX : next;
  GameManager::SavePlayerData_Exp();
}

// Takes AllExp from the row of the level before the current one. Level 1 has no earlier row and
// gives 0, as does a missing row.
int32_t PlayerData::CollectedExp() const {
  if (CurrentExpLevel <= 1) return 0;
  const auto* row = MergeLevelDefinition::Find(CurrentExpLevel - 1);
  return row ? row->AllExp : 0;
}

int32_t PlayerData::NextExpLevelNeedExp() const {
  const auto* row = MergeLevelDefinition::Find(CurrentExpLevel);
  return row ? row->CountExp : 0;
}

// Clamped at zero, for example when Experience is 120 and the collected total is 150.
int32_t PlayerData::UnCollectedExp() const {
  int32_t v = Experience - CollectedExp();
  return v > 0 ? v : 0;
}

// The list is filled whenever the level has a row, even if the result is false, so callers can
// show rewards not yet earned. Without a row it comes back empty.
bool PlayerData::CanCollectedExp(std::vector<MergeRewardItem>& rewards) const {
  rewards.clear();
  const auto* row = MergeLevelDefinition::Find(CurrentExpLevel);
  if (!row) return false;
  rewards = row->levelRewardList;
  return Experience >= row->CountExp;
}

// Rises one level per call and grants no rewards itself. A caller that wants them must read
// CanCollectedExp first, because afterwards it looks up the next level. The level is raised before
// the calls below so that they save, show and report the new value.
bool PlayerData::CollectedExpOneLevel() {
  std::vector<MergeRewardItem> rewards;
  if (!CanCollectedExp(rewards)) return false;
  CurrentExpLevel += 1;
  GameManager::SavePlayerData_Exp();
  GameManager::RefreshCurrency_Exp();
  GameAnalytics::trackMainLine("PlayerLv", CurrentExpLevel);
  ProgressHooks::Get().updateAchievement("levels", CurrentExpLevel);
  return true;
}

// True at counts 1, 51, 101 and so on, as long as no purchase time is set; a missing count reads
// as 0 and gives false.
bool PlayerData::IsShowADGift() const {
  return IsMin(buyADTime()) && SaveUtils::GetInt("showADCount", 0) % 50 == 1;
}

// Active for 30 days from the purchase time, with the exact end moment excluded.
bool PlayerData::IsBuyADGift() const {
  if (IsMin(buyADTime())) return false;
  return TimeManager::UtcNow().ToUnixTimeMilliseconds() < buyADTime().AddDays(30).ToUnixTimeMilliseconds();
}

void PlayerData::TryRefreshBuyADTimeData() {
  DateTimeOffset d;
  std::string t = SaveUtils::GetString("BuyADTime", "");
  // Missing or unreadable text keeps the time already in memory.
  if (!t.empty() && ParseDate(t, d)) buyADTime() = d;
}

// The first call on a new UTC server date puts the price back to 5 and stamps the time; later
// calls that day return early. An unset time counts as another day.
void PlayerData::TryRefreshBuyEnergyData() {
  DateTimeOffset now = TimeManager::ServerUtcNow();
  if (SameUtcDate(BuyEnergyTime(), now)) return;
  EnergyCost() = 5;
  BuyEnergyTime() = now;
  GameManager::SavePlayerData_EnergyCost();
  GameManager::SavePlayerData_BuyEnergyTime();
}

bool PlayerData::BuyEnergyDailyCurrentDay() const {
  if (IsMin(BuyDailyEnergyTime())) return false;
  return SameUtcDate(BuyDailyEnergyTime(), TimeManager::ServerUtcNow());
}

// Looks in memory, then in the saves, and only then creates an id. Since id is a reference, each
// assignment also fills the shared copy, and saving a new one keeps it the same on the next start.
std::string PlayerData::GetLocalPlayerID() {
  auto& id = LocalplayerID();
  if (!id.empty()) return id;
  id = SaveUtils::GetString("playerid", "");
  if (id.empty()) {
    // Unix milliseconds, then 32 hexadecimal digits of a new random identifier.
    static const char* hex = "0123456789abcdef";
    std::string g;
    for (int i = 0; i < 32; ++i) g += hex[engine::Random::Range(0, 16)];
    id = std::to_string(TimeManager::UtcNow().ToUnixTimeMilliseconds()) + g;
    SaveUtils::SetString("playerid", id);
  }
  return id;
}

void PlayerData::SetPlayerName(const std::string& name) {
  if (name.empty()) return;
  LocalPlayerName() = name;
  SaveUtils::SetString("playerName", name);
}

// The fallback uses the last six characters of the id, so one ending in "9af31c" gives
// "Player_9af31c". It is cached but not saved, which leaves "playerName" absent and lets
// TrySetLoginpLatformDefaultName still supply a name.
std::string PlayerData::GetLocalPlayerName() {
  auto& n = LocalPlayerName();
  if (!n.empty()) return n;
  n = SaveUtils::GetString("playerName", "");
  if (n.empty()) {
    std::string id = GetLocalPlayerID();
    n = "Player_" + (id.size() > 6 ? id.substr(id.size() - 6) : id);
  }
  return n;
}

void PlayerData::SetLocalPlayerHeadIcon(const std::string& name) {
  if (name.empty()) return;
  LocalPlayerHeadIcon() = name;
  SaveUtils::SetString("playerHeadIcon", name);
}

std::string PlayerData::GetLocalPlayerHeadIcon() {
  auto& n = LocalPlayerHeadIcon();
  if (!n.empty()) return n;
  n = SaveUtils::GetString("playerHeadIcon", "");
  // The default icon stays in memory only; the save is written when one is set.
  if (n.empty()) n = "Avatar6";
  return n;
}

// Never replaces a saved name. The first linked provider in list order ends the search, even if
// its display name is empty.
void PlayerData::TrySetLoginpLatformDefaultName() {
  if (SaveUtils::HasKey("playerName")) return;
  auto& p = linkedProviders();
  if (!p.isLinked || !p.displayName) return;
  for (const char* provider : {"apple.com", "playgames.google.com", "facebook.com", "gc.apple.com"}) {
    if (!p.isLinked(provider)) continue;
    std::string name = p.displayName(provider);
    if (!name.empty()) SetPlayerName(name);
    return;
  }
}

// A negative field means not read yet. The first call loads the save, with 0 for a missing key,
// and later calls answer from memory.
int32_t PlayerData::LazyInt(int32_t& field, const char* key) {
  if (field < 0) field = SaveUtils::GetInt(key, 0);
  return field;
}
void PlayerData::SetCounter(int32_t& field, const char* key, int32_t v) {
  if (v < 0) return;  // the not-yet-read mark must never be stored
  field = v;
  SaveUtils::SetInt(key, v);
}

int32_t PlayerData::Pay_Orders() {
  return LazyInt(_PayOrders, "player_pay_order");
}
void PlayerData::set_Pay_Orders(int32_t v) {
  SetCounter(_PayOrders, "player_pay_order", v);
}
// Follows the same negative-mark scheme as LazyInt, for a float.
float PlayerData::Pay_Totals() {
  if (_Pay_Totals < 0) _Pay_Totals = SaveUtils::GetFloat("player_pay_total", 0);
  return _Pay_Totals;
}
void PlayerData::set_Pay_Totals(float v) {
  if (v < 0) return;
  _Pay_Totals = v;
  SaveUtils::SetFloat("player_pay_total", v);
}
DateTimeOffset PlayerData::Last_Active_Day() {
  // MinValue is the not-read mark here, so absent or unreadable text is looked up again on each
  // call.
  if (IsMin(_Last_Active_Day)) {
    DateTimeOffset d;
    if (ParseDate(SaveUtils::GetString("Last_Active_Day", ""), d)) _Last_Active_Day = d;
  }
  return _Last_Active_Day;
}
void PlayerData::set_Last_Active_Day(const DateTimeOffset& v) {
  _Last_Active_Day = v;
  SaveUtils::SetString("Last_Active_Day", DateText(v));
}
int32_t PlayerData::Total_Active_Days() {
  return LazyInt(_Total_Active_Days, "total_active_days");
}
void PlayerData::set_Total_Active_Days(int32_t v) {
  SetCounter(_Total_Active_Days, "total_active_days", v);
}
int32_t PlayerData::Total_App_Open_Count() {
  return LazyInt(_Total_App_Open_Count, "user_total_app_open");
}
void PlayerData::set_Total_App_Open_Count(int32_t v) {
  SetCounter(_Total_App_Open_Count, "user_total_app_open", v);
}
int32_t PlayerData::Total_Full_Ads() {
  return LazyInt(_Total_Full_Ads, "total_full_ads");
}
void PlayerData::set_Total_Full_Ads(int32_t v) {
  SetCounter(_Total_Full_Ads, "total_full_ads", v);
}
int32_t PlayerData::Total_Reward_Ads() {
  return LazyInt(_Total_Reward_Ads, "total_reward_ads");
}
void PlayerData::set_Total_Reward_Ads(int32_t v) {
  SetCounter(_Total_Reward_Ads, "total_reward_ads", v);
}
// Has no cached field: each call reads the save.
int32_t PlayerData::CurrentPlayLevel() {
  return SaveUtils::GetInt("current_play_level", 0);
}
void PlayerData::set_CurrentPlayLevel(int32_t v) {
  SaveUtils::SetInt("current_play_level", v);
}
