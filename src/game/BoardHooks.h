#pragma once
#include <cstdint>
#include <functional>
#include <string>

#include "core/Slots.h"

// What the game core asks of the board (model and view). Board owns the answers and fills them at
// start-up; an unset entry does nothing or answers the neutral value noted beside it.
struct BoardHooks {
#define KASTEL_BOARD_HOOKS(SLOT)                                                                                \
  /* Board: save of the current map (all four keys); unset or false: no board registry or no map. */            \
  SLOT(saveCurrentMap, bool(), "board", false)                                                                  \
  SLOT(commitByQuitGame, void(), "board/play", void())                                                          \
  /* Queues an item reward in the reward box of a board kind. */                                                \
  SLOT(addRewardItem, void(int32_t levelType, const std::string& name, int32_t num, const std::string& source), \
       "board", void())                                                                                         \
  /* Saved main board text (the board's "LevelData_" key of the main map); unset: empty. */                     \
  SLOT(savedMainBoard, std::string(), "board", {})                                                              \
  SLOT(currentLevelType, int32_t(), "board", 0)                                                                 \
  /* The name is an item kind of the board's catalogue (its rewards go to the reward box); unset: false. */     \
  SLOT(isBoardItem, bool(const std::string& name), "board", false)                                              \
  /* The daily board of that kind is open now; unset: false. */                                                 \
  SLOT(isDailyActive, bool(int32_t levelType), "board", false)                                                  \
  /* Collection book: an item's discovery state (NONE 0, Undiscovered 1, Unlock 2, Discovered 3; */             \
  /* -1 for a name the catalogue does not know) and recording it as Unlock. */                                  \
  SLOT(discoveryState, int32_t(const std::string& itemName), "collection book", 1)                              \
  SLOT(recordDiscovery, void(const std::string& itemName), "collection book", void())
  KASTEL_SLOTS(BoardHooks, KASTEL_BOARD_HOOKS)

  static BoardHooks& Get();
};
