/*
 * Turns the board layout tables into in-memory layouts at start. Init walks the fixed table list
 * through LoadAll, LoadLayout goes over the rows of one table, and LoadBaseData turns a row into a
 * grid cell and, where the row names a known item, an item record standing on it. Finished layouts
 * go into one shared dictionary under their table name. Init starts MergeLevelManager only after
 * that, so the layouts are in place by then. Item definitions must be findable before loading,
 * since a row whose name is not found adds no item.
 */
#include "board/model/MapDefinition.h"

#include <set>

#include "board/model/BoardServices.h"
#include "board/model/MergeItemData.h"
#include "board/model/MergeLevelManager.h"
#include "core/BoardText.h"
#include "core/Resettable.h"
#include "engine/Debug.h"

using Sorvex::Utils::JSONNode;

const std::vector<std::string>& MapDefinition::mapName() {
  // Built once, on the first call. The order does not follow the numbers: MergeSpurLine3Config
  // comes before MergeSpurLine2Config.
  static const std::vector<std::string> names = [] {
    std::vector<std::string> n{"MergeMapConfig"};
    for (int i = 1; i <= 5; ++i) n.push_back("MergeDungeon" + std::to_string(i) + "Config");
    n.push_back("MergeSpurLine1Config");
    for (int i = 1; i <= 4; ++i) n.push_back("MergeFestival" + std::to_string(i) + "Config");
    n.push_back("MergeSpurLine3Config");
    n.push_back("MergeSpurLine2Config");
    for (int i = 4; i <= 8; ++i) n.push_back("MergeSpurLine" + std::to_string(i) + "Config");
    for (int i = 1; i <= 7; ++i) n.push_back("MergeDailyEvent" + std::to_string(i) + "Config");
    return n;
  }();
  return names;
}

OrderedDict<std::shared_ptr<MapDefinition>>& MapDefinition::TotalDefinitionsDict() {
  static OrderedDict<std::shared_ptr<MapDefinition>> d;
  static bool registered = false;
  core::EnsureReset(&d, registered, [] { d.Clear(); });
  return d;
}

void MapDefinition::Init() {
  LoadAll([](const std::string& name) { return BoardServices::GetConfig(name); });
  MergeLevelManager::Instance().InitManager();
}

void MapDefinition::LoadAll(const std::function<JSONNode(const std::string&)>& tables) {
  // A table that yields no layout is skipped, so its name is absent from the dictionary rather
  // than mapped to null.
  for (auto& name : mapName())
    if (auto layout = LoadLayout(name, tables(name))) TotalDefinitionsDict().Set(name, layout);
}

std::shared_ptr<MapDefinition> MapDefinition::LoadLayout(const std::string& tableName, const JSONNode& table) {
  auto* rows = BoardText::SheetRows(table);
  if (!rows) return nullptr;
  auto layout = std::make_shared<MapDefinition>();
  for (auto& [key, row] : *rows) {
    int32_t id = 0;
    // Id only decides whether this counts as a data row; its value is not kept.
    if (!BoardText::TryIntIn(BoardText::CellIn(row, "Id"), id)) continue;
    LoadBaseData(*layout, tableName, row);
  }
  layout->LevelName = tableName;
  return layout;
}

void MapDefinition::LoadBaseData(MapDefinition& layout, const std::string&, const JSONNode& row) {
  // Every layout's every row is read at start: the cells are read in place.
  using BoardText::CellIn;
  using BoardText::TextIn;
  const auto* cellX = CellIn(row, "PositionX");
  const auto* cellY = CellIn(row, "PositionY");
  std::string scratch;
  if (TextIn(cellX, scratch).empty() || TextIn(cellY, scratch).empty()) return;
  int32_t x = 0, y = 0;
  Vector2Int pos;
  if (BoardText::TryIntIn(cellX, x) && BoardText::TryIntIn(cellY, y)) pos = Vector2Int(x, y);
  // Copied into a string of its own, because scratch is used again for the cells below.
  std::string prefab(TextIn(CellIn(row, "Prefab"), scratch));
  bool locked = TextIn(CellIn(row, "Lock"), scratch) == "x";
  bool inBox = TextIn(CellIn(row, "InBox"), scratch) == "x";
  // A repeated position keeps the first cell and takes the later row's item.
  if (!layout.gridDataDict.count(pos)) layout.gridDataDict[pos] = std::make_shared<MergeGridData>(pos);
  // A row with a position but no prefab makes an empty cell: the grid entry stays and no item is
  // added.
  if (prefab.empty()) return;
  auto def = MergeItemDefinition::Find(prefab);
  if (!def) {
    // Named once a name; a table that could not be read at all was named already.
    static std::set<std::string> named;
    static bool registered = false;
    core::EnsureReset(&named, registered, [] { named.clear(); });
    if (MergeItemDefinition::TableRead() && named.insert(prefab).second)
      engine::Debug::LogError("MergeObjectConfig表中没找到prefabName！" + prefab);
    return;
  }
  using C = MergeItemCategoryType;
  auto now = BoardServices::UtcNow();
  C cat = def->CategoryType;
  // MaxDate marks a countdown that is not running. A wake item is the exception and starts in its
  // countdown: with ChargeLoopCDSecond at 60 its charge finishes one minute after loading. Items
  // start with 0 uses left.
  auto item = std::make_shared<MergeItemData>(
      prefab, pos, def, false, locked, inBox, MergeItemData::MaxDate(), 0, def->TotalChargeCount,
      cat == C::wake ? now.AddSeconds(def->ChargeLoopCDSecond()) : MergeItemData::MaxDate(), 0,
      def->TotalChargeCount_Auto > 0 ? 1 : 0, MergeItemData::MaxDate(), false, MergeItemData::MinDate(), 0, 0, 0,
      cat == C::swallowC || cat == C::swallowZ || cat == C::swallowF, 0, MergeItemData::MinDate(), false,
      MergeItemData::MaxDate(), MergeItemData::MinDate(), MergeItemData::MinDate(), "", false);
  layout.itemDataDict[pos] = item;
}
