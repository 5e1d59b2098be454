/*
 * Holds the gift popups' shared slots; a reset replaces them in place.
 */
#include "shop/offers/OffersLinks.h"

#include "core/Resettable.h"

OffersLinks& OffersLinks::Get() {
  static OffersLinks h;
  static bool registered = false;
  core::EnsureReset(&h, registered, [] { Get() = OffersLinks{}; });
  return h;
}
