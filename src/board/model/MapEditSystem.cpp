/*
 * Keeps the state of the debug map editor and draws its cells. MapEditSystem is a lazily made
 * singleton with the edited grid and file path, while MapEditGrid is the view of one cell.
 * RefreshPrefab gives a cell its data and click callback together, and a later click runs that
 * callback.
 */
#include "board/model/MapEditSystem.h"

#include <filesystem>
#include <memory>
#include <mutex>

#include "board/model/BoardServices.h"
#include "core/Resettable.h"
#include "engine/Transform.h"
#include "engine/prefab/Prefab.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Selectable.h"

MapEditSystem& MapEditSystem::Instance() {
  static std::unique_ptr<MapEditSystem> inst;
  static bool registered = false;
  core::EnsureReset(&inst, registered, [] { inst.reset(); });
  // Made again on the next call after a reset, so a reference must not be held across one.
  if (!inst) inst = std::make_unique<MapEditSystem>();
  return *inst;
}

std::string MapEditSystem::configPath() {
  return (std::filesystem::path("Assets") / "TestConfigs" / "DebugMap").string();
}

std::string MapEditSystem::MapKey() const {
  // The file name without folder and extension: "DebugMap/Level1.json" gives "Level1".
  return std::filesystem::path(fileFullPath).stem().string();
}

void MapEditGrid::Register() {
  static std::once_flag once;
  std::call_once(once, [] {
    engine::ScriptRegistry::Register<MapEditGrid>("MapEditGrid")
        .Bind("itemRoot", &MapEditGrid::itemRoot)
        .Bind("txt_grid", &MapEditGrid::txt_grid)
        .Bind("lockIcon", &MapEditGrid::lockIcon)
        .Bind("InBox", &MapEditGrid::InBox);
  });
}

void MapEditGrid::Awake() {
  if (auto* b = gameObject()->GetComponent<engine::Button>()) b->onClick.AddListener([this] { OnClickGrid(); });
}

void MapEditGrid::OnClickGrid() {
  // A click before the first RefreshPrefab finds no callback and does nothing.
  if (setGridDataCB) setGridDataCB();
}

void MapEditGrid::RefreshPrefab(const MapEditGridData& data, std::function<void()> setGridData) {
  gridData = data;
  setGridDataCB = std::move(setGridData);
  // The first match wins: inactive is black, then in box, then locked. A cell that is both boxed
  // and locked gets 0.4, yet shows both icons below.
  float grey = !data.active ? 0.0f : data.inBox ? 0.4f : data.locked ? 0.7f : 1.0f;
  if (auto* img = gameObject()->GetComponent<engine::Image>()) img->color = engine::Color(grey, grey, grey, 1);
  if (auto* l = lockIcon.get()) l->SetActive(data.locked);
  if (auto* b = InBox.get()) b->SetActive(data.inBox);
  if (auto* t = txt_grid.get())
    t->text = "(" + std::to_string(data.gridID.x) + "," + std::to_string(data.gridID.y) + ")";
  if (!data.prefabName.empty()) {
    // The last name is never recorded, so a named cell always rebuilds its item view.
    if (data.prefabName != lastPrefabName && prefab) {
      engine::Object::DestroyImmediate(prefab.get());
      prefab.reset();
    }
    if (!prefab) {
      // An item name gets the view the board draws for that item; any other name is an asset.
      engine::GameObject* view = BoardServices::Get().buildItemView(data.prefabName, itemRoot.get());
      if (!view) view = BoardServices::InstantiateAsset(data.prefabName, itemRoot.get());
      prefab = view;
    }
  } else if (prefab) {
    // A cell that has lost its name drops its view, so no old item stays on screen.
    engine::Object::DestroyImmediate(prefab.get());
    prefab.reset();
  }
}
