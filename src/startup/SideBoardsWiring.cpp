/*
 * Stores the page a side board asks for in the main menu, or ignores it when no menu exists.
 */
#include "startup/SideBoardsWiring.h"

#include "progress/dungeon/SideBoardLinks.h"
#include "shell/UI_MainMenu.h"

void SideBoardsWiring::Install() {
  SideBoardLinks::Get().setReturnPage = [](int32_t page) {
    if (UI_MainMenu* m = UI_MainMenu::Instance()) m->pageToIndex = page;
  };
}
