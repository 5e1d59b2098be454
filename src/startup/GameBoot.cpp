#include "startup/GameBoot.h"

#include "board/model/BoardModelSetup.h"
#include "board/model/BoardServices.h"
#include "board/panels/BoardPanels.h"
#include "board/panels/UIPanel_TestMap.h"
#include "startup/BoardOrdersWiring.h"
#include "board/view/BoardViewSetup.h"
#include "core/CoreSetup.h"
#include "startup/BoardControllerAdapter.h"
#include "core/GameTerms.h"
#include "engine/GameObject.h"
#include "game/GameLoader.h"
#include "game/GameScripts.h"
#include "progress/ProgressSetup.h"
#include "shell/ShellSetup.h"
#include "tutorial/TutorialSetup.h"
#include "ui/UI_Manager.h"

void GameBoot::RegisterScripts() {
  GameScripts::RegisterAll();
  UIPanel_TestMap::Register();
  BoardViewSetup::RegisterScripts();
  BoardPanels::RegisterScripts();
  ProgressSetup::RegisterScripts();
  ShellSetup::RegisterScripts();
}

void GameBoot::InstallSubsystems() {
  CoreSetup::Install();
  TutorialSetup::Install();
  // The board model takes its places in the start-up load and reads the game core's services.
  BoardModelSetup::Install();
  BoardPanels::Install();
  BoardServices& b = BoardServices::Get();
  if (!b.localize) b.localize = [](const std::string& term) { return GameTerms::Get(term); };
  if (!b.invokeRefreshEvent)
    b.invokeRefreshEvent = [](const std::string& group, const std::string& param) {
      UI_Manager::InvokeRefreshEvent(param, group);
    };
  BoardViewSetup::Install();
  BoardControllerAdapter::Install();
  ProgressSetup::Install();
  BoardOrdersWiring::Install();
  ShellSetup::Install();
}

void GameBoot::Start() {
  RegisterScripts();
  InstallSubsystems();
  engine::GameObject::Create("GameLoader")->AddComponent<GameLoader>();
}
