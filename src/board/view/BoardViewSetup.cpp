#include "board/view/BoardViewSetup.h"

#include "board/model/BoardServices.h"
#include "board/model/MergeItemDefinition.h"
#include "board/model/MergeLevelManager.h"
#include "board/view/MergeController.h"
#include "board/view/MergeItem.h"
#include "board/view/StoreItem.h"
#include "board/view/UIEffectPicture.h"
#include "board/view/UIPanel_MergeLeast.h"
#include "core/AssetSystem.h"
#include "core/StartupSteps.h"
#include "engine/GameObject.h"
#include "engine/render/Texture.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransformUtility.h"
#include "engine/ui/ScriptPlayer.h"
#include "game/BoardHooks.h"
#include "game/BoardPanelHooks.h"
#include "ui/UISystem.h"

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
  UIPanel_MergeLeast::Register();
}

void BoardViewSetup::Install() {
  RegisterScripts();
  // Idle item views for the main board are made while the loading screen still shows.
  core::StartupSteps::Get().routines["AssetSystem.PreloadMergeItems"] = [] {
    return AssetSystem::Instance()->PreloadMergeItems();
  };
  static BoardCells cells;
  engine::ScriptPlayer::SetTargets(&cells);

  auto& b = BoardServices::Get();
  b.currentController = []() -> MergeControllerLink* { return MergeController::Current(); };
  if (!b.showMergePanel)
    b.showMergePanel = [](std::function<void()> start, std::function<void()> end) {
      auto data = std::make_shared<UIPanelDataBase>("UIPanel_Merge", UIShowLayer::Normal);
      UISystem::Instance()->ShowUI(
          data, [start](Torvel::UI::UIBase*) { if (start) start(); }, [end](Torvel::UI::UIBase*) { if (end) end(); });
    };

  auto& bh = BoardHooks::Get();
  bh.commitByQuitGame = [] {
    if (MergeController* c = MergeController::Current()) c->CommitByQuitGame();
  };
  // The board panel fills these when it is built; until then the board view answers for it.
  auto& g = BoardPanelHooks::Get();
  if (!g.showMainBoard)
    g.showMainBoard = [] { MergeLevelManager::Instance().ShowMergePanelByDungeonType(MergeLevelType::mainLine); };
  if (!g.refreshSelectItemInfo) g.refreshSelectItemInfo = [] {
    if (MergeController* c = MergeController::Current()) c->RefreshSelectItemInfo();
  };
  if (!g.isMergePanelActive)
    g.isMergePanelActive = [] {
      UIPanelBase* panel = nullptr;
      return UISystem::Instance()->TryGetUIOnlyOpen("UIPanel_Merge", panel) && panel &&
             panel->gameObject()->activeInHierarchy();
    };
}
