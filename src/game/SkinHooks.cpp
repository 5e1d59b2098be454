/*
 * Holds the process-wide skin callbacks, which a reset makes unset again.
 */
#include "game/SkinHooks.h"

#include "core/Resettable.h"

SkinHooks& SkinHooks::Get() {
  static SkinHooks h;
  static bool registered = false;
  core::EnsureReset(&h, registered, [] { Get() = SkinHooks{}; });
  return h;
}
