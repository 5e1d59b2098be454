#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "core/Slots.h"
#include "engine/DateTime.h"

class BranchRewardDefinition;

// What the branch panels ask of the festival system, which runs the festival boards on the branch
// tables and is built above this folder. The festival owner fills the slots at start-up; unset, a
// festival is closed, has no tasks, no score and nothing claimed.
struct FestivalLinks {
#define KASTEL_FESTIVAL_LINKS(SLOT)                                                                                   \
  SLOT(isFestivalOpen, bool(int32_t board), "events/festival", false)                                                 \
  SLOT(isActive, bool(int32_t board), "events/festival", false)                                                       \
  SLOT(festivalEndTime, engine::DateTimeOffset(int32_t board), "events/festival", engine::DateTimeOffset::MinValue()) \
  SLOT(curTaskList, std::vector<std::string>(int32_t board), "events/festival", {})                                   \
  SLOT(completeTaskById, void(int32_t board, const std::string& taskId), "events/festival", void())                   \
  SLOT(curScore, int32_t(int32_t board), "events/festival", 0)                                                        \
  SLOT(canClaimRewardCount, int32_t(int32_t board), "events/festival", 0)                                             \
  SLOT(isRewardClaimed, bool(int32_t board, int32_t goal, bool gemTrack), "events/festival", false)                   \
  /* Records a free- or gem-track claim; true when this call recorded it. */                                          \
  SLOT(claimReward, bool(int32_t board, int32_t goal, bool gemTrack), "events/festival", false)                       \
  /* The festival's milestone ladder; unset or null: none. */                                                         \
  SLOT(rewardsList, const std::vector<BranchRewardDefinition>*(int32_t board), "events/festival", {})                 \
  /* Grants the festival's background skin (through the skin store). */                                               \
  SLOT(setFestivalSkin, void(int32_t board), "events/festival", void())                                               \
  /* The festival system's change event. */                                                                           \
  SLOT(refreshFestival, void(), "events/festival", void())
  KASTEL_SLOTS(FestivalLinks, KASTEL_FESTIVAL_LINKS)

  static FestivalLinks& Get();
  static bool Open(int32_t board) { return Get().isFestivalOpen && Get().isFestivalOpen(board); }
  static bool OpenAndActive(int32_t board) { return Open(board) && Get().isActive && Get().isActive(board); }
  static int32_t Score(int32_t board) { return Get().curScore ? Get().curScore(board) : 0; }
  static const std::vector<BranchRewardDefinition>* Ladder(int32_t board) {
    return Get().rewardsList ? Get().rewardsList(board) : nullptr;
  }
};
