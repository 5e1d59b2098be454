#pragma once
#include <functional>

// What the UI framework reads from the game core (banner advert and safe-area adaption). The game
// manager fills them when it wakes; an unset entry reads as no game core: no banner, no offset, and
// the notch offset is not recorded.
struct UIHooks {
  std::function<bool()> isShowBannerAD;
  std::function<float()> bottomAdaptY;
  // Whether the game core is there to take the notch offset, and handing it over.
  std::function<bool(float notchAdaptY)> setNotchAdaptY;

  static UIHooks& Get();
  static bool IsShowBannerAD();
  static float BottomAdaptY();
};
