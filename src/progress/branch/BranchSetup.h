#pragma once

// Joins the branch quest to the game core: its three tables take their places in the start-up load,
// its season check joins the data load, the game core's point, bar and panel doors and the board
// panel's branch doors reach it, and its panels are registered with the prefab loader.
struct BranchSetup {
  static void Install();
  static void RegisterScripts();
};
