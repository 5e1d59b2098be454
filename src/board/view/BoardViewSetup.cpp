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
#include "engine/GameObject.h"
#include "engine/render/Texture.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransformUtility.h"
#include "engine/ui/ScriptPlayer.h"
#include "game/GameHooks.h"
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
  AssetSystem::addMergeItemView = [](engine::GameObject* root) -> MergeItemBase* {
    return root->AddComponent<MergeItem>();
  };
  // Items without an art asset of their own are drawn from their picture key (the item's name).
  AssetSystem::itemArtFallback = [](const std::string& name, engine::Transform* parent) -> engine::GameObject* {
    if (!MergeItemDefinition::Find(name)) return nullptr;
    engine::GameObject* go = engine::GameObject::CreateChild(parent, name, true);
    auto* img = go->AddComponent<engine::Image>();
    img->sprite = engine::Sprites::Load(name);
    go->rectTransform()->sizeDelta = engine::Vector2{136, 136};
    return go;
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

  auto& g = GameHooks::Get();
  if (!g.showMainBoard)
    g.showMainBoard = [] { MergeLevelManager::Instance().ShowMergePanelByDungeonType(MergeLevelType::mainLine); };
  g.commitByQuitGame = [] {
    if (MergeController* c = MergeController::Current()) c->CommitByQuitGame();
  };
  g.refreshSelectItemInfo = [] {
    if (MergeController* c = MergeController::Current()) c->RefreshSelectItemInfo();
  };
  if (!g.isMergePanelActive)
    g.isMergePanelActive = [] {
      UIPanelBase* panel = nullptr;
      return UISystem::Instance()->TryGetUIOnlyOpen("UIPanel_Merge", panel) && panel &&
             panel->gameObject()->activeInHierarchy();
    };
}
