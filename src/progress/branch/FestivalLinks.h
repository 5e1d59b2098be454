#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "engine/DateTime.h"

class BranchRewardDefinition;

// What the branch panels ask of the festival system, which runs the festival boards on the branch
// tables and is built above this folder. The festival owner fills the slots at start-up; unset, a
// festival is closed, has no tasks, no score and nothing claimed.
struct FestivalLinks {
  std::function<bool(int32_t board)> isFestivalOpen;                   // unset: false
  std::function<bool(int32_t board)> isActive;                         // unset: false
  std::function<engine::DateTimeOffset(int32_t board)> festivalEndTime; // unset: minimum date
  std::function<std::vector<std::string>(int32_t board)> curTaskList;  // unset: none
  std::function<void(int32_t board, const std::string& taskId)> completeTaskById;
  std::function<int32_t(int32_t board)> curScore;                      // unset: 0
  std::function<int32_t(int32_t board)> canClaimRewardCount;           // unset: 0
  std::function<bool(int32_t board, int32_t goal, bool gemTrack)> isRewardClaimed;  // unset: false
  // Records a free- or gem-track claim; true when this call recorded it.
  std::function<bool(int32_t board, int32_t goal, bool gemTrack)> claimReward;
  // The festival's milestone ladder; unset or null: none.
  std::function<const std::vector<BranchRewardDefinition>*(int32_t board)> rewardsList;
  // Unlocks and selects the festival's background skin.
  std::function<void(int32_t board)> setFestivalSkin;
  // The festival system's change event.
  std::function<void()> refreshFestival;

  static FestivalLinks& Get();
  static bool Open(int32_t board) { return Get().isFestivalOpen && Get().isFestivalOpen(board); }
  static bool OpenAndActive(int32_t board) { return Open(board) && Get().isActive && Get().isActive(board); }
  static int32_t Score(int32_t board) { return Get().curScore ? Get().curScore(board) : 0; }
  static const std::vector<BranchRewardDefinition>* Ladder(int32_t board) {
    return Get().rewardsList ? Get().rewardsList(board) : nullptr;
  }
};
