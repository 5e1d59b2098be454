/*
 * Implements helpers that mostly turn one value into another: dates into yes/no answers, durations
 * and reward strings into display data, version strings into an order, button types into sprites.
 * The tests against a caller's "now" depend on their arguments alone, while IsDateSmallerThanNow,
 * RemainTime and GenerateUniqueID read TimerSystem's clock. State that outlives a call sits in
 * function-local statics: the text builder, the random generator, the icon table and the button
 * atlas.
 */
#include "core/ExtensionTool.h"

#include <algorithm>
#include <cctype>
#include <vector>

#include "core/GameLog.h"
#include "core/NumberText.h"
#include "core/PlatformHooks.h"
#include "core/Resettable.h"
#include "core/TimerSystem.h"
#include "engine/Application.h"
#include "engine/Random.h"
#include "engine/assets/Assets.h"
#include "engine/render/Texture.h"
#include "engine/ui/Layout.h"

namespace {

// Keeps empty pieces, so the result has one more part than there are separators: "a,,b" gives
// three parts and an empty string gives one empty part. Callers rely on this to check the part
// count.
std::vector<std::string> Split(const std::string& s, char sep) {
  std::vector<std::string> parts;
  size_t start = 0;
  for (;;) {
    size_t at = s.find(sep, start);
    if (at == std::string::npos) {
      parts.push_back(s.substr(start));
      return parts;
    }
    parts.push_back(s.substr(start, at - start));
    start = at + 1;
  }
}

// Converting to UTC before cutting off the time makes the day change at UTC midnight whatever the
// offset: 23:30 at -02:00 already belongs to the next day.
engine::DateTime UtcDate(const engine::DateTimeOffset& d) {
  return d.UtcDateTime().Date();
}

// The shared builder of the countdown texts; each call returns a fresh copy.
std::string& StrBuilder() {
  static std::string b;
  return b;
}

}  // namespace

bool ExtensionTool::IsDateToday(const engine::DateTimeOffset& date, const engine::DateTimeOffset& now) {
  return UtcDate(date) == UtcDate(now);
}

bool ExtensionTool::IsDateBeforeToday(const engine::DateTimeOffset& date, const engine::DateTimeOffset& now) {
  return UtcDate(date) < UtcDate(now);
}

bool ExtensionTool::IsTheSameMonth(const engine::DateTimeOffset& date, const engine::DateTimeOffset& now) {
  auto a = date.UtcDateTime(), b = now.UtcDateTime();
  // The year is compared too, so January of one year does not match January of the next.
  return a.Year() == b.Year() && a.Month() == b.Month();
}

bool ExtensionTool::IsTheSameWeek(const engine::DateTimeOffset& date, const engine::DateTimeOffset& now) {
  // A default-constructed date matches no week, not even when now is default-constructed as well.
  if (date.EqualsExact(engine::DateTimeOffset())) return false;
  // Weeks start on Sunday, in each value's own offset.
  auto weekStart = [](const engine::DateTimeOffset& d) {
    // Stepping back by the weekday's number lands on Sunday: a Wednesday, number 3, goes back
    // three days. Date() then drops the time of day so that two moments of one week compare equal.
    engine::DateTime clock = d.dateTime();
    return clock.AddDays(-static_cast<int32_t>(clock.DayOfWeek())).Date();
  };
  return weekStart(date) == weekStart(now);
}

bool ExtensionTool::IsDateSmallerThanNow(const engine::DateTimeOffset& date) {
  // The bound is inclusive: a date equal to the current time counts as reached.
  return date <= Torvel::Timer::TimerSystem::UtcNow();
}

engine::TimeSpan ExtensionTool::RemainTime(const engine::DateTimeOffset& date) {
  // Negative once the date has passed; GetFormatTime turns such a span into an empty text.
  return date - Torvel::Timer::TimerSystem::UtcNow();
}

std::string ExtensionTool::GetFormatTime(const engine::TimeSpan& timeSpan, int32_t strTypeCount) {
  if (timeSpan.TotalSeconds() < 0) return "";
  std::string& b = StrBuilder();
  b.clear();
  // Counts the units written so far, and minutes and seconds are added only while it is at most 1.
  // A higher strTypeCount therefore shortens the text: 2h 5m gives "2h5m" from 0 but "2h" from 1.
  // Days and hours ignore the count.
  int32_t n = strTypeCount;
  if (timeSpan.Days() > 0) {
    b += std::to_string(timeSpan.Days()) + "d";
    ++n;
  }
  if (timeSpan.Hours() > 0) {
    b += std::to_string(timeSpan.Hours()) + "h";
    ++n;
  }
  if (n <= 1 && timeSpan.Minutes() > 0) {
    b += std::to_string(timeSpan.Minutes()) + "m";
    ++n;
  }
  // Seconds are also barred once there are days. From a count of 0, 5m 9s gives "5m9s", 2h 5m 9s
  // gives "2h5m", and one day plus 9 seconds gives just "1d". A zero span gives an empty text.
  if (n <= 1 && timeSpan.Days() <= 0 && timeSpan.Seconds() > 0) b += std::to_string(timeSpan.Seconds()) + "s";
  return b;
}

bool ExtensionTool::TryParseMergeRewardItem(const std::string& rewardStr, MergeRewardItem& rewardItem) {
  auto parts = Split(rewardStr, ',');
  int32_t num = 0;
  // Needs exactly two non-empty parts, as in "gems,5"; "gems", "gems," and "gems,5,1" all fail.
  // The output is overwritten on failure too, with a default item, so a caller's earlier value
  // does not survive.
  if (parts.size() == 2 && !parts[0].empty() && !parts[1].empty() && core::NumberText::TryParseInt32(parts[1], num)) {
    rewardItem = MergeRewardItem(parts[0], num, "");
    return true;
  }
  rewardItem = MergeRewardItem();
  return false;
}

std::string ExtensionTool::GetShowPrefabName(const MergeRewardItem& rewardItem) {
  if (rewardItem.name.empty()) return "";
  std::string lower = rewardItem.name;
  // The lambda takes unsigned char because std::tolower is undefined for negative char values
  // other than EOF.
  std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
  static const std::unordered_map<std::string, std::string> icons{
      {"gems", "Icon_Reward_Gems"},     {"coins", "Icon_Reward_Coins"}, {"exp", "Icon_Reward_Exp"},
      {"energy", "Icon_Reward_Energy"}, {"love", "Icon_Reward_Love"},   {"points", "Icon_Reward_Points"}};
  auto it = icons.find(lower);
  // A name outside the table comes back in its original case, not the lowered one used for the
  // lookup.
  return it == icons.end() ? rewardItem.name : it->second;
}

bool ExtensionTool::TryCompareAppVersion(const std::string& first, const std::string& second, int32_t& result) {
  result = 0;
  if (first.empty() || second.empty()) return false;
  auto a = Split(first, '.'), b = Split(second, '.');
  // Compares at most four parts, as numbers, so "1.10" is above "1.9" and a fifth part has no
  // effect. The first difference decides, and later parts are not even parsed.
  for (size_t i = 0; i < 4; ++i) {
    if (i >= a.size()) {
      if (i >= b.size()) continue;
      // With an equal start, the version that runs out first is the lower one: "1.2" against
      // "1.2.0" gives -1.
      result = -1;
      return true;
    }
    if (i >= b.size()) {
      result = 1;
      return true;
    }
    int32_t x = 0, y = 0;
    if (!core::NumberText::TryParseInt32(a[i], x) || !core::NumberText::TryParseInt32(b[i], y)) {
      // An unreadable part makes the comparison fail, so a result of 0 means equal only when the
      // method returns true.
      result = 0;
      return false;
    }
    if (x > y) {
      result = 1;
      return true;
    }
    if (x < y) {
      result = -1;
      return true;
    }
  }
  result = 0;
  return true;
}

std::string ExtensionTool::GenerateUniqueID() {
  static engine::SystemRandom rng;
  static const char* hex = "0123456789abcdef";
  // The id is the decimal millisecond time followed directly by 32 hex digits, without dashes.
  std::string id = std::to_string(Torvel::Timer::TimerSystem::UtcNow().ToUnixTimeMilliseconds());
  unsigned char bytes[16];
  for (auto& byte : bytes) byte = static_cast<unsigned char>(rng.Next(256));
  // Keeps the low four bits and forces the high ones to 4, so 0xAB becomes 0x4B; the next line
  // forces the top two bits of byte 8 to binary 10, so 0xFF becomes 0xBF.
  bytes[6] = static_cast<unsigned char>((bytes[6] & 0x0F) | 0x40);  // a version-4 GUID
  bytes[8] = static_cast<unsigned char>((bytes[8] & 0x3F) | 0x80);
  for (unsigned char byte : bytes) {
    id += hex[byte >> 4];
    id += hex[byte & 15];
  }
  return id;
}

bool ExtensionTool::IsNumeric(const std::string& str) {
  // "^[0-9]+$": the end may also sit before one final line feed.
  size_t end = str.size();
  // Just one line feed is dropped: "12\n" passes, "12\n\n" fails on the one that remains, and "\n"
  // alone fails as empty.
  if (end > 0 && str[end - 1] == '\n') --end;
  if (end == 0) return false;
  for (size_t k = 0; k < end; ++k)
    if (str[k] < '0' || str[k] > '9') return false;
  return true;
}

std::string ExtensionTool::GetVersionInfo() {
  std::string platform;
  switch (engine::Application::platform()) {
    case engine::RuntimePlatform::Android:
      platform = "Android";
      break;
    case engine::RuntimePlatform::IPhonePlayer:
      platform = "IPhonePlayer";
      break;
    default:
      platform = "LinuxPlayer";
      break;
  }
  auto& h = core::PlatformHooks::Get();
  // The hook may be unset; the text then ends after the "v".
  return platform + " v" + (h.getConfigValue ? h.getConfigValue(9) : std::string());
}

std::shared_ptr<engine::Sprite> ExtensionTool::Texture2DToSprite(const std::shared_ptr<engine::Texture2D>& texture) {
  if (!texture) return nullptr;
  auto sprite = engine::Sprite::Create(texture);
  sprite->rect = engine::Rect(0, 0, static_cast<float>(texture->width()), static_cast<float>(texture->height()));
  return sprite;
}

void ExtensionTool::ForceRebuildLayoutImmediate(engine::LayoutGroup* layoutGroup) {
  if (layoutGroup) engine::LayoutRebuilder::ForceRebuildLayoutImmediate(layoutGroup->rectTransform());
}

std::string ExtensionTool::BtnSpriteName(MergeUIBtnType btnType) {
  static const char* names[16] = {"Purple1", "Purple2", "Perple3", "Grey1", "Grey2", "Grey3", "Green1", "Green2",
                                  "Green3",  "Blue0",   "Blue1",   "Blue2", "Blue3", "Red1",  "Red2",   "Red3"};
  // The number indexes the table above, so the table must keep the order of MergeUIBtnType. A
  // value outside 0..15 falls back to "BtnGreen2".
  int32_t k = static_cast<int32_t>(btnType);
  return std::string("Btn") + (k >= 0 && k < 16 ? names[k] : "Green2");
}

namespace {
struct BtnAtlasState {
  std::shared_ptr<engine::assets::SpriteAtlas> atlas;
  bool registered = false;
};
BtnAtlasState& BtnAtlas() {
  static BtnAtlasState s;
  // The callback drops the atlas, so the next GetBtnSprite after a reset loads it again.
  core::EnsureReset(&s, s.registered, [] { BtnAtlas().atlas.reset(); });
  return s;
}
}  // namespace

std::shared_ptr<engine::Sprite> ExtensionTool::GetBtnSprite(MergeUIBtnType btnType) {
  auto& s = BtnAtlas();
  if (!s.atlas) {
    // Loaded once and kept: the handle's reference is never given back.
    auto h = engine::assets::Loader::LoadAssetAsync<engine::assets::SpriteAtlas>("ProfileBtnSprite");
    // Blocks until the load ends, so the first call can stall its caller. If no atlas results, the
    // pointer stays null and the next call tries again.
    h.WaitForCompletion();
    s.atlas = h.SharedResult();
  }
  if (!s.atlas) return nullptr;
  return s.atlas->GetSprite(BtnSpriteName(btnType));
}

engine::Color ExtensionTool::GetUIBtnLabelEffectColor(MergeUILabelType textType) {
  // Scales 0..255 channels to the engine's 0..1 range with full opacity: 125 becomes about 0.49.
  auto c = [](int r, int g, int b) { return engine::Color(r / 255.0f, g / 255.0f, b / 255.0f, 1); };
  switch (textType) {
    case MergeUILabelType::Purple1:
    case MergeUILabelType::Purple2:
    case MergeUILabelType::Purple3:
      return c(125, 8, 140);
    case MergeUILabelType::Grey1:
    case MergeUILabelType::Grey2:
    case MergeUILabelType::Grey3:
      return c(0, 0, 0);
    case MergeUILabelType::Blue0:
    case MergeUILabelType::Blue1:
    case MergeUILabelType::Blue2:
    case MergeUILabelType::Blue3:
      return c(8, 89, 140);
    case MergeUILabelType::Brown:
      return c(175, 70, 74);
    case MergeUILabelType::Cyan:
      return c(83, 101, 131);
    default:
      return c(10, 99, 5);  // green, red and anything else
  }
}
