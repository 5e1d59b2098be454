#pragma once
#include <functional>

#include "core/Slots.h"

// What the UI framework reads from the game core (banner advert and safe-area adaption). The game
// manager fills them when it wakes; an unset entry reads as no game core: no banner, no offset, and
// the notch offset is not recorded.
struct UIHooks {
#define KASTEL_UI_HOOKS(SLOT)                                                         \
  SLOT(isShowBannerAD, bool(), "game", false)                                         \
  SLOT(bottomAdaptY, float(), "game", 0)                                              \
  /* Whether the game core is there to take the notch offset, and handing it over. */ \
  SLOT(setNotchAdaptY, bool(float notchAdaptY), "game", false)
  KASTEL_SLOTS(UIHooks, KASTEL_UI_HOOKS)

  static UIHooks& Get();
  static bool IsShowBannerAD();
  static float BottomAdaptY();
};
