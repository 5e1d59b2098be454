#pragma once
#include <cstdint>
#include <functional>
#include <string>

#include "core/Slots.h"

namespace engine {
class Transform;
}

// What the game core asks of the timed events (battle pass, daily board, dungeon, branch). Events fill
// them at start-up; an unset entry does nothing or answers the neutral value noted beside it.
struct EventsHooks {
#define KASTEL_EVENTS_HOOKS(SLOT)                                            \
  /* Battle pass bought; unset: false. */                                    \
  SLOT(isBattlePassPaid, bool(), "shop/offers", false)                       \
  SLOT(branchSlider, engine::Transform*(), "progress/branch", nullptr)       \
  SLOT(branchSliderRefreshUI, void(bool animate), "progress/branch", void()) \
  SLOT(branchSliderDoAniIN, void(), "progress/branch", void())
  KASTEL_SLOTS(EventsHooks, KASTEL_EVENTS_HOOKS)

  static EventsHooks& Get();
};
