/*
 * Decides whether a full-screen advert may interrupt play and, if so, schedules it. Init turns the
 * remote text into a main switch, a start level, a common gap and one rule per moment; until it
 * has succeeded every attempt is refused. TryPlayInterstitialAD goes through these conditions in
 * turn, then posts the call to AdManager. The times of past adverts live only in memory.
 */
#include "shop/ads/InterstitialADManager.h"

#include <nlohmann/json.hpp>

#include "core/TimerSystem.h"
#include "engine/MainThread.h"
#include "progress/TaskGoalsManager.h"
#include "sdk/RemoteConfigSystem.h"

namespace {

using Type = InterstitialADManager::Type;
// Name lookup and rule loading both walk this list, so a moment left out of it can be neither
// found by name nor given a rule.
constexpr Type kAll[] = {Type::openGame,      Type::enterMerge,  Type::backMainMenu,
                         Type::finishOrder,   Type::finishLevel, Type::finishChapter,
                         Type::mergeHeightLv, Type::activeExit,  Type::waitTimeMerge};

// Leaves `out` untouched when the member is missing or no whole number, so the caller's default
// stays in force.
bool IntMember(const nlohmann::json& j, const char* key, int32_t& out) {
  auto it = j.find(key);
  if (it == j.end() || !it->is_number_integer()) return false;
  out = it->get<int32_t>();
  return true;
}

// An object given as itself or as a text holding one; empty when neither.
nlohmann::json ObjectOf(const nlohmann::json& j) {
  if (j.is_object()) return j;
  if (j.is_string()) {
    // Handles a nested object sent as quoted text; text that does not parse falls through to the
    // empty object.
    nlohmann::json inner = nlohmann::json::parse(j.get<std::string>(), nullptr, false);
    if (inner.is_object()) return inner;
  }
  return nlohmann::json::object();
}

}  // namespace

const char* InterstitialADManager::TypeName(Type t) {
  static const char* names[] = {"openGame",      "enterMerge",    "backMainMenu", "finishOrder",  "finishLevel",
                                "finishChapter", "mergeHeightLv", "activeExit",   "waitTimeMerge"};
  auto i = static_cast<int32_t>(t);
  return i >= 0 && i < 9 ? names[i] : "";
}

bool InterstitialADManager::TypeFromName(const std::string& name, Type& out) {
  for (Type t : kAll)
    if (name == TypeName(t)) {
      out = t;
      return true;
    }
  return false;
}

InterstitialADManager::InterstitialADManager() {
  using Tag = AdManager::ADTag;
  tToAdTDict = {{Type::openGame, Tag::app_open},
                {Type::enterMerge, Tag::enter_level},
                {Type::backMainMenu, Tag::exit_level},
                {Type::activeExit, Tag::exit_active},
                {Type::finishOrder, Tag::finish_orders},
                {Type::finishLevel, Tag::finish_level},
                {Type::finishChapter, Tag::finish_chapter},
                {Type::mergeHeightLv, Tag::merge_heightLv},
                {Type::waitTimeMerge, Tag::wait_merge}};
}

void InterstitialADManager::Init() {
  try {
    std::string text = Torvel::RemoteConfig::RemoteConfigSystem::GetRemoteConfig_String("InterstitialAD");
    nlohmann::json j = text.empty() ? nlohmann::json() : nlohmann::json::parse(text, nullptr, false);
    if (j.is_object() && !j.empty()) {
      int32_t v = 0;
      // Only the value 2 switches adverts on; any other whole number switches them off, and a
      // missing one keeps the current setting.
      if (IntMember(j, "isOpen", v)) remote_isOpen = v == 2;
      IntMember(j, "openLv", remote_openLv);
      IntMember(j, "wait", wait);
      auto def = j.find("adDef");
      nlohmann::json defs = def == j.end() ? nlohmann::json::object() : ObjectOf(*def);
      if (!defs.empty()) {
        // The old rules go only when there are new ones to replace them. Moments absent from the
        // new set then have no rule and are refused.
        TotalDefDict.clear();
        for (Type t : kAll) {
          auto it = defs.find(TypeName(t));
          if (it == defs.end()) continue;
          // A rule that is no object reads as empty and keeps the defaults: closed, with no gap.
          nlohmann::json d = ObjectOf(*it);
          InterstitialADDefination rule;
          int32_t open = 0;
          if (IntMember(d, "isOpen", open)) rule.isOpen = open == 2;
          IntMember(d, "time", rule.waitTime);
          TotalDefDict[t] = rule;
        }
      }
    }
    // Reached without a remote value too; the main switch then keeps its earlier setting, which is
    // off at the start.
    OpenTime = Torvel::Timer::TimerSystem::ServerUtcNow();
    isInitRemote = true;
  } catch (...) {
    isInitRemote = false;
  }
}

bool InterstitialADManager::TryPlayInterstitialAD(Type type, float delay, std::function<void()> completed) {
  if (!isInitRemote || !remote_isOpen) return false;
  // The paid advert removal covers the full-screen adverts as well as the rewarded ones.
  if (AdManager::AdRemovalActive()) return false;
  if (TaskGoalsManager::Instance()->curLevelIndex < remote_openLv) return false;
  engine::DateTimeOffset now = Torvel::Timer::TimerSystem::ServerUtcNow();
  // lastPlayTime starts at MinValue, so the first advert is not held back by this gap.
  if ((now - lastPlayTime).TotalSeconds() < wait) return false;
  auto def = TotalDefDict.find(type);
  if (def == TotalDefDict.end() || !def->second.isOpen) return false;
  if (def->second.waitTime != -1) {
    auto last = TimeDict.find(type);
    // Before a moment's first advert its gap counts from Init: with a gap of 300 s and Init at
    // 12:00, a try at 12:04 is refused and one at 12:05 passes.
    engine::DateTimeOffset since = last != TimeDict.end() ? last->second : OpenTime;
    if ((now - since).TotalSeconds() < def->second.waitTime) return false;
  }
  auto tag = tToAdTDict.count(type) ? tToAdTDict[type] : AdManager::ADTag::InterstitialAD;
  // The delay is given in seconds and posted in milliseconds, so 1.0 becomes 1000. The moment's
  // own time is noted when the posted call runs.
  engine::MainThread::Post(
      [type, tag, completed] {
        AdManager::PlayInterstitial(tag, completed);
        InterstitialADManager::Instance()->TimeDict[type] = Torvel::Timer::TimerSystem::ServerUtcNow();
      },
      static_cast<int64_t>(delay * 1000));
  // Noted at scheduling, not at showing, so a second try during the delay already meets the common
  // gap.
  lastPlayTime = now;
  return true;
}
