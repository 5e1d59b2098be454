#pragma once
#include <cstdint>
#include <functional>
#include <string>

// What the game core asks of the board (model and view). Board owns the answers and fills them at
// start-up; an unset entry does nothing or answers the neutral value noted beside it.
struct BoardHooks {
  // Board: save of the current map (all four keys); unset or false: no board registry or no map.
  std::function<bool()> saveCurrentMap;
  std::function<void()> commitByQuitGame;
  // Queues an item reward in the reward box of a board kind.
  std::function<void(int32_t levelType, const std::string& name, int32_t num, const std::string& source)> addRewardItem;
  // Saved main board text (the board's "LevelData_" key of the main map); unset: empty.
  std::function<std::string()> savedMainBoard;
  std::function<int32_t()> currentLevelType;
  // The name is an item kind of the board's catalogue (its rewards go to the reward box); unset: false.
  std::function<bool(const std::string& name)> isBoardItem;
  // The daily board of that kind is open now; unset: false.
  std::function<bool(int32_t levelType)> isDailyActive;
  // Collection book: an item's discovery state (NONE 0, Undiscovered 1, Unlock 2, Discovered 3;
  // -1 for a name the catalogue does not know) and recording it as Unlock.
  std::function<int32_t(const std::string& itemName)> discoveryState;
  std::function<void(const std::string& itemName)> recordDiscovery;

  static BoardHooks& Get();
};
