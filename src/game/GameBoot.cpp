/*
 * Points the board model's service callbacks at the game core, then creates the GameLoader object
 * whose coroutine does the loading. Each callback looks up its target when it is called, not when
 * it is installed.
 */
#include "game/GameBoot.h"

#include "board/model/BoardServices.h"
#include "engine/GameObject.h"
#include "game/GameConfig.h"
#include "game/GameHooks.h"
#include "game/GameLoader.h"
#include "game/GameManager.h"
#include "game/GameTerms.h"
#include "game/TimeManager.h"
#include "game/UIPanel_Loading.h"
#include "ui/UI_Manager.h"

void GameBoot::Start() {
  UIPanel_Loading::Register();
  // The board reads its tables, clock and texts through the game core.
  BoardServices& b = BoardServices::Get();
  b.getConfig = [](const std::string& name) { return GameConfig::GetConfig(name); };
  b.utcNow = [] { return TimeManager::UtcNow(); };
  b.localize = [](const std::string& term) { return GameTerms::Get(term); };
  b.invokeRefreshEvent = [](const std::string& group, const std::string& param) {
    // The arguments change places: the board passes the group first, the UI manager takes it
    // second.
    UI_Manager::InvokeRefreshEvent(param, group);
  };
  b.tryNewDiscoveryItem = [](const std::string& name) {
    if (GameManager::Exists()) GameManager::Instance()->TryNewDiscoveryItem(name);
  };
  // An answer installed earlier is kept. This one reads the hook at each call, so it may be filled
  // later.
  if (!b.isBattlePassPaid) b.isBattlePassPaid = [] {
    auto& f = GameHooks::Get().isBattlePassPaid;
    return f && f();
  };
  engine::GameObject::Create("GameLoader")->AddComponent<GameLoader>();
}
