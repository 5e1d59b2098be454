/*
 * Reads the "push_gift" JSON into an on/off switch, a time window and a reward list, which stay in
 * the singleton for others to read. LoadRemoteConfig fills these fields, and GetIsPop combines the
 * switch with the end time.
 */
#include "promo/RemoteGiftSystem.h"

#include <algorithm>
#include <cctype>
#include <exception>

#include "core/CustomJSON.h"
#include "core/LogUtils.h"
#include "core/NumberText.h"
#include "core/Resettable.h"
#include "core/TimerSystem.h"
#include "sdk/RemoteConfigSystem.h"

namespace {

std::unique_ptr<RemoteGiftSystem>& Slot() {
  static std::unique_ptr<RemoteGiftSystem> s;
  static bool registered = false;
  core::EnsureReset(&s, registered, [] { Slot().reset(); });
  return s;
}

// A date text; one without an offset is UTC.
bool ParseDate(const std::string& text, engine::DateTimeOffset& out) {
  // The form with an offset is tried first. A text that only the plain form reads gets offset
  // zero, so 10:00 means 10:00 UTC.
  engine::DateTimeOffset withOffset;
  if (engine::DateTimeOffset::TryParse(text, withOffset)) {
    out = withOffset;
    return true;
  }
  engine::DateTime plain;
  if (engine::DateTime::TryParse(text, plain)) {
    out = engine::DateTimeOffset(plain, engine::TimeSpan(0));
    return true;
  }
  return false;
}

}  // namespace

RemoteGiftSystem& RemoteGiftSystem::Instance() {
  auto& s = Slot();
  if (!s) s = std::make_unique<RemoteGiftSystem>();
  return *s;
}

void RemoteGiftSystem::SetInstance(std::unique_ptr<RemoteGiftSystem> instance) {
  // The previous instance is destroyed here, so references to it must not be kept. After a null,
  // the next Instance() call creates a fresh one.
  Slot() = std::move(instance);
}

void RemoteGiftSystem::LoadRemoteConfig() {
  using Sorvex::Utils::CustomJSON;
  try {
    std::string text = Torvel::RemoteConfig::RemoteConfigSystem::GetRemoteConfig_String("push_gift");
    // An empty or unreadable value returns before any field is touched, so what an earlier load
    // set stays in force.
    if (text.empty()) return;
    auto root = CustomJSON::Deserialize(text, true);
    if (!root || !root->isDict()) return;
    // Closed first, so a readable object whose "show" is missing, null or anything but "true"
    // switches the gift off.
    Remote_IsOpen = false;
    Sorvex::Utils::JSONNode show;
    if (!root->TryGet("show", show) || !show) return;
    std::string s = show->s();
    // "True" and "TRUE" count as well. The unsigned char matters because tolower is undefined for
    // negative char values.
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (s != "true") return;
    Remote_IsOpen = true;
    Sorvex::Utils::JSONNode date;
    engine::DateTimeOffset parsed;
    if (root->TryGet("start_timeS", date) && date && ParseDate(date->s(), parsed)) Remote_StartTime = parsed;
    if (root->TryGet("end_timeS", date) && date && ParseDate(date->s(), parsed)) Remote_EndTime = parsed;
    Sorvex::Utils::JSONNode items;
    if (!root->TryGet("items", items) || !items || !items->isList()) return;
    // Collected apart and swapped in at the end. A bad entry is skipped by itself, without losing
    // its neighbours.
    std::vector<MergeRewardItem> read;
    for (const auto& item : *items->list()) {
      if (!item || !item->isDict()) continue;
      Sorvex::Utils::JSONNode name, count;
      if (!item->TryGet("name", name) || !item->TryGet("count", count) || !name || !count) continue;
      int32_t n = 0;
      if (name->s().empty() || !core::NumberText::TryParseInt32(count->s(), n)) continue;
      read.emplace_back(name->s(), n);
    }
    Remote_Rewards = std::move(read);
  } catch (const std::exception& e) {
    Torvel::LogUtils::LogErrorToSDK("[LoadRemoteGiftConfig]", e);
  }
}

bool RemoteGiftSystem::GetIsPop() const {
  // The end moment itself is already closed: one second before it the difference is positive, at
  // it zero. An end time still at MinValue keeps the gift closed.
  return Remote_IsOpen && (Remote_EndTime - Torvel::Timer::TimerSystem::UtcNow()).Ticks() > 0;
}
