/*
 * Holds the process-wide promotion callbacks, replaced by unset ones on reset.
 */
#include "game/PromoHooks.h"

#include "core/Resettable.h"

PromoHooks& PromoHooks::Get() {
  static PromoHooks h;
  static bool registered = false;
  core::EnsureReset(&h, registered, [] { Get() = PromoHooks{}; });
  return h;
}
