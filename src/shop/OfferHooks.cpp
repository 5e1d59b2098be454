/*
 * Keeps the single OfferHooks object that every caller of Get shares.
 */
#include "shop/OfferHooks.h"

#include "core/Resettable.h"

OfferHooks& OfferHooks::Get() {
  static OfferHooks h;
  static bool registered = false;
  // The flag lives outside the object, so assigning a fresh OfferHooks does not clear it.
  core::EnsureReset(&h, registered, [] { Get() = OfferHooks{}; });
  return h;
}
