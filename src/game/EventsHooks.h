#pragma once
#include <cstdint>
#include <functional>
#include <string>

namespace engine {
class Transform;
}

// What the game core asks of the timed events (battle pass, daily board, dungeon, branch). Events fill
// them at start-up; an unset entry does nothing or answers the neutral value noted beside it.
struct EventsHooks {
  // Battle pass bought; unset: false.
  std::function<bool()> isBattlePassPaid;
  std::function<void()> battlePassBought;
  std::function<void(int32_t num)> addDailyLoveScore;
  std::function<void(int32_t levelType, int32_t num)> addDungeonScore;
  std::function<void(int32_t num)> addBranchPoint;
  std::function<bool()> isBranchTaskPanelActive;
  std::function<engine::Transform*()> branchSlider;
  std::function<void(bool animate)> branchSliderRefreshUI;
  std::function<void()> branchSliderDoAniIN;
  std::function<void()> branchSliderDoAniOut;

  static EventsHooks& Get();
};
