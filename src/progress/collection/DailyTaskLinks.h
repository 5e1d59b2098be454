#pragma once
#include <cstdint>
#include <functional>

#include "core/Slots.h"
#include "engine/DateTime.h"

// What the daily-task panel asks of the battle pass (built above the orders) and of the app shell.
// Their owners fill them at start-up; an unset entry answers the neutral value beside it.
struct DailyTaskLinks {
#define KASTEL_DAILY_TASK_LINKS(SLOT)                                                               \
  /* --- battle pass --- */                                                                         \
  SLOT(totalExp, int32_t(), "shop/offers", 0)                                                       \
  SLOT(curExpLevel, int32_t(), "shop/offers", 0)                                                    \
  SLOT(maxStage, int32_t(), "shop/offers", 0)                                                       \
  /* The stage row: the score it needs and the total at its start; false when there is none. */     \
  SLOT(stageRow, bool(int32_t stage, int32_t & indexExp, int32_t & allExp), "shop/offers", false)   \
  SLOT(addExpByCompleteDailyTask, void(int32_t score), "shop/offers", void())                       \
  SLOT(hasRewardCanClaim, bool(), "shop/offers", false)                                             \
  /* unset: now, so nothing is left */                                                              \
  SLOT(seasonFinishDate, engine::DateTimeOffset(), "shop/offers", engine::DateTimeOffset::UtcNow()) \
  /* --- app shell --- */                                                                           \
  SLOT(openEnergyPopup, void(), "collection book", void())                                          \
  SLOT(refreshDailyTaskRedPoint, void(), "collection book", void())
  KASTEL_SLOTS(DailyTaskLinks, KASTEL_DAILY_TASK_LINKS)

  static DailyTaskLinks& Get();
};
