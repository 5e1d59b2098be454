#pragma once

// Registers the board view's script classes and fills the doors the layers below keep for it:
// the view pools' item view, the board model's controller link, the game core's board hooks and the
// script player's board cells.
class BoardViewSetup {
 public:
  static void Install();
  static void RegisterScripts();
};
