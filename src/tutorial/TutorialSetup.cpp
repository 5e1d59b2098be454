#include "tutorial/TutorialSetup.h"

#include "core/StartupSteps.h"
#include "tutorial/actions/GameActionManager.h"
#include "ui/UINeighbours.h"

void TutorialSetup::Install() {
  using TorvelCore::GameActionManager;
  core::StartupSteps::Get().steps["GameActionManager.InitWhenEngineStart"] = [] {
    GameActionManager::InitWhenEngineStart();
  };
  UIActionRegistry::getActionSequence = [](const std::string& description) -> std::shared_ptr<UIActionSequence> {
    auto& byDescription = GameActionManager::Instance()->m_GameActionFindByDescriptionDic;
    auto it = byDescription.find(description);
    if (it == byDescription.end() || !it->second->m_Action) return nullptr;
    // Holds the record, so a reload of the registry cannot pull it away mid-use.
    std::shared_ptr<TorvelCore::GameAction> action = it->second;
    auto out = std::make_shared<UIActionSequence>();
    out->stepCount = action->m_Action->getActionCount();
    out->run = [action](engine::GameObject* go) { return action->m_Action->Run(go, nullptr); };
    return out;
  };
  UIActionRegistry::getAllActionsDescription = [] {
    return GameActionManager::Instance()->GetAllActionsDescription();
  };
}
