#pragma once

// Starts the real game: links the game core into the board model's services and creates the
// start-up loader, which runs the whole loading sequence over the next frames.
class GameBoot {
 public:
  static void Start();
};
