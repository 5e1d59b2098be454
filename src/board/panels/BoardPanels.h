#pragma once

// The board panels' start-up: script classes for the prefab loader, and the game core's slots that
// read the open board panel.
class BoardPanels {
 public:
  static void RegisterScripts();
  static void Install();
};
