/*
 * Registers the panels' script classes and fills the slots through which the game core and the
 * item views reach the board panel. The panel is looked up when a slot is called and its pointer
 * is not kept, so slots can be filled before the panel exists and stay usable after it closes.
 * Slots that return a transform answer null when there is no active panel, and callers have to
 * allow for that.
 */
#include "board/panels/BoardPanels.h"

#include "board/model/BoardServices.h"
#include "board/model/MergeLevelManager.h"
#include "board/panels/BoardPanelLinks.h"
#include "board/panels/ItemTipPanels.h"
#include "board/panels/ShowItemInfo.h"
#include "board/panels/UIPanel_FixSell.h"
#include "board/panels/UIPanel_Merge.h"
#include "board/panels/UIPanel_Store.h"
#include "board/view/BoardViewServices.h"
#include "engine/GameObject.h"
#include "engine/Transform.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Selectable.h"
#include "game/BoardPanelHooks.h"
#include "game/ProgressHooks.h"
#include "game/ShellHooks.h"
#include "ui/UISystem.h"

namespace {
// The board panel when it is open (found by name), else null.
UIPanel_Merge* OpenMergePanel() {
  UIPanel_Merge* p = nullptr;
  return UISystem::Instance()->TryGetUI("UIPanel_Merge", p) ? p : nullptr;
}
UIPanel_Merge* ActiveMergePanel() {
  // Stricter than OpenMergePanel: a panel that UISystem still knows but whose object is inactive
  // in the hierarchy counts as absent.
  UIPanel_Merge* p = OpenMergePanel();
  return p && p->gameObject()->activeInHierarchy() ? p : nullptr;
}
}  // namespace

void BoardPanels::RegisterScripts() {
  UIPanel_Merge::Register();
  ShowItemInfo::Register();
  UIPanel_FixSell::Register();
  UIPanel_Store::Register();
  UIPanel_ItemTipBase::Register();
}

void BoardPanels::Install() {
  BoardPanelHooks& h = BoardPanelHooks::Get();
  h.isMergePanelActive = [] { return ActiveMergePanel() != nullptr; };
  h.mergePanelObjectActive = [] { return ActiveMergePanel() != nullptr; };
  // Asks only whether the panel can be found, so this can be true while the two slots above are
  // false, namely when the panel is inactive.
  h.mergePanelHasComponent = [] { return OpenMergePanel() != nullptr; };
  h.mergePanelNeedleCounter = []() -> engine::Transform* {
    UIPanel_Merge* p = ActiveMergePanel();
    return p && p->t_LeftNeedleNum ? p->t_LeftNeedleNum->transform() : nullptr;
  };
  h.mergePanelLoveCounter = []() -> engine::Transform* {
    UIPanel_Merge* p = ActiveMergePanel();
    return p ? p->DungeonLoveTrans() : nullptr;
  };
  h.mergePanelBranchCounter = []() -> engine::Transform* {
    UIPanel_Merge* p = ActiveMergePanel();
    return p ? p->BranchPointTrans() : nullptr;
  };
  h.mergePanelSpawnButton = []() -> engine::Transform* {
    UIPanel_Merge* p = ActiveMergePanel();
    return p && p->btn_spawn ? p->btn_spawn->transform() : nullptr;
  };
  h.showMainBoard = [] { MergeLevelManager::Instance().ShowMergePanelByDungeonType(MergeLevelType::mainLine); };
  // The callbacks are captured by value because the panel may finish showing after this function
  // has returned. Either one may be empty.
  BoardServices::Get().showMergePanel = [](std::function<void()> start, std::function<void()> end) {
    auto data = std::make_shared<UIPanelDataBase>("UIPanel_Merge", UIShowLayer::Normal);
    UISystem::Instance()->ShowUI(
        data,
        [start](Torvel::UI::UIBase*) {
          if (start) start();
        },
        [end](Torvel::UI::UIBase*) {
          if (end) end();
        });
  };
  h.refreshSelectItemInfo = [] {
    if (UIPanel_Merge* p = ActiveMergePanel()) p->RefreshSelectItemInfo();
  };
  // Both are the board panel's own operations, reached by reward granting and its flights.
  if (auto& f = ProgressHooks::Get().refreshTaskItem; !f)
    f = [] {
      if (UIPanel_Merge* p = ActiveMergePanel()) p->RefreshTaskItem();
    };
  // Like the refreshTaskItem slot above, this is filled only when empty, so a handler set earlier
  // is kept. The other slots here are overwritten on every Install.
  if (auto& f = ShellHooks::Get().refreshTopAction; !f) f = [] { UIPanel_Merge::refreshTopAction().Invoke(); };
  // The item views' order marks ask what the panels' order links know.
  auto& view = BoardViewServices::Get();
  // The link is read at the time of the question, so the order system may fill it after Install
  // has run. Until then no item is marked.
  view.isOrderItem = [](const std::string& name) {
    auto& f = BoardPanelLinks::Get().isOrderItem;
    return f && f(name);
  };
  view.isDailyTaskItem = [](const std::string& name) {
    auto& f = BoardPanelLinks::Get().isDailyTaskItem;
    return f && f(name);
  };
}
