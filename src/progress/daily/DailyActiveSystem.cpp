/*
 * Runs a daily event that changes with the UTC day. TryInitDailyActiveSystem loads the saved event
 * and, if its date is not today, PushNextDailyActive keeps the old kind and rewards as the last
 * ones, picks the next kind, draws new rewards and clears the board. During the event, love score
 * and board items count towards IsGoalMet, and ClaimDailyRewards closes it and pays. Changes of
 * state are written by SaveData, and refreshDaily tells listeners when an event starts or
 * completes.
 */
#include "progress/daily/DailyActiveSystem.h"

#include <nlohmann/json.hpp>

#include "core/BoardText.h"
#include "engine/Debug.h"
#include "game/GameManager.h"
#include "game/TimeManager.h"
#include "progress/SavedRecord.h"
#include "progress/TaskGoalsManager.h"
#include "progress/daily/DailyDefinition.h"
#include "sdk/AnalyticsUtils.h"
#include "sdk/RemoteConfigSystem.h"
#include "sdk/SaveUtils.h"

using engine::DateTimeOffset;
using nlohmann::json;

namespace {

int32_t LevelIndex() {
  return TaskGoalsManager::Instance()->curLevelIndex;
}

std::string Name(MergeLevelType t) {
  const char* n = MergeLevelTypeName(t);
  return n ? n : "";
}

// An empty source is written as null. RewardsFrom accepts only a string there, so null reads back
// as the empty source it came from.
json RewardJson(const MergeRewardItem& r) {
  json o;
  o["name"] = r.name;
  o["num"] = r.num;
  o["source"] = r.source.empty() ? json(nullptr) : json(r.source);
  o["IsCurrency"] = r.IsCurrency();
  return o;
}

// Reads leniently: an entry that is no object is dropped, and a field of the wrong type keeps the
// default of MergeRewardItem.
std::vector<MergeRewardItem> RewardsFrom(const json& list) {
  std::vector<MergeRewardItem> out;
  if (!list.is_array()) return out;
  for (auto& o : list) {
    if (!o.is_object()) continue;
    MergeRewardItem r;
    if (o.contains("name") && o["name"].is_string()) r.name = o["name"].get<std::string>();
    if (o.contains("num") && o["num"].is_number_integer()) r.num = o["num"].get<int32_t>();
    if (o.contains("source") && o["source"].is_string()) r.source = o["source"].get<std::string>();
    out.push_back(r);
  }
  return out;
}

// The saved board kind, as its integer.
MergeLevelType KindFrom(const json& v) {
  if (!v.is_number_integer()) return MergeLevelType::none;
  int32_t n = v.get<int32_t>();
  // A number without a board name would be an invalid enum value, so it becomes none, from which
  // PushNextDailyType starts the cycle afresh.
  if (!MergeLevelTypeName(static_cast<MergeLevelType>(n))) return MergeLevelType::none;
  return static_cast<MergeLevelType>(n);
}

// Compares calendar dates, not elapsed time: 23:59 and 00:01 UTC are different days though two
// minutes apart.
bool SameUtcDay(const DateTimeOffset& a, const DateTimeOffset& b) {
  return a.UtcDateTime().Date().Ticks() == b.UtcDateTime().Date().Ticks();
}

}  // namespace

bool DailyActiveSystem::GetIsOpen() const {
  return LevelIndex() > UNLOCK_Level && Daily_Type != MergeLevelType::none;
}
bool DailyActiveSystem::GetNoComplete() const {
  return GetIsOpen() && !IsComplete;
}

void DailyActiveSystem::Raise() {
  if (refreshDaily) refreshDaily();
}

void DailyActiveSystem::TryInitDailyActiveSystem() {
  // Below level index 5 nothing is loaded and _isInit stays false, so a later call can still start
  // the event. After a full run further calls do nothing.
  if (LevelIndex() < 5 || _isInit) return;
  LoadData();
  if (!SameUtcDay(lastRefreshDateTime, TimeManager::ServerUtcNow())) {
    // Saved before listeners are told, so what they show is already on record. An absence of
    // several days still moves on by one kind only.
    PushNextDailyActive();
    SaveData();
    Raise();
  }
  _isInit = true;
}

void DailyActiveSystem::LoadData() {
  try {
    std::string text = SaveUtils::GetString(kSaveKey, "");
    if (text.empty()) return;
    // With exceptions turned off, bad text gives a discarded value, which is no object and so ends
    // in the branch below.
    json j = json::parse(text, nullptr, false);
    if (!j.is_object()) {
      engine::Debug::LogError("[DailyActiveSystem] saved event is not readable; starting afresh");
      return;
    }
    using SavedRecord::Kind;
    std::string why;
    // The whole record is checked before any field is assigned, so a bad one cannot leave a mix of
    // old and new values.
    if (!SavedRecord::Readable(j,
                               {{"ItemRewardList", Kind::List},
                                {"LastRewardList", Kind::List},
                                {"Daily_Type", Kind::Integer},
                                {"LastDailyType", Kind::Integer},
                                {"IsComplete", Kind::Boolean},
                                {"Score", Kind::Integer}},
                               why)) {
      engine::Debug::LogError("[DailyActiveSystem] saved event is not readable (" + why + "); starting afresh");
      return;
    }
    ItemRewardList = RewardsFrom(j.value("ItemRewardList", json::array()));
    LastRewardList = RewardsFrom(j.value("LastRewardList", json::array()));
    Daily_Type = KindFrom(j.value("Daily_Type", json(0)));
    LastDailyType = KindFrom(j.value("LastDailyType", json(0)));
    IsComplete = j.value("IsComplete", false);
    Score = std::max(0, j.value("Score", 0));
    int64_t ticks = SaveUtils::GetLong(kSaveKeyDate, 0);
    // A date outside the valid range becomes 0, the earliest date, which differs from today and
    // makes the caller begin a new event.
    if (ticks < 0 || ticks > engine::DateTime::MaxTicks) ticks = 0;
    lastRefreshDateTime = DateTimeOffset(ticks, engine::TimeSpan(0));
  } catch (const std::exception& e) {
    engine::Debug::LogError(std::string("[DailyActiveSystem] load failed: ") + e.what());
  }
}

std::string DailyActiveSystem::ToSaveText() const {
  json j;
  j["ItemRewardList"] = json::array();
  for (auto& r : ItemRewardList) j["ItemRewardList"].push_back(RewardJson(r));
  j["LastRewardList"] = json::array();
  for (auto& r : LastRewardList) j["LastRewardList"].push_back(RewardJson(r));
  j["Daily_Type"] = static_cast<int32_t>(Daily_Type);
  j["LastDailyType"] = static_cast<int32_t>(LastDailyType);
  j["IsComplete"] = IsComplete;
  j["Score"] = Score;
  return j.dump();
}

// The stored date is the day the running event began, so that a save on a later day (love points
// after midnight) does not stretch the event into that day.
void DailyActiveSystem::SaveData() {
  try {
    SaveUtils::SetString(kSaveKey, ToSaveText());
    SaveUtils::SetLong(kSaveKeyDate, lastRefreshDateTime.UtcTicks());
  } catch (const std::exception& e) {
    engine::Debug::LogError(std::string("[DailyActiveSystem] save failed: ") + e.what());
  }
}

// The order matters: the old rewards, kind and IsComplete are used first and overwritten
// afterwards. The board is cleared last, when Daily_Type already names the new event, so that it
// starts without items from its previous turn.
void DailyActiveSystem::PushNextDailyActive() {
  engine::SystemRandom random;
  // Two separate draws, so both can name the same item.
  std::string first = GetRewardStr(random, LevelIndex());
  std::string second = GetRewardStr(random, LevelIndex());
  LastRewardList = ItemRewardList;
  LastDailyType = Daily_Type;
  if (!IsComplete) AnalyticsUtil::trackActivityEnd(Name(Daily_Type));
  // Notes whether the ending event was left unfinished; with kind none there was no event to note.
  if (Daily_Type != MergeLevelType::none) SaveUtils::SetBool(kSaveKeyPop, !IsComplete);
  PushNextDailyType();
  PushNextDailyRewards(first, second);
  IsComplete = false;
  Score = 0;
  lastRefreshDateTime = TimeManager::ServerUtcNow();
  AnalyticsUtil::trackActivityStart(Name(Daily_Type), "");
  // A stored kind that is no daily board stays as it is; its board is someone else's to keep.
  if (MergeLevelManager::IsDailyActive(Daily_Type))
    MergeLevelManager::Instance().TryDeleteMapDataByDungeonType(Daily_Type);
}

void DailyActiveSystem::PushNextDailyType() {
  using T = MergeLevelType;
  // The cycle is 1, 2, 4, 5, 6, 7 and back to 1. daily3 is not reached from another day, only as
  // the configured first event or from a save, and it leads on to daily4.
  switch (Daily_Type) {
    case T::none: {
      int32_t n = Torvel::RemoteConfig::RemoteConfigSystem::GetRemoteConfig_Int("first_daily_event", 0);
      T t = T::daily1;
      // Only 1 to 7 name a daily board; any other configured number leaves daily1 as the start.
      if (n >= 1 && n <= 7) TryParseMergeLevelType("daily" + std::to_string(n), t);
      Daily_Type = t;
      break;
    }
    case T::daily1:
      Daily_Type = T::daily2;
      break;
    case T::daily2:
      Daily_Type = T::daily4;
      break;
    case T::daily3:
      Daily_Type = T::daily4;
      break;
    case T::daily4:
      Daily_Type = T::daily5;
      break;
    case T::daily5:
      Daily_Type = T::daily6;
      break;
    case T::daily6:
      Daily_Type = T::daily7;
      break;
    case T::daily7:
      Daily_Type = T::daily1;
      break;
    default:
      break;
  }
}

// Five rewards for a daily kind: two fixed by the kind, 55 coins, and the two drawn items passed
// in. Other kinds give an empty list.
std::vector<MergeRewardItem> DailyActiveSystem::RewardsOf(MergeLevelType t, const std::string& first,
                                                          const std::string& second) {
  using T = MergeLevelType;
  const char* a = nullptr;
  const char* c = nullptr;
  switch (t) {
    case T::daily1:
      a = "Booster_1";
      c = "EnergyChest";
      break;
    case T::daily2:
      a = "Energy_4";
      c = "CoinChest";
      break;
    case T::daily3:
      a = "TimeBooster_1";
      c = "EnergyChest";
      break;
    case T::daily4:
      a = "TimeBooster_1";
      c = "EnergyChest";
      break;
    case T::daily5:
      a = "Energy_4";
      c = "CoinChest";
      break;
    case T::daily6:
      a = "TimeBooster_1";
      c = "EnergyChest";
      break;
    case T::daily7:
      a = "Energy_4";
      c = "CoinChest";
      break;
    default:
      return {};
  }
  return {{a, 1}, {"Coins", 55}, {c, 1}, {first, 1}, {second, 1}};
}

void DailyActiveSystem::PushNextDailyRewards(const std::string& first, const std::string& second) {
  auto list = RewardsOf(Daily_Type, first, second);
  // An empty list means the kind is no daily board, and the rewards in place are then kept.
  if (!list.empty()) ItemRewardList = std::move(list);
}

// Every entry of the list can be drawn, the last one included.
std::string DailyActiveSystem::GetRewardStr(engine::SystemRandom& random, int32_t L) {
  std::vector<std::string> list{"Blender_1", "Drawer_1", "CoffeeCup_1", "GardeningToolBox_1"};
  if (L > 15) list.push_back("ToolBox_1");
  if (L > 30) list.push_back("FlowerPot_1");
  // Each bar passed adds another Tree_1, which raises its odds. At L = 100 three bars are passed,
  // so it fills 3 of 9 entries; above 135 it fills 6 of 12.
  for (int32_t bar : {45, 75, 90, 105, 135, 135})
    if (L > bar) list.push_back("Tree_1");
  return list[static_cast<size_t>(random.Next(0, static_cast<int32_t>(list.size())))];
}

void DailyActiveSystem::DailyComplete() {
  // Makes completion happen once, so the end is not tracked, saved or announced again.
  if (IsComplete) return;
  IsComplete = true;
  AnalyticsUtil::trackActivityEnd(Name(Daily_Type));
  SaveData();
  Raise();
}

void DailyActiveSystem::AddDailyLoveScore(int32_t num) {
  if (num <= 0) return;
  // Compares before adding because signed overflow is undefined. With Score 50 below INT32_MAX and
  // num 100, the sum is held at INT32_MAX.
  Score = Score > INT32_MAX - num ? INT32_MAX : Score + num;
  SaveData();
}

bool DailyActiveSystem::IsGoalMet() const {
  const DailyDefinition* d = DailyDefinition::Find(Daily_Type);
  if (!d) return false;
  // daily4 is won by love score alone; the other kinds need every listed item on their own board
  // in the asked number.
  if (Daily_Type == MergeLevelType::daily4) return Score >= d->Score.num;
  auto& reg = MergeLevelManager::Instance();
  for (auto& aim : d->AmiMergeItems)
    if (reg.ReturnItemNumByPrefabName(aim.ShowRewardPrefabName(), Daily_Type) < aim.num) return false;
  // A definition without aims would pass the loop untested, so it counts as not met.
  return !d->AmiMergeItems.empty();
}

// Pays only for the running, uncompleted event and only when board is its kind. Whether the goal
// is met is not asked here; that is IsGoalMet's question.
bool DailyActiveSystem::ClaimDailyRewards(MergeLevelType board, std::function<void()> afterPopup) {
  if (!GetNoComplete() || board != Daily_Type) return false;
  // Copied before DailyComplete, whose listeners run before the payout. Completion is saved first,
  // so a stop in between cannot lead to a second payment.
  std::vector<MergeRewardItem> rewards = ItemRewardList;
  DailyComplete();
  // afterPopup is handed to the reward grant, or run at once when there is no GameManager, so a
  // caller waiting on it can go on.
  if (GameManager::Exists())
    GameManager::Instance()->GiveRewardItem(rewards, "Complete:" + Name(board), GameManager::kMainLine, false,
                                            std::move(afterPopup), false);
  else if (afterPopup)
    afterPopup();
  return true;
}
