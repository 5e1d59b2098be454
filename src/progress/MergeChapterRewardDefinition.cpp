/*
 * Loads the level chest and star chest tables and keeps their rows in one map per table, keyed by
 * id. A load goes from LoadDefinition through LoadTable to LoadBaseData, which reads the cells
 * with the ChestTable helpers and then stores a copy of itself through AddRow. Loading adds to
 * what the maps already hold, so an id that is present is logged and skipped.
 */
#include "progress/MergeChapterRewardDefinition.h"

#include "core/BoardText.h"
#include "core/Resettable.h"
#include "engine/Debug.h"
#include "game/GameConfig.h"

using Sorvex::Utils::JSONNode;

namespace ChestTable {

// Empty cells leave no gap in the result: with only Reward1 and Reward3 filled, Reward3 lands at
// index 1. A cell that can't be read costs only itself, not the row.
std::vector<MergeRewardItem> ReadRewards(const JSONNode& row) {
  std::vector<MergeRewardItem> out;
  for (int i = 1; i <= 6; ++i) {
    const std::string column = "Reward" + std::to_string(i);
    std::string cell = GameConfig::Cell(row, column);
    MergeRewardItem r;
    std::string why;
    if (cell.empty()) continue;
    if (MergeRewardItem::ReadTableCell(cell, r, why))
      out.emplace_back(r.name, r.num);
    else
      engine::Debug::LogError("[ChestTable] chest " + BoardText::Printable(GameConfig::Cell(row, "ID")) + ": " +
                              column + " \"" + BoardText::Printable(cell) + "\" " + why + "; left out");
  }
  return out;
}

std::optional<int32_t> ReadId(const JSONNode& row) {
  int32_t id = 0;
  if (!BoardText::TryInt(GameConfig::Cell(row, "ID"), id)) return std::nullopt;
  return id;
}

}  // namespace ChestTable

namespace {
template <class Row>
void LoadTable(const JSONNode& table, std::map<int32_t, Row>& into) {
  Sorvex::Utils::JSONDict* rows = GameConfig::Rows(table);
  if (!rows) return;
  for (auto& [key, row] : *rows) {
    (void)key;
    // A new object for each row, so no field carries over from the row before. The result of
    // LoadBaseData is not looked at, so a dropped row doesn't stop the rest.
    Row r;
    r.LoadBaseData(row);
  }
  (void)into;
}

template <class Row>
bool AddRow(std::map<int32_t, Row>& into, const Row& r, const char* table) {
  // Checked before the write, because assigning through operator[] would replace the first row
  // with the later one.
  if (into.count(r.Id)) {
    engine::Debug::LogError(std::string("[") + table + "] duplicate row id skipped: " + std::to_string(r.Id));
    return false;
  }
  into[r.Id] = r;
  return true;
}
}  // namespace

std::map<int32_t, MergeChapterRewardDefinition>& MergeChapterRewardDefinition::chapterRewards() {
  static std::map<int32_t, MergeChapterRewardDefinition> d;
  static bool registered = false;
  core::EnsureReset(&d, registered, [] { d.clear(); });
  return d;
}

std::vector<int32_t>& MergeChapterRewardDefinition::chapterIDList() {
  static std::vector<int32_t> d;
  static bool registered = false;
  core::EnsureReset(&d, registered, [] { d.clear(); });
  return d;
}

void MergeChapterRewardDefinition::LoadDefinition() {
  LoadDefinition(GameConfig::GetConfig(dataResourceFileName));
}
void MergeChapterRewardDefinition::LoadDefinition(const JSONNode& table) {
  LoadTable(table, chapterRewards());
}

bool MergeChapterRewardDefinition::LoadBaseData(const JSONNode& row) {
  auto id = ChestTable::ReadId(row);
  if (!id) return false;
  Id = *id;
  int32_t ch = 0;
  std::string cell = GameConfig::Cell(row, "ChapterID");
  auto parts = BoardText::Split(cell, '_');
  // A cell like "7_2" gives Chapter 7; a first part that is not a number gives 0, and the row is
  // still kept.
  Chapter = !parts.empty() && BoardText::TryInt(parts[0], ch) ? ch : 0;
  rewardItemList = ChestTable::ReadRewards(row);
  // Stores a copy, so the fields above must be set first.
  return AddRow(chapterRewards(), *this, dataResourceFileName);
}

// The pointer leads into the map: adding rows leaves it valid, clearing the map on reset does not.
const MergeChapterRewardDefinition* MergeChapterRewardDefinition::Find(int32_t id) {
  auto it = chapterRewards().find(id);
  return it == chapterRewards().end() ? nullptr : &it->second;
}

std::map<int32_t, MergeStarRewardDefinition>& MergeStarRewardDefinition::starRewards() {
  static std::map<int32_t, MergeStarRewardDefinition> d;
  static bool registered = false;
  core::EnsureReset(&d, registered, [] { d.clear(); });
  return d;
}

void MergeStarRewardDefinition::LoadDefinition() {
  LoadDefinition(GameConfig::GetConfig(dataResourceFileName));
}
void MergeStarRewardDefinition::LoadDefinition(const JSONNode& table) {
  LoadTable(table, starRewards());
}

bool MergeStarRewardDefinition::LoadBaseData(const JSONNode& row) {
  auto id = ChestTable::ReadId(row);
  if (!id) return false;
  Id = *id;
  int32_t n = 0;
  // An unreadable count becomes 0 and doesn't drop the row; only a bad or repeated id does.
  StarCount = BoardText::TryInt(GameConfig::Cell(row, "StarNum"), n) ? n : 0;
  rewardItemList = ChestTable::ReadRewards(row);
  return AddRow(starRewards(), *this, dataResourceFileName);
}

const MergeStarRewardDefinition* MergeStarRewardDefinition::Find(int32_t id) {
  auto it = starRewards().find(id);
  return it == starRewards().end() ? nullptr : &it->second;
}
