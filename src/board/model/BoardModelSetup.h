#pragma once

// Joins the board model to the game core: its table loaders take their places in the start-up load,
// its services read the game's clock, tables and hooks, and the game core's board doors
// (current map save, reward box, the board's load steps) reach the board. Run once at start-up,
// before the configuration load.
struct BoardModelSetup {
  static void Install();
};
