/*
 * Holds the single PassLinks; a reset empties its slots in place.
 */
#include "shop/offers/PassLinks.h"

#include "core/Resettable.h"

PassLinks& PassLinks::Get() {
  static PassLinks h;
  static bool registered = false;
  core::EnsureReset(&h, registered, [] { Get() = PassLinks{}; });
  return h;
}
