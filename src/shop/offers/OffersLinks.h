#pragma once
#include "core/Slots.h"
#include "engine/DateTime.h"

// What the gift popups ask of folders above the shop: the top banner rebuilds its slots (its starter
// slot follows gift 1001), and the remote gift window's end that the pushed gift counts down to.
struct OffersLinks {
#define KASTEL_OFFERS_LINKS(SLOT)                      \
  SLOT(refreshTopBanner, void(), "shell/menu", void()) \
  SLOT(remoteGiftEndTime, engine::DateTimeOffset(), "promo", engine::DateTimeOffset::MinValue())
  KASTEL_SLOTS(OffersLinks, KASTEL_OFFERS_LINKS)

  static OffersLinks& Get();
};
