/*
 * Holds the one process-wide slot table, emptied again by the singleton reset.
 */
#include "promo/PromoLinks.h"

#include "core/Resettable.h"

PromoLinks& PromoLinks::Get() {
  static PromoLinks l;
  static bool registered = false;
  core::EnsureReset(&l, registered, [] { Get() = PromoLinks{}; });
  return l;
}
