#pragma once
#include <cstdint>
#include <functional>
#include <string>

#include "core/Slots.h"

// What the game core asks of progress (orders, achievements). Progress fills them at start-up;
// an unset entry does nothing.
struct ProgressHooks {
#define KASTEL_PROGRESS_HOOKS(SLOT)                                                         \
  /* Achievement counters by kind name ("costCoins", "getDiamonds", "levels", ...). */      \
  SLOT(updateAchievement, void(const std::string& kind, int32_t value), "progress", void()) \
  SLOT(refreshTaskItem, void(), "board/panels", void())
  KASTEL_SLOTS(ProgressHooks, KASTEL_PROGRESS_HOOKS)

  static ProgressHooks& Get();
};
