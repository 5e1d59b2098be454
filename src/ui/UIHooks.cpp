/*
 * Holds the one shared hook table, whose reset swaps in a fresh UIHooks so that hooks set earlier
 * no longer answer.
 */
#include "ui/UIHooks.h"

#include "core/Resettable.h"

UIHooks& UIHooks::Get() {
  static UIHooks h;
  static bool registered = false;
  core::EnsureReset(&h, registered, [] { Get() = UIHooks{}; });
  return h;
}

bool UIHooks::IsShowBannerAD() {
  auto& f = Get().isShowBannerAD;
  return f && f();
}

float UIHooks::BottomAdaptY() {
  auto& f = Get().bottomAdaptY;
  return f ? f() : 0;
}
