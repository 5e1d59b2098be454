/*
 * Holds the single link table and registers a reset that replaces it with a fresh one.
 */
#include "progress/collection/DailyTaskLinks.h"

#include "core/Resettable.h"

DailyTaskLinks& DailyTaskLinks::Get() {
  static DailyTaskLinks links;
  static bool registered = false;
  core::EnsureReset(&links, registered, [] { links = DailyTaskLinks{}; });
  return links;
}
