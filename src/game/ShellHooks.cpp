/*
 * Holds the process-wide shell callbacks, with each entry unset after reset.
 */
#include "game/ShellHooks.h"

#include "core/Resettable.h"

ShellHooks& ShellHooks::Get() {
  static ShellHooks h;
  static bool registered = false;
  core::EnsureReset(&h, registered, [] { Get() = ShellHooks{}; });
  return h;
}
