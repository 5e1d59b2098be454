/*
 * Holds the one shared BoardPanelHooks table, with a reset to default entries.
 */
#include "game/BoardPanelHooks.h"

#include "core/Resettable.h"

BoardPanelHooks& BoardPanelHooks::Get() {
  static BoardPanelHooks h;
  static bool registered = false;
  core::EnsureReset(&h, registered, [] { Get() = BoardPanelHooks{}; });
  return h;
}
