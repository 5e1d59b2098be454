#pragma once
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/CustomJSONObject.h"
#include "core/GridPos.h"
#include "core/OrderedDict.h"
#include "engine/GameObject.h"
#include "engine/Object.h"

class MergeItemData;

// One board cell; its view link is set when the board view is built.
class MergeGridData {
 public:
  explicit MergeGridData(Vector2Int pos) : GridPos(pos) {}
  engine::Ref<engine::GameObject> GridGO;
  Vector2Int GridPos;
};

using GridDict = std::map<Vector2Int, std::shared_ptr<MergeGridData>>;
using ItemDict = std::map<Vector2Int, std::shared_ptr<MergeItemData>>;

// One board layout: its cells and the items standing on them when the board is new.
class MapDefinition {
 public:
  // The layout tables that are loaded, in load order.
  static const std::vector<std::string>& mapName();
  static OrderedDict<std::shared_ptr<MapDefinition>>& TotalDefinitionsDict();

  std::string LevelName;
  GridDict gridDataDict;
  ItemDict itemDataDict;

  bool IsMainLevel() const { return LevelName == "MergeMapConfig"; }

  // Every layout, then the board registry.
  static void Init();
  // Every layout through a table source (name -> parsed table), without the registry.
  static void LoadAll(const std::function<Sorvex::Utils::JSONNode(const std::string&)>& tables);
  // One layout from its table; null when the table is missing or malformed.
  static std::shared_ptr<MapDefinition> LoadLayout(const std::string& tableName, const Sorvex::Utils::JSONNode& table);
  static void LoadBaseData(MapDefinition& layout, const std::string& tableName, const Sorvex::Utils::JSONNode& row);
};
