/*
 * Declares the static helpers together with the two enums that select button sprites and label
 * effect colours. Callers need no instance. The engine's texture, sprite and layout types are only
 * declared ahead, since the signatures use them through pointers and shared pointers; code that
 * uses their members must include the engine headers itself.
 */
#pragma once
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>

#include "core/DataExtensions.h"
#include "core/MergeRewardItem.h"
#include "engine/DateTime.h"
#include "engine/Math.h"

namespace engine {
class Texture2D;
class Sprite;
class LayoutGroup;
}  // namespace engine

// The values index the name table in BtnSpriteName, so adding or renumbering one means changing
// that table and its bound of 16 as well.
enum class MergeUIBtnType : int32_t {
  Purple1 = 0,
  Purple2 = 1,
  Purple3 = 2,
  Grey1 = 3,
  Grey2 = 4,
  Grey3 = 5,
  Green1 = 6,
  Green2 = 7,
  Green3 = 8,
  Blue0 = 9,
  Blue1 = 10,
  Blue2 = 11,
  Blue3 = 12,
  Red1 = 13,
  Red2 = 14,
  Red3 = 15,
};

// Values 0 to 15 match MergeUIBtnType by name and number; Brown and Cyan exist for labels only.
enum class MergeUILabelType : int32_t {
  Purple1 = 0,
  Purple2 = 1,
  Purple3 = 2,
  Grey1 = 3,
  Grey2 = 4,
  Grey3 = 5,
  Green1 = 6,
  Green2 = 7,
  Green3 = 8,
  Blue0 = 9,
  Blue1 = 10,
  Blue2 = 11,
  Blue3 = 12,
  Red1 = 13,
  Red2 = 14,
  Red3 = 15,
  Brown = 16,
  Cyan = 17,
};

// Small game functions shared by many systems: date tests, countdown texts, reward texts, version
// comparison, ids and a few engine conveniences.
class ExtensionTool {
 public:
  static bool IsDateToday(const engine::DateTimeOffset& date, const engine::DateTimeOffset& now);
  static bool IsDateBeforeToday(const engine::DateTimeOffset& date, const engine::DateTimeOffset& now);
  static bool IsTheSameMonth(const engine::DateTimeOffset& date, const engine::DateTimeOffset& now);
  static bool IsTheSameWeek(const engine::DateTimeOffset& date, const engine::DateTimeOffset& now);
  // Takes no "now", unlike the four tests above: it and RemainTime read the clock themselves, so
  // two calls in a row may see different times.
  static bool IsDateSmallerThanNow(const engine::DateTimeOffset& date);
  static engine::TimeSpan RemainTime(const engine::DateTimeOffset& date);

  static std::string GetFormatTime(const engine::TimeSpan& timeSpan, int32_t strTypeCount = 0);
  static bool TryParseMergeRewardItem(const std::string& rewardStr, MergeRewardItem& rewardItem);
  static std::string GetShowPrefabName(const MergeRewardItem& rewardItem);
  // The result is -1, 0 or 1 for first below, equal to or above second.
  static bool TryCompareAppVersion(const std::string& first, const std::string& second, int32_t& result);
  static std::string GenerateUniqueID();
  static bool IsNumeric(const std::string& str);
  template <class Map>
  static std::string GetString(const Map* dict, const std::string& key) {
    return DataExtensions::GetString(dict, key, "");
  }
  static std::string GetVersionInfo();

  static std::shared_ptr<engine::Sprite> Texture2DToSprite(const std::shared_ptr<engine::Texture2D>& texture);
  static void ForceRebuildLayoutImmediate(engine::LayoutGroup* layoutGroup);
  static std::shared_ptr<engine::Sprite> GetBtnSprite(MergeUIBtnType btnType);
  static engine::Color GetUIBtnLabelEffectColor(MergeUILabelType textType);
  // The sprite name GetBtnSprite looks up.
  static std::string BtnSpriteName(MergeUIBtnType btnType);
};
