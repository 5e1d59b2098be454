/*
 * Holds the shared festival slots and registers a reset that empties them.
 */
#include "progress/branch/FestivalLinks.h"

#include "core/Resettable.h"

FestivalLinks& FestivalLinks::Get() {
  static FestivalLinks h;
  static bool registered = false;
  core::EnsureReset(&h, registered, [] { Get() = FestivalLinks{}; });
  return h;
}
