#pragma once
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "core/CustomJSONObject.h"
#include "core/MergeRewardItem.h"

// Shared reading of the two chest tables: "ID", then the table's own column, then "Reward1".."Reward6".
namespace ChestTable {
// Valid pairs of "Reward1".."Reward6" in column order.
std::vector<MergeRewardItem> ReadRewards(const Sorvex::Utils::JSONNode& row);
// The row id; nothing when "ID" is missing, empty or not a number.
std::optional<int32_t> ReadId(const Sorvex::Utils::JSONNode& row);
}  // namespace ChestTable

// One level chest: opens once level `Chapter` has been completed.
class MergeChapterRewardDefinition {
 public:
  static constexpr const char* dataResourceFileName = "ChapterReward";
  static std::map<int32_t, MergeChapterRewardDefinition>& chapterRewards();
  static std::vector<int32_t>& chapterIDList();

  int32_t Id = 0;
  int32_t Chapter = 0;
  std::vector<MergeRewardItem> rewardItemList;
  std::optional<std::vector<int32_t>> idList;

  static void LoadDefinition();
  static void LoadDefinition(const Sorvex::Utils::JSONNode& table);
  // False when the row was dropped.
  bool LoadBaseData(const Sorvex::Utils::JSONNode& row);
  // The row of an id, or null.
  static const MergeChapterRewardDefinition* Find(int32_t id);
};

// One star chest: costs and requires `StarCount` yellow stars.
class MergeStarRewardDefinition {
 public:
  static constexpr const char* dataResourceFileName = "StarReward";
  static std::map<int32_t, MergeStarRewardDefinition>& starRewards();

  int32_t Id = 0;
  int32_t StarCount = 0;
  std::vector<MergeRewardItem> rewardItemList;

  static void LoadDefinition();
  static void LoadDefinition(const Sorvex::Utils::JSONNode& table);
  bool LoadBaseData(const Sorvex::Utils::JSONNode& row);
  static const MergeStarRewardDefinition* Find(int32_t id);
};
