/*
 * Picks which local reminders to schedule when the player leaves and takes them back when the
 * player returns. PushNotification collects candidates into allDic, moves as many as the day's
 * budget allows into pushDataDic, hands those to the native SDK and saves the result. InitSystem
 * is the counterpart: it reloads the saved state, counts the reminders that have already come due
 * today, cancels them all and empties pushDataDic. PushNotification only adds to that map, so
 * InitSystem has to run between two rounds. All day arithmetic is in UTC.
 */
#include "sdk/PushNotificationSystem.h"

#include <cmath>
#include <memory>

#include <nlohmann/json.hpp>

#include "core/GameTerms.h"
#include "core/Resettable.h"
#include "core/TimerSystem.h"
#include "engine/Random.h"
#include "engine/Singletons.h"
#include "sdk/NuvaSdk.h"
#include "sdk/NuvaSdkBase.h"
#include "sdk/SaveUtils.h"

using engine::DateTimeOffset;
using engine::TimeSpan;

namespace {
std::unique_ptr<PushNotificationSystem>& Ptr() {
  static std::unique_ptr<PushNotificationSystem> p;
  return p;
}

// Filled at start-up by the systems that know (the game core's wallet, the board).
PushNotificationSystem::Sources DefaultSources() {
  return {};
}

DateTimeOffset UtcNow() {
  return Torvel::Timer::TimerSystem::UtcNow();
}
DateTimeOffset TomorrowUtc() {
  return DateTimeOffset(UtcNow().UtcDateTime().Date().AddDays(1), TimeSpan(0));
}

struct SourceState {
  PushNotificationSystem::Sources sources = DefaultSources();
  bool registered = false;
};
// The reset callback puts the default sources back, so whatever start-up filled in has to be
// filled in again after a reset.
SourceState& Src() {
  static SourceState s;
  core::EnsureReset(&s, s.registered, [] { Src().sources = DefaultSources(); });
  return s;
}

// Both sides are converted to UTC before the date is taken, so differing offsets compare
// correctly: 23:30 at -02:00 is 01:30 UTC and belongs to the next day.
bool SameUtcDay(const DateTimeOffset& a, const DateTimeOffset& b) {
  return a.UtcDateTime().Date().Ticks() == b.UtcDateTime().Date().Ticks();
}

// Whole units toward zero.
int64_t WholeHours(TimeSpan span) {
  return static_cast<int64_t>(std::trunc(span.TotalSeconds() / 3600.0));
}
int64_t WholeSeconds(TimeSpan span) {
  return static_cast<int64_t>(std::trunc(span.TotalSeconds()));
}

// A source that is unset or throws counts as having nothing to say, so one failing system cannot
// stop the other reminders from being collected.
template <class F, class T>
T Ask(const F& f, T fallback) {
  try {
    return f ? f() : fallback;
  } catch (...) {
    return fallback;
  }
}
}  // namespace

PushNotificationSystem::Sources& PushNotificationSystem::Sources::Get() {
  return sources();
}
PushNotificationSystem::Sources& PushNotificationSystem::sources() {
  return Src().sources;
}

PushNotificationSystem& PushNotificationSystem::Instance() {
  auto& p = Ptr();
  if (!p) {
    p.reset(new PushNotificationSystem());
    // The registered callback empties the pointer; the next Instance() call then builds a fresh
    // object with zero counts and empty maps.
    engine::SingletonRegistry::Register(&Ptr(), [] { Ptr().reset(); });
  }
  return *p;
}

// On the same day curTime is left alone, so it holds the first moment seen on that day rather than
// the latest one.
void PushNotificationSystem::RollDay(const DateTimeOffset& now) {
  if (hasCurTime && SameUtcDay(curTime, now)) return;
  pushCountToday = 0;
  curTime = now;
  hasCurTime = true;
}

void PushNotificationSystem::InitSystem() {
  LoadData();
  const DateTimeOffset now = UtcNow();
  // The roll has to come before the loop: on a new day it zeroes the loaded count, and would
  // otherwise wipe what the loop adds. With a saved count of 0 and a reminder due at 10:00, a
  // return at 12:00 the same day gives 1, leaving one more for today.
  RollDay(now);
  for (auto& [key, due] : pushDataDic) {
    // Shown reminders count against the day they were shown on.
    if (due <= now && SameUtcDay(due, now)) ++pushCountToday;
    Torvel::NuvaSdk::Instance()->CancelLocalNotification(key);
  }
  pushDataDic.clear();
}

// Count and day are read before the list is parsed, so they survive a list that is missing or
// malformed: parsing an empty text throws and ends up in the catch. Entries that are not strings
// or not valid times are skipped one by one.
void PushNotificationSystem::LoadData() {
  try {
    pushCountToday = SaveUtils::GetInt(SaveKey_Push_Count, 0);
    DateTimeOffset t;
    if (SaveUtils::HasKey(SaveKey_Push_CurTime) &&
        DateTimeOffset::TryParse(SaveUtils::GetString(SaveKey_Push_CurTime, ""), t)) {
      curTime = t;
      hasCurTime = true;
    }
    auto j = nlohmann::json::parse(SaveUtils::GetString(SaveKey_Push_KeyList, ""));
    if (!j.is_object()) return;
    for (auto& [key, value] : j.items()) {
      if (!value.is_string()) continue;
      if (DateTimeOffset::TryParse(value.get<std::string>(), t)) pushDataDic[key] = t;
    }
  } catch (...) {
  }
}

// The order matters: the budget must be known before the choice is made, and saving comes last so
// that the stored list names what was chosen. After a restart InitSystem can cancel only the keys
// found in that list.
void PushNotificationSystem::PushNotification() {
  allDic.clear();
  FindAllCanPush();
  ReturnLeftPushCount();
  RefreshNeedPushData();
  TryPush();
  SaveData();
}

void PushNotificationSystem::FindAllCanPush() {
  const auto& s = sources();
  const DateTimeOffset now = UtcNow();
  auto offer = [&](const char* key, DateTimeOffset due) { allDic.emplace_back(key, due); };

  if (int32_t sec = Ask(s.recoveryEnergySeconds, 0); sec > 0) offer("key_EnergyFull", now.AddSeconds(sec));
  if (int32_t sec = Ask(s.chargeOverSeconds, 0); sec > 0) offer("key_ChargeOver", now.AddSeconds(sec));
  if (int32_t sec = Ask(s.boxOpenSeconds, 0); sec > 0) offer("key_OpenBox", now.AddSeconds(sec));

  if (Ask(s.branchIsOpen, false)) {
    const DateTimeOffset end = Ask(s.branchEndTime, now);
    offer("key_BranchStart", end.AddDays(1));
    // Hours are cut to whole ones, so 11.9 hours left counts as 11. With 10 hours left both end
    // reminders are offered, with 6 only the one in 4 hours, and with 4.5 neither.
    const int64_t hours = WholeHours(end - now);
    if (hours <= 11 && hours > 4) offer("key_BranchEnd", now.AddSeconds(4 * 3600.0));
    if (hours <= 11 && hours > 8) offer("key_BranchEnd1", now.AddSeconds(8 * 3600.0));
  }

  if (Ask(s.dailyNoComplete, false)) {
    const std::string key = NextDailyKey(Ask(s.dailyType, 0));
    const DateTimeOffset tomorrow = TomorrowUtc();
    if (!key.empty()) allDic.emplace_back(key, tomorrow);
    const int64_t hours = WholeHours(tomorrow - now);
    // The reminder falls between two and three hours before UTC midnight. At 18:30 there are 5
    // whole hours left, so it is due 3 hours later, at 21:30.
    if (hours >= 3) offer("key_DailyEnd", now.AddSeconds(static_cast<double>(hours - 2) * 3600.0));
  }
}

// The types are not contiguous, so the mapping is spelled out. 0 is also what FindAllCanPush
// passes when the type source is unset, and it leads to the first event like 23 does.
std::string PushNotificationSystem::NextDailyKey(int32_t dailyType) {
  switch (dailyType) {
    case 13:
      return "key_Daily2Open";
    case 14:
      return "key_Daily3Open";
    case 15:
      return "key_Daily4Open";
    case 16:
      return "key_Daily5Open";
    case 17:
      return "key_Daily6Open";
    case 19:
      return "key_Daily7Open";
    case 23:
    case 0:
      return "key_Daily1Open";
    default:
      return "";
  }
}

void PushNotificationSystem::ReturnLeftPushCount() {
  const DateTimeOffset now = UtcNow();
  // A pause on a new day starts that day's budget, whatever the last resume counted.
  RollDay(now);
  // May drop to zero or below; RefreshNeedPushData treats both as nothing left.
  leftPushCount = maxPushCount - pushCountToday;
}

void PushNotificationSystem::RefreshNeedPushData() {
  if (leftPushCount <= 0) return;
  if (static_cast<int32_t>(allDic.size()) <= leftPushCount) {
    for (auto& [key, due] : allDic) pushDataDic[key] = due;
    return;
  }
  // Draws without replacement from a copy: each pick is erased, so no candidate is taken twice and
  // allDic stays whole. The drawn number is used as an index, which relies on the upper bound of
  // Range being exclusive.
  auto pool = allDic;
  for (int32_t i = 0; i < leftPushCount && !pool.empty(); ++i) {
    const int32_t at = engine::Random::Range(0, static_cast<int32_t>(pool.size()));
    pushDataDic[pool[at].first] = pool[at].second;
    pool.erase(pool.begin() + at);
  }
}

std::string PushNotificationSystem::ContentKeyFor(const std::string& reminder) {
  // The upper bound is exclusive, so the suffix is 1 or 2.
  auto numbered = [](const char* stem) { return std::string(stem) + std::to_string(engine::Random::Range(1, 3)); };
  if (reminder == "key_EnergyFull") return numbered("Obj/Notice/Energy/Text");
  if (reminder == "key_ChargeOver") return numbered("Obj/Notice/Container/Text");
  if (reminder == "key_OpenBox") return numbered("Obj/Notice/BoxOpen/Text");
  if (reminder == "key_BranchStart") return numbered("Obj/Notice/SpurLineNew/Text");
  if (reminder == "key_BranchEnd" || reminder == "key_BranchEnd1") return numbered("Obj/Notice/SpurLineEnd/Text");
  if (reminder == "key_DailyEnd") return "Obj/Notice/DailyEventEnd/Text";
  // "key_Daily<n>Open"
  if (reminder.size() == 14 && reminder.compare(0, 9, "key_Daily") == 0 && reminder.compare(10, 4, "Open") == 0 &&
      reminder[9] >= '1' && reminder[9] <= '7')
    return std::string("Obj/Notice/DailyEvent") + reminder[9] + "/Text";
  return "";
}

void PushNotificationSystem::TryPush() {
  const DateTimeOffset now = UtcNow();
  for (auto& [key, due] : pushDataDic) {
    const std::string contentKey = ContentKeyFor(key);
    // A key without a text is not scheduled but stays in pushDataDic, and so is saved with the
    // others.
    if (contentKey.empty()) continue;
    const auto delay = static_cast<int32_t>(WholeSeconds(due - now));
    Push(key, GameTerms::Get(contentKey), contentKey, delay);
  }
}

void PushNotificationSystem::Push(const std::string& strKey, const std::string& pushStrContent,
                                  const std::string& contentKey, int32_t delayTime) {
  const std::string title = GameTerms::Get("Title/GameName");
  // A text equal to its own key is taken as a missing translation, and the player is shown no
  // notification rather than a raw key.
  if (title == "Title/GameName" || pushStrContent == contentKey) return;
  Torvel::NuvaSdk::Instance()->PushLocalNotification(strKey, title, pushStrContent, delayTime, 0, false, "", "");
}

// The list is written even when nothing was chosen; it is then an empty object, which replaces the
// previous list and loads back as no entries.
void PushNotificationSystem::SaveData() {
  try {
    SaveUtils::SetInt(SaveKey_Push_Count, pushCountToday);
    if (!hasCurTime) {
      curTime = UtcNow();
      hasCurTime = true;
    }
    SaveUtils::SetString(SaveKey_Push_CurTime, curTime.ToString());
    nlohmann::json list = nlohmann::json::object();
    for (auto& [key, due] : pushDataDic) list[key] = due.ToString();
    SaveUtils::SetString(SaveKey_Push_KeyList, list.dump());
  } catch (...) {
  }
}
