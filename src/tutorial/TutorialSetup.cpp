/*
 * Connects the tutorial runner and the action registry to the rest of the program by filling
 * tables of callbacks that start-up, the board, the panels and the UI framework own. Install
 * stores lambdas and runs none of them, so the managers are first asked for when a slot or a named
 * step is called. RegisterScripts is separate and only registers script classes.
 */
#include "tutorial/TutorialSetup.h"

#include "board/panels/BoardPanelLinks.h"
#include "board/view/BoardViewServices.h"
#include "core/StartupSteps.h"
#include "game/TutorialHooks.h"
#include "tutorial/UIPanel_Tutorial_Merge.h"
#include "tutorial/UI_TutorManager.h"
#include "tutorial/actions/GameActionManager.h"
#include "ui/UINeighbours.h"
#include "ui/UISystem.h"

void TutorialSetup::RegisterScripts() {
  TorvelCore::UI_TutorLayer::RegisterScripts();
  UIPanel_Tutorial_Merge::RegisterScripts();
}

void TutorialSetup::Install() {
  using TorvelCore::GameActionManager;
  using TorvelCore::UI_TutorManager;
  core::StartupSteps::Get().steps["GameActionManager.InitWhenEngineStart"] = [] {
    GameActionManager::InitWhenEngineStart();
  };
  // Looks an action up by its description and wraps it for the panel framework. An unknown
  // description, or a record without an action, gives null.
  UIActionRegistry::getActionSequence = [](const std::string& description) -> std::shared_ptr<UIActionSequence> {
    auto& byDescription = GameActionManager::Instance()->m_GameActionFindByDescriptionDic;
    auto it = byDescription.find(description);
    if (it == byDescription.end() || !it->second->m_Action) return nullptr;
    // Holds the record, so a reload of the registry cannot pull it away mid-use.
    std::shared_ptr<TorvelCore::GameAction> action = it->second;
    // stepCount is taken at the lookup, while run executes the action later, on whichever object
    // the caller passes.
    auto out = std::make_shared<UIActionSequence>();
    out->stepCount = action->m_Action->getActionCount();
    out->run = [action](engine::GameObject* go) { return action->m_Action->Run(go, nullptr); };
    return out;
  };
  UIActionRegistry::getAllActionsDescription = [] { return GameActionManager::Instance()->GetAllActionsDescription(); };

  // The runner: made by the loader near the end of start-up, asked by name from the cloud restore.
  auto& steps = core::StartupSteps::Get().steps;
  // The returned pointer is dropped: this step exists for the call itself.
  steps["UI_TutorManager.Instance"] = [] { UI_TutorManager::Instance(); };
  steps["UI_TutorManager.CloseTutor"] = [] { UI_TutorManager::Instance()->CloseTutor(); };

  auto& hooks = TutorialHooks::Get();
  hooks.isTutoring = [] { return UI_TutorManager::Instance()->IsTutoring(); };
  hooks.runTutorWithName = [](const std::string& name) { return UI_TutorManager::Instance()->RunTutorWithName(name); };
  UINeighbours::isTutoring = [] { return UI_TutorManager::Instance()->IsTutoring(); };
  UINeighbours::setMenuInputActive = [](bool on) { UI_TutorManager::Instance()->IsMenuInputActive = on; };
  auto& board = BoardViewServices::Get();
  board.tutorClickPos = [] { return UI_TutorManager::Instance()->curMergeClickPos; };
  board.tutorDragStartPos = [] { return UI_TutorManager::Instance()->curMergeDragStartPos; };
  board.tutorDragEndPos = [] { return UI_TutorManager::Instance()->curMergeDragEndPos; };
  board.goNextTutor = [] { UI_TutorManager::Instance()->GoNextTutor(); };
  board.forceEndTutor = [] { UI_TutorManager::Instance()->ForceEndTutor(); };
  board.isTutorialClickStoreItem = [] { return UI_TutorManager::Instance()->IsTutorialClickStoreItem; };
  auto& panels = BoardPanelLinks::Get();
  // The number is cast without a range check, so the popup decides what it means: 2 shows the
  // store page, 0 shows none, and other values fall to the merge page.
  panels.openTutorialPopup = [](int32_t type) {
    UISystem::Instance()->ShowUI(std::make_shared<UIPanelData_Tutorial>(static_cast<TutorialType>(type)));
  };
  panels.currentTutorialName = []() -> std::string {
    // With no tutorial running the pointer is null and the name comes back empty. The name is
    // returned by value, so the caller keeps no pointer into the tutorial data.
    TorvelCore::UI_TutorAtomData* t = UI_TutorManager::Instance()->GetCurrentRunningTutorData();
    return t ? t->Name : std::string();
  };
}
