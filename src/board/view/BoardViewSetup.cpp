/*
 * Connects the board view to the layers that call it without knowing it: script registration, the
 * preload step, the script player's cell lookup and the hooks for the current controller, item
 * views and quitting. Install only stores callbacks and a target object; the controller is looked
 * up when one of them runs, so a board may open, close or change afterwards.
 */
#include "board/view/BoardViewSetup.h"

#include "board/model/BoardServices.h"
#include "board/model/MergeItemDefinition.h"
#include "board/model/MergeLevelManager.h"
#include "board/view/BoardItemPools.h"
#include "board/view/MergeController.h"
#include "board/view/MergeItem.h"
#include "board/view/StoreItem.h"
#include "board/view/UIEffectPicture.h"
#include "core/AssetSystem.h"
#include "core/StartupSteps.h"
#include "engine/GameObject.h"
#include "engine/render/Texture.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransformUtility.h"
#include "engine/ui/ScriptPlayer.h"
#include "game/BoardHooks.h"

namespace {
// `tapcell`/`dragcell` of a script: the centre of a floor of the open board, on screen.
class BoardCells : public engine::ScriptTargets {
 public:
  bool CellPoint(int32_t column, int32_t row, engine::Vector2& screen, std::string& error) override {
    MergeController* c = MergeController::Current();
    if (!c || !c->gameObject()->activeInHierarchy() || !MergeController::Map()) {
      error = "no board is open";
      return false;
    }
    // A hidden floor counts as no cell, so a script cannot aim at a place the player does not see.
    engine::GameObject* floor = c->FloorOf(Vector2Int{column, row});
    if (!floor || !floor->activeInHierarchy()) {
      error = "the open board has no cell " + std::to_string(column) + " " + std::to_string(row);
      return false;
    }
    auto* canvas = floor->GetComponentInParent<engine::Canvas>();
    const engine::Camera* cam = canvas && canvas->rootCanvas() ? canvas->rootCanvas()->eventCamera() : nullptr;
    screen = engine::RectTransformUtility::WorldToScreenPoint(cam, floor->transform()->position());
    return true;
  }
};
}  // namespace

void BoardViewSetup::RegisterScripts() {
  MergeController::Register();
  UIEffectPicture::Register();
  StoreItem::Register();
}

// The catalogue check comes before spawning because the pool would also build a view for an art
// asset that is no item. The view belongs to the pool's kind, and UnspawnMergeItem enables it
// again on return.
engine::GameObject* BoardViewSetup::BuildItemView(const std::string& itemName, engine::Transform* parent) {
  if (itemName.empty() || !MergeItemDefinition::Find(itemName)) return nullptr;
  MergeItem* view = BoardItemPools::Instance().SpawnMergeItem(itemName, parent);
  if (!view) return nullptr;
  // Shown for looking at only: a disabled view neither ticks nor takes taps, so the tap reaches
  // whatever holds it.
  view->set_enabled(false);
  view->gameObject()->SetActive(true);
  return view->gameObject();
}

void BoardViewSetup::Install() {
  // Idle item views for the main board are made while the loading screen still shows.
  core::StartupSteps::Get().routines["AssetSystem.PreloadMergeItems"] = [] {
    return BoardItemPools::Instance().PreloadMergeItems();
  };
  // The script player is given a pointer, so the object is static and outlives this call.
  static BoardCells cells;
  engine::ScriptPlayer::SetTargets(&cells);

  BoardServices::Get().currentController = []() -> MergeControllerLink* { return MergeController::Current(); };
  BoardServices::Get().buildItemView = [](const std::string& itemName, engine::Transform* parent) {
    return BoardViewSetup::BuildItemView(itemName, parent);
  };
  BoardHooks::Get().commitByQuitGame = [] {
    // With no board open there is nothing to commit and the hook does nothing.
    if (MergeController* c = MergeController::Current()) c->CommitByQuitGame();
  };
}
