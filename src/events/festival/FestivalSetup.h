#pragma once

// Joins the festivals and the combination gift to the game: the milestone table takes its place in
// the configuration load, both start-up steps are registered, the board, side-board, progress and
// shell doors reach the festival system, and the festival panels are registered with the prefab
// loader.
struct FestivalSetup {
  static void Install();
  static void RegisterScripts();
};
