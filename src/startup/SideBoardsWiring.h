#pragma once

// Joins the dungeon page to the main menu, which sits above it: the page the menu returns to after a
// side board.
struct SideBoardsWiring {
  static void Install();
};
