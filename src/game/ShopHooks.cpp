/*
 * Holds the process-wide shop callbacks and swaps in unset ones on reset.
 */
#include "game/ShopHooks.h"

#include "core/Resettable.h"

ShopHooks& ShopHooks::Get() {
  static ShopHooks h;
  static bool registered = false;
  core::EnsureReset(&h, registered, [] { Get() = ShopHooks{}; });
  return h;
}
