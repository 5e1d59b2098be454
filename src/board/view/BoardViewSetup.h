#pragma once

// The board view's start-up wiring: its steps take their places in the game core's load.
struct BoardViewSetup {
  static void Install();
};
