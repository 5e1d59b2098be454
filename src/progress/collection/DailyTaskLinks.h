#pragma once
#include <cstdint>
#include <functional>

#include "engine/DateTime.h"

// What the daily-task panel asks of the battle pass (built above the orders) and of the app shell.
// Their owners fill them at start-up; an unset entry answers the neutral value beside it.
struct DailyTaskLinks {
  // --- battle pass ---
  std::function<int32_t()> totalExp;    // unset: 0
  std::function<int32_t()> curExpLevel;  // unset: 0
  std::function<int32_t()> maxStage;     // unset: 0
  // The stage row: the score it needs and the total at its start; false when there is none.
  std::function<bool(int32_t stage, int32_t& indexExp, int32_t& allExp)> stageRow;
  std::function<void(int32_t score)> addExpByCompleteDailyTask;
  std::function<bool()> hasRewardCanClaim;                 // unset: false
  std::function<engine::DateTimeOffset()> seasonFinishDate;  // unset: now, so nothing is left

  // --- app shell ---
  std::function<void()> openEnergyPopup;
  std::function<void()> refreshDailyTaskRedPoint;

  static DailyTaskLinks& Get();
};
