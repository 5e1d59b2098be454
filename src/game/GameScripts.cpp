#include "game/GameScripts.h"

#include "game/UIPanel_Loading.h"

void GameScripts::RegisterAll() {
  UIPanel_Loading::Register();
}
