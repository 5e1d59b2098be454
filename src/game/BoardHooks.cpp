/*
 * Holds the one shared BoardHooks table, whose reset empties every slot.
 */
#include "game/BoardHooks.h"

#include "core/Resettable.h"

BoardHooks& BoardHooks::Get() {
  static BoardHooks h;
  static bool registered = false;
  core::EnsureReset(&h, registered, [] { Get() = BoardHooks{}; });
  return h;
}
