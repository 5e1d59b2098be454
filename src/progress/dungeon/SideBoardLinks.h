#pragma once
#include <cstdint>
#include <functional>
#include <string>

#include "core/Slots.h"
#include "engine/DateTime.h"
#include "engine/Event.h"

// The side boards' doors to systems built above them: the festivals (their cells on the dungeon
// page), the main menu (its return page). Each owner fills its entries at start-up; an unset entry
// answers the neutral value beside it. The branch season ranks below and is called plainly.
struct SideBoardLinks {
  engine::Event<> refreshFestival;
#define KASTEL_SIDE_BOARD_LINKS(SLOT)                                                                                 \
  /* --- festivals --- */                                                                                             \
  SLOT(festivalIsOpen, bool(int32_t board), "events/festival", false)                                                 \
  SLOT(festivalIsActive, bool(int32_t board), "events/festival", false)                                               \
  SLOT(festivalClaimedAll, bool(int32_t board), "events/festival", false)                                             \
  SLOT(festivalEndTime, engine::DateTimeOffset(int32_t board), "events/festival", engine::DateTimeOffset::MinValue()) \
  /* --- main menu --- */                                                                                             \
  SLOT(setReturnPage, void(int32_t page), "progress/dungeon", void())
  KASTEL_SLOTS(SideBoardLinks, KASTEL_SIDE_BOARD_LINKS)

  static SideBoardLinks& Get();
};
