#pragma once
#include <cstdint>
#include <functional>
#include <string>

#include "core/Slots.h"
#include "engine/DateTime.h"
#include "engine/Event.h"

// The side boards' doors to systems built beside or above them: the branch season and festivals
// (their cells on the dungeon page), the main menu (its return page). Each owner fills its entries
// at start-up; an unset entry answers the neutral value beside it.
struct SideBoardLinks {
  // Raised by the branch season when it changes (the page rebuilds its branch cell).
  engine::Event<> refreshBranchEvent;
  engine::Event<> refreshFestival;
#define KASTEL_SIDE_BOARD_LINKS(SLOT)                                        \
  /* --- branch season (current season's board, 0 when none) --- */          \
  /* unset: 0, no branch cell */                                             \
  SLOT(branchBoard, int32_t(), "progress/branch", 0)                         \
  SLOT(branchIsOpen, bool(), "progress/branch", false)                       \
  SLOT(branchIsActive, bool(), "progress/branch", false)                     \
  SLOT(branchClaimedAllTask, bool(), "progress/branch", true)               \
  SLOT(branchUnlockLevel, int32_t(), "progress/branch", 10)                   \
  SLOT(branchEndTime, engine::DateTimeOffset(), "progress/branch", engine::DateTimeOffset::MinValue())       \
  SLOT(branchEnterGame, void(), "progress/branch", void())                   \
  /* --- festivals --- */                                                    \
  SLOT(festivalIsOpen, bool(int32_t board), "events/festival", false)                 \
  SLOT(festivalIsActive, bool(int32_t board), "events/festival", false)               \
  SLOT(festivalClaimedAll, bool(int32_t board), "events/festival", false)             \
  SLOT(festivalEndTime, engine::DateTimeOffset(int32_t board), "events/festival", engine::DateTimeOffset::MinValue()) \
  /* --- main menu --- */                                                    \
  SLOT(setReturnPage, void(int32_t page), "progress/dungeon", void())
  KASTEL_SLOTS(SideBoardLinks, KASTEL_SIDE_BOARD_LINKS)

  static SideBoardLinks& Get();
};
