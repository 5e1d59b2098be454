#pragma once
#include <cstdint>
#include <functional>
#include <string>

#include "engine/DateTime.h"
#include "engine/Event.h"

// The side boards' doors to systems built beside or above them: the branch season and festivals
// (their cells on the dungeon page), the main menu (its return page). Each owner fills its entries
// at start-up; an unset entry answers the neutral value beside it.
struct SideBoardLinks {
  // --- branch season (current season's board, 0 when none) ---
  std::function<int32_t()> branchBoard;                   // unset: 0, no branch cell
  std::function<bool()> branchIsOpen;                     // unset: false
  std::function<bool()> branchIsActive;                   // unset: false
  std::function<bool()> branchClaimedAllTask;             // unset: true
  std::function<int32_t()> branchUnlockLevel;             // unset: 10
  std::function<engine::DateTimeOffset()> branchEndTime;  // unset: minimum date
  std::function<void()> branchEnterGame;
  // Raised by the branch season when it changes (the page rebuilds its branch cell).
  engine::Event<> refreshBranchEvent;
  // --- festivals ---
  std::function<bool(int32_t board)> festivalIsOpen;       // unset: false
  std::function<bool(int32_t board)> festivalIsActive;     // unset: false
  std::function<bool(int32_t board)> festivalClaimedAll;   // unset: false
  std::function<engine::DateTimeOffset(int32_t board)> festivalEndTime;
  engine::Event<> refreshFestival;
  // --- main menu ---
  std::function<void(int32_t page)> setReturnPage;

  static SideBoardLinks& Get();
};
