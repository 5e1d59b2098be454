#pragma once
#include <cstdint>
#include <functional>
#include <map>
#include <string>

#include "core/GridPos.h"
#include "engine/Component.h"
#include "engine/GameObject.h"
#include "engine/Object.h"

namespace engine {
class Image;
class Text;
class Button;
}  // namespace engine

// One cell of the debug map editor.
struct MapEditGridData {
  Vector2Int gridID;
  bool active = false;
  std::string prefabName;
  bool locked = false;
  bool inBox = false;
};

class MapEditGrid;

// Data holder of the debug map editor; no player flow opens it.
class MapEditSystem {
 public:
  static MapEditSystem& Instance();

  Vector2Int CurrentMapGridCount{7, 7};
  Vector2Int EditGridRowColumn;
  std::map<Vector2Int, MapEditGridData> EditGridDataDict;
  std::map<Vector2Int, engine::Ref<MapEditGrid>> EditGridDict;
  std::string fileFullPath;

  static std::string configPath();
  std::string MapKey() const;
};

// The cell view of the debug map editor.
class MapEditGrid : public engine::MonoBehaviour {
 public:
  engine::Ref<engine::Transform> itemRoot;
  engine::Ref<engine::Text> txt_grid;
  engine::Ref<engine::GameObject> lockIcon;
  engine::Ref<engine::GameObject> InBox;
  MapEditGridData gridData;
  std::string lastPrefabName;
  engine::Ref<engine::GameObject> prefab;
  std::function<void()> setGridDataCB;

  // Registers the class with the prefab loader (once per process).
  static void Register();

  void Awake() override;
  void OnClickGrid();
  void RefreshPrefab(const MapEditGridData& data, std::function<void()> setGridData);
};
