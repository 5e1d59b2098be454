#pragma once

// Joins the daily event and the dungeon page to the main menu: the play page's daily entry, the
// daily popup, the consolation check and the page the menu returns to after a side board.
struct SideBoardsWiring {
  static void Install();
};
