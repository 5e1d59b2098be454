#pragma once

// Puts the app shell in its places: registers its layouts' script classes, the gift pack table's
// loader, and fills the game core's and the board's doors to the main menu, the top bar and the
// rewards popup. Safe to call more than once.
class ShellSetup {
 public:
  static void RegisterScripts();
  static void Install();
};
