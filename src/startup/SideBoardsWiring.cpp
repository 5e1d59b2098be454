#include "startup/SideBoardsWiring.h"

#include "progress/daily/DailyActiveSystem.h"
#include "progress/daily/UI_Panel_Daily.h"
#include "progress/dungeon/SideBoardLinks.h"
#include "shell/ShellNeighbours.h"
#include "shell/UI_MainMenu.h"
#include "ui/UISystem.h"

void SideBoardsWiring::Install() {
  auto& n = ShellNeighbours::Get();
  n.dailyNoComplete = [] { return DailyActiveSystem::Instance()->GetNoComplete(); };
  n.dailyType = [] { return static_cast<int32_t>(DailyActiveSystem::Instance()->Daily_Type); };
  n.dailyLastRewardCount = [] { return DailyActiveSystem::Instance()->LastRewardList.size(); };
  n.openDailyPanel = [](int32_t mode) {
    if (mode < 0 || mode > 2) return;
    UISystem::Instance()->ShowUI(std::make_shared<UIPanelData_Daily>(static_cast<DailyOpenType>(mode)));
  };
  SideBoardLinks::Get().setReturnPage = [](int32_t page) {
    if (UI_MainMenu* m = UI_MainMenu::Instance()) m->pageToIndex = page;
  };
}
