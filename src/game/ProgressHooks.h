#pragma once
#include <cstdint>
#include <functional>
#include <string>

// What the game core asks of progress (orders, achievements). Progress fills them at start-up;
// an unset entry does nothing.
struct ProgressHooks {
  // Achievement counters by kind name ("costCoins", "getDiamonds", "levels", ...).
  std::function<void(const std::string& kind, int32_t value)> updateAchievement;
  std::function<void()> refreshTaskItem;

  static ProgressHooks& Get();
};
