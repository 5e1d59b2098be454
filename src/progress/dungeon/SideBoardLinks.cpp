/*
 * Owns the single link table and registers a reset that empties the slots and drops the festival
 * refresh listeners.
 */
#include "progress/dungeon/SideBoardLinks.h"

#include "core/Resettable.h"

SideBoardLinks& SideBoardLinks::Get() {
  static SideBoardLinks h;
  static bool registered = false;
  // A slot added to the list needs its own line here, or its handler survives a reset.
  core::EnsureReset(&h, registered, [] {
    SideBoardLinks& l = Get();
    l.festivalIsOpen = {};
    l.festivalIsActive = {};
    l.festivalClaimedAll = {};
    l.festivalEndTime = {};
    l.refreshFestival.Clear();
    l.setReturnPage = {};
  });
  return h;
}
