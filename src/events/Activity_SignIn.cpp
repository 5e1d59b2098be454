/*
 * Keeps a daily sign-in calendar and a separate running total of signed-in days with its own
 * rewards. InitActivity reads the configuration, loads the save and calls ProgressData, which
 * decides whether the calendar or the total starts a new round. RefreshDatesData derives the
 * current day and the signed and missed counts from the saved slots, so it has to run again
 * whenever the date or a slot changes. Signing in, making up a missed day and collecting a reward
 * each change ActivityData and save at once. When the day changes, the activity marks itself as
 * needing a refresh.
 */
#include <sstream>

#include "core/TimerSystem.h"
#include "engine/Debug.h"
#include "events/ActivityCloudCopy.h"
#include "events/ActivitySystem.h"
#include "events/ActivityUtils.h"
#include "events/DormantActivities.h"
#include "sdk/SaveData/SaveUtils.h"

namespace Torvel::Activity {

namespace {
using engine::DateTimeOffset;
using nlohmann::json;
using Kind = ActivityCloudKey::Kind;
using Torvel::SaveData::SaveUtils;
using Torvel::Timer::TimerSystem;

constexpr const char* kVersion = "SIGNIN_DataVersion";
constexpr const char* kDailyCycle = "SIGNIN_DailyCycle";
constexpr const char* kReset = "SIGNIN_ResetSignIn";
constexpr const char* kLast = "SIGNIN_LastSignIn";
constexpr const char* kDates = "SIGNIN_SignInDates";
constexpr const char* kCumulative = "SIGNIN_CumulativeDays";
constexpr const char* kCollected = "SIGNIN_CollectedCumulative";
// The cloud record's members, in its order.
constexpr ActivityCloudCopy::Keys kCloudKeys = {
    {kVersion, Kind::Int}, {kDailyCycle, Kind::Int}, {kReset, Kind::Text},    {kLast, Kind::Text},
    {kDates, Kind::Text},  {kCumulative, Kind::Int}, {kCollected, Kind::Text}};

// MinValue stands for "no date" throughout: in an empty calendar slot as well as in the reset and
// last sign-in dates.
bool IsSet(const DateTimeOffset& d) {
  return !(d == DateTimeOffset::MinValue());
}
// The UTC calendar day of a date, as a day number.
int64_t Day(const DateTimeOffset& d) {
  // The division drops the time of day, so 23:59 and 00:01 UTC count as one day apart though two
  // minutes separate them.
  return d.UtcTicks() / engine::TimeSpan::TicksPerDay;
}

std::vector<std::string> Split(const std::string& text) {
  std::vector<std::string> parts;
  std::stringstream in(text);
  std::string part;
  while (std::getline(in, part, ',')) parts.push_back(part);
  // std::getline gives no part after a final comma. Three empty slots are saved as ",,", which it
  // reads as two parts, and this adds the third.
  if (!text.empty() && text.back() == ',') parts.push_back("");
  return parts;
}
DateTimeOffset DateOrMin(const std::string& text) {
  DateTimeOffset d;
  return !text.empty() && ActivityUtils::TryParseDate(text, d) ? d : DateTimeOffset::MinValue();
}
// An unset date is written as an empty text, which DateOrMin turns back into MinValue on loading.
std::string DateText(const DateTimeOffset& d) {
  return IsSet(d) ? d.ToString() : std::string();
}

// Gives an empty container when the array yields none, so the reward dictionaries hold no null
// pointer from here.
std::shared_ptr<RewardPackContainer> Container(const json& arr) {
  auto c = RewardPackContainer::JArrayToContainer(arr, std::string("SignIn"), std::string());
  return c ? c : std::make_shared<RewardPackContainer>(std::string("SignIn"), std::string());
}
// A missing "name" or "num" makes at() throw, which the constructor catches, so one such reward
// puts the whole configuration in Error.
std::shared_ptr<RewardPack> Single(const json& o) {
  return std::make_shared<RewardPack>(o.at("name").get<std::string>(), ActivityUtils::Int32(o.at("num")),
                                      std::string("SignIn"), std::string());
}
}  // namespace

// The dictionaries are filled as the parsing goes, so after a throw they may be half full; only
// LoadState Success says they are complete. A sign-in type of None closes the activity before any
// reward is read.
ActivityConfig_SignIn::ActivityConfig_SignIn(const std::string& text) {
  if (text.empty()) {
    LoadState = ActivityModuleState::Closed;
    return;
  }
  try {
    json o = json::parse(text);
    if (!o.is_object()) throw std::runtime_error("not an object");
    if (o.empty()) return;  // None, which the activity treats as Error
    auto type = o.find("sign_in_type");
    if (type == o.end()) throw std::runtime_error("no \"sign_in_type\"");
    SignInType = static_cast<DailySignInType>(ActivityUtils::Int32(*type));
    if (SignInType == DailySignInType::None) {
      LoadState = ActivityModuleState::Closed;
      return;
    }
    MaxMissDay = std::max(0, ActivityUtils::Int32Or(o, "max_miss", 0));
    if (auto dc = o.find("daily_cycle"); dc != o.end()) {
      DailyCycle = ActivityUtils::Int32(*dc);
      // The plural form takes precedence for the whole calendar: if "daily_rewards" exists but
      // lacks day 3, day 3 gets no reward even when "daily_reward" has one. Days above DailyCycle
      // are not read.
      auto many = o.find("daily_rewards"), one = o.find("daily_reward");
      for (int32_t day = 1; day <= DailyCycle; ++day) {
        std::string k = std::to_string(day);
        if (many != o.end()) {
          if (auto m = many->find(k); m != many->end()) DailyRewardsDic[day] = Container(*m);
        } else if (one != o.end()) {
          if (auto m = one->find(k); m != one->end()) {
            DailyRewardDic[day] = Single(*m);
            // The single form fills both dictionaries, so code that reads only containers works
            // with either form. Single is called twice, which gives each dictionary its own
            // RewardPack.
            DailyRewardsDic[day] = std::make_shared<RewardPackContainer>(std::string("SignIn"), std::string());
            DailyRewardsDic[day]->AddReward(Single(*m));
          }
        }
      }
    }
    if (auto cc = o.find("cumulative_cycle"); cc != o.end()) {
      CumulativeCycle = ActivityUtils::Int32(*cc);
      if (auto many = o.find("cumulative_rewards"); many != o.end()) {
        // The keys are day totals and are not checked against CumulativeCycle. A key that doesn't
        // start with a number makes std::stoi throw and fails the whole configuration.
        for (auto& [k, v] : many->items()) CumulativeRewardsDic[std::stoi(k)] = Container(v);
      } else if (auto one = o.find("cumulative_reward"); one != o.end()) {
        for (auto& [k, v] : one->items()) {
          int32_t n = std::stoi(k);
          CumulativeRewardDic[n] = Single(v);
          CumulativeRewardsDic[n] = std::make_shared<RewardPackContainer>(std::string("SignIn"), std::string());
          CumulativeRewardsDic[n]->AddReward(Single(v));
        }
      }
    }
    LoadState = ActivityModuleState::Success;
  } catch (const std::exception& e) {
    engine::Debug::LogWarning(std::string("[Activity_SignIn] the configuration can't be read: ") + e.what());
    LoadState = ActivityModuleState::Error;
  }
}

void ActivityData_SignIn::LoadFromLocal() {
  *this = ActivityData_SignIn();
  try {
    // A save with another version, or with none, is not read, and the fields keep their defaults.
    if (SaveUtils::GetInt(kVersion, 0) == 1) {
      // A negative length would become a huge size in the assign below, so it is cut to 0.
      dailyCycle = std::max(0, SaveUtils::GetInt(kDailyCycle));
      resetDate = DateOrMin(SaveUtils::GetString(kReset));
      lastSignInDate = DateOrMin(SaveUtils::GetString(kLast));
      std::vector<std::string> parts = Split(SaveUtils::GetString(kDates));
      // The saved length decides the number of slots, not the number of parts. With a length of 7
      // and 5 parts, slots 6 and 7 stay unset; parts beyond the length are ignored.
      signInDates.assign(static_cast<size_t>(dailyCycle), DateTimeOffset::MinValue());
      for (size_t i = 0; i < signInDates.size() && i < parts.size(); ++i) signInDates[i] = DateOrMin(parts[i]);
      cumulativeDays = std::max(0, SaveUtils::GetInt(kCumulative));
      for (const std::string& p : Split(SaveUtils::GetString(kCollected))) {
        // Caught part by part, so one unreadable number loses only itself and not the rest of the
        // save.
        try {
          collectCumulativeReward.insert(std::stoi(p));
        } catch (const std::exception&) {
        }
      }
    }
  } catch (const std::exception& e) {
    engine::Debug::LogError(std::string("[ActivityData_SignIn][LoadData]") + e.what());
    *this = ActivityData_SignIn();
  }
  LoadState = ActivityModuleState::Success;
}

void ActivityData_SignIn::SaveToLocal() {
  // Before LoadFromLocal has finished, the fields hold defaults, and writing them would replace
  // the player's progress.
  if (LoadState != ActivityModuleState::Success) return;
  try {
    std::string dates, collected;
    // The comma depends on the index and not on whether the text is still empty, because leading
    // slots may be unset. Three slots with only the second set give a comma, the date and another
    // comma, which keeps the date in its place.
    for (size_t i = 0; i < signInDates.size(); ++i) dates += (i ? "," : "") + DateText(signInDates[i]);
    for (int32_t c : collectCumulativeReward) collected += (collected.empty() ? "" : ",") + std::to_string(c);
    SaveUtils::SetInt(kVersion, DataVersion());
    SaveUtils::SetInt(kDailyCycle, dailyCycle);
    SaveUtils::SetString(kReset, DateText(resetDate));
    SaveUtils::SetString(kLast, DateText(lastSignInDate));
    SaveUtils::SetString(kDates, dates);
    SaveUtils::SetInt(kCumulative, cumulativeDays);
    SaveUtils::SetString(kCollected, collected);
  } catch (const std::exception& e) {
    engine::Debug::LogError(std::string("[ActivityData_SignIn][SaveData]") + e.what());
  }
}

// Works from the save keys alone; the methods that change progress save at once, so the record
// doesn't lag behind them.
nlohmann::ordered_json ActivityData_SignIn::GetLocalDataForCloudData() {
  return ActivityCloudCopy::Record(kCloudKeys);
}

// Leaves loaded fields as they are, so LoadFromLocal has to follow before the activity sees the
// new values.
void ActivityData_SignIn::SetCloudDataToLocalData(const nlohmann::ordered_json& o) {
  ActivityCloudCopy::WriteReadable(o, kCloudKeys);
}

// Turns false as soon as the day-change handler sets NeedRefresh, so sign-ins and claims are
// refused until the state is Success again.
bool Activity_SignIn::Ready() const {
  return InitState() == ActivityModuleState::Success && ActivityConfig && ActivityData;
}

void Activity_SignIn::InitActivity(const std::string& config) {
  DateTimeOffset now = TimerSystem::ServerUtcNow();
  ActivityConfig = std::make_unique<ActivityConfig_SignIn>(config);
  if (ActivityConfig->LoadState == ActivityModuleState::Closed) return SetInitState(ActivityModuleState::Closed);
  if (ActivityConfig->LoadState != ActivityModuleState::Success) return SetInitState(ActivityModuleState::Error);
  ActivityData = std::make_unique<ActivityData_SignIn>();
  ActivityData->LoadFromLocal();
  // Comes before Success is set, so nobody finds the activity ready with a calendar that should
  // have been reset.
  ProgressData(now);
  SetInitState(ActivityModuleState::Success);
  // InitActivity can run more than once on the same object; without the flag each run would add
  // another handler for the day change.
  if (!addRefresh) {
    addRefresh = true;
    dayChange_ = TimerSystem::Instance()->RefreshOnNextDay.Add([this] {
      SetInitState(ActivityModuleState::NeedRefresh);
      ActivitySystem::Instance()->RefreshActivity(false);
    });
  }
}

// Days count from 1, starting on the day of resetDate. With a reset on 1 May and a date of 4 May,
// currentDay is 4. If slots 1 and 3 are set, 2 days are signed and 1 is missed: slot 2 lies before
// today, while slot 4 is today and can still be filled.
void Activity_SignIn::RefreshDatesData(DateTimeOffset date) {
  const ActivityData_SignIn& d = *ActivityData;
  currentDay = static_cast<int32_t>(Day(date) - Day(d.resetDate)) + 1;
  signedInDaysInCurrentCycle = missDaysInCurrentCycle = 0;
  for (size_t i = 0; i < d.signInDates.size(); ++i) {
    if (IsSet(d.signInDates[i]))
      ++signedInDaysInCurrentCycle;
    else if (static_cast<int32_t>(i) < currentDay - 1)
      ++missDaysInCurrentCycle;
  }
}

// Compares the saved calendar with the configuration and starts a new one if needed. A changed
// cycle length resets at once. A full calendar resets only on a later day than the last sign-in,
// so it stays visible as full until then. An unfinished one resets only in Consecutive mode, after
// too many missed days or once its days have run out.
void Activity_SignIn::ProgressData(DateTimeOffset date) {
  RefreshDatesData(date);
  ActivityData_SignIn& d = *ActivityData;
  const ActivityConfig_SignIn& c = *ActivityConfig;
  const bool lastBefore = Day(d.lastSignInDate) < Day(date);
  if (d.dailyCycle != c.DailyCycle) {
    ResetData_Daily(date);
  } else if (signedInDaysInCurrentCycle == d.dailyCycle) {
    if (lastBefore) ResetData_Daily(date);
  } else if (c.SignInType == DailySignInType::Consecutive &&
             (missDaysInCurrentCycle > c.MaxMissDay || currentDay > d.dailyCycle)) {
    ResetData_Daily(date);
  }
  // Waits for a later day as well, so a total that reaches the cycle today can still be collected
  // today.
  if (c.CumulativeCycle > 0 && d.cumulativeDays >= c.CumulativeCycle && lastBefore) ResetData_Cumulative();
}

// Makes the given date day 1 of an empty calendar. lastSignInDate and the running total stay, so a
// reset neither allows a second sign-in on one day nor loses progress toward the cumulative
// rewards.
void Activity_SignIn::ResetData_Daily(DateTimeOffset date) {
  ActivityData->resetDate = date;
  ActivityData->dailyCycle = ActivityConfig->DailyCycle;
  ActivityData->signInDates.assign(static_cast<size_t>(std::max(0, ActivityConfig->DailyCycle)),
                                   DateTimeOffset::MinValue());
  ActivityData->SaveToLocal();
  // The counters still describe the old slots until this runs.
  RefreshDatesData(date);
}

// Subtracts one cycle instead of setting 0, so surplus days carry over: 32 days with a cycle of 30
// leave 2. Clearing the collected set lets the same rewards be claimed in the next round.
void Activity_SignIn::ResetData_Cumulative() {
  ActivityData->cumulativeDays = std::max(0, ActivityData->cumulativeDays - ActivityConfig->CumulativeCycle);
  ActivityData->collectCumulativeReward.clear();
  ActivityData->SaveToLocal();
}

// A last sign-in later than the current day counts too, so a clock that moves back gives no extra
// sign-in. False also comes back when the activity isn't ready.
bool Activity_SignIn::HasSignedInToday() const {
  return Ready() && Day(ActivityData->lastSignInDate) >= Day(TimerSystem::ServerUtcNow());
}

bool Activity_SignIn::TrySignInNow() {
  if (!Ready() || HasSignedInToday()) return false;
  DateTimeOffset now = TimerSystem::ServerUtcNow();
  RefreshDatesData(now);
  ActivityData_SignIn& d = *ActivityData;
  d.lastSignInDate = now;
  d.cumulativeDays += 1;
  // Cumulative mode fills the slots in order, the other modes by calendar day. On day 5 with 2
  // days signed, Cumulative writes index 2, the third slot, and the others write index 4.
  int32_t slot =
      ActivityConfig->SignInType == DailySignInType::Cumulative ? signedInDaysInCurrentCycle : currentDay - 1;
  // A day outside the calendar fills no slot, but the sign-in still counts toward the total and is
  // saved.
  if (slot >= 0 && slot < static_cast<int32_t>(d.signInDates.size())) d.signInDates[static_cast<size_t>(slot)] = now;
  d.SaveToLocal();
  RefreshDatesData(now);
  return true;
}

bool Activity_SignIn::HasSignedInAtDay(int32_t day) const {
  return Ready() && day >= 1 && day <= static_cast<int32_t>(ActivityData->signInDates.size()) &&
         IsSet(ActivityData->signInDates[static_cast<size_t>(day - 1)]);
}

// Fills an empty slot before today, in Consecutive mode only. On day 4 that means days 1 to 3;
// today is left to TrySignInNow. lastSignInDate isn't touched, so today's normal sign-in remains
// open, while the total rises by one as usual.
bool Activity_SignIn::TrySignInAtMissDay(int32_t day) {
  if (!Ready() || ActivityConfig->SignInType != DailySignInType::Consecutive) return false;
  DateTimeOffset now = TimerSystem::ServerUtcNow();
  RefreshDatesData(now);
  ActivityData_SignIn& d = *ActivityData;
  if (day < 1 || day - 1 >= currentDay - 1 || day > static_cast<int32_t>(d.signInDates.size()) ||
      IsSet(d.signInDates[static_cast<size_t>(day - 1)]))
    return false;
  d.cumulativeDays += 1;
  // Stores the moment of the make-up and not the missed date; what the counters read from a slot
  // is only whether it is set.
  d.signInDates[static_cast<size_t>(day - 1)] = now;
  d.SaveToLocal();
  RefreshDatesData(now);
  return true;
}

// The total may be above the day, so a reward passed over earlier can still be claimed until
// ResetData_Cumulative starts a new round.
bool Activity_SignIn::CanCollcetCumulativeRewardAtDay(int32_t day) const {
  return Ready() && ActivityData->cumulativeDays >= day &&
         (ActivityConfig->CumulativeRewardsDic.count(day) || ActivityConfig->CumulativeRewardDic.count(day)) &&
         !ActivityData->collectCumulativeReward.count(day);
}

// Only records the claim; nothing is handed out here, so the caller acts on the true result.
bool Activity_SignIn::TryCollectCumulativeReward(int32_t day) {
  if (!CanCollcetCumulativeRewardAtDay(day)) return false;
  ActivityData->collectCumulativeReward.insert(day);
  ActivityData->SaveToLocal();
  return true;
}

}  // namespace Torvel::Activity
