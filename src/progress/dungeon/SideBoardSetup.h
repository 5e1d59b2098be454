#pragma once

// Joins the daily event and the dungeons to the game: their table loaders and load steps, the love
// score of granted rewards, the board panel's goals, the level-completion checks, and their panels.
// Run once at start-up, before the configuration load.
struct SideBoardSetup {
  static void Install();
  static void RegisterScripts();
};
