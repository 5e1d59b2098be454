#pragma once
#include <functional>
#include <string>

#include "core/Slots.h"

// One loading-screen promotion of another app, as the promotion service reads it from the SDK.
struct LoadingPromotionInfo {
  int32_t width = 0;
  int32_t height = 0;
  std::string icon_path;
  std::string package_name;
  float anchor_x = 0;
  float anchor_y = 0.6f;
  float pivot_x = 0;
  float pivot_y = 0.5f;
  // Case-sensitive on purpose: ".GIF" is shown as a still picture.
  bool IsGif() const { return icon_path.size() >= 4 && icon_path.compare(icon_path.size() - 4, 4, ".gif") == 0; }
};

// What the loading screen asks of cross-promotion. Promo fills them at start-up; unset: no promotion.
struct PromoHooks {
#define KASTEL_PROMO_HOOKS(SLOT)                                                                           \
  /* Loading-screen promotion: reads it afresh from the SDK; false (and `info` untouched) when there is */ \
  /* none or it can't be read. Unset: no promotion. */                                                     \
  SLOT(loadingPromotion, bool(LoadingPromotionInfo & info), "promo", false)                                \
  /* A tap on the promotion: reports it and opens the promoted app's store page. */                        \
  SLOT(loadingPromotionGetApp, void(const std::string& packageName), "promo", void())
  KASTEL_SLOTS(PromoHooks, KASTEL_PROMO_HOOKS)

  static PromoHooks& Get();
};
