/*
 * Holds the process-wide progress callbacks and returns them to unset on reset.
 */
#include "game/ProgressHooks.h"

#include "core/Resettable.h"

ProgressHooks& ProgressHooks::Get() {
  static ProgressHooks h;
  static bool registered = false;
  core::EnsureReset(&h, registered, [] { Get() = ProgressHooks{}; });
  return h;
}
