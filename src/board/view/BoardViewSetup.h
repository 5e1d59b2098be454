#pragma once

// The board view's start-up wiring: its script classes, its steps in the game core's load, and the
// doors the layers below keep for it (the board model's controller link, the game core's board
// hooks, the script player's board cells).
struct BoardViewSetup {
  static void Install();
  static void RegisterScripts();
};
