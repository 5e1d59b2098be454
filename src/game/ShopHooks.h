#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "core/MergeRewardItem.h"
#include "core/Slots.h"

// What the game core asks of the shop (internal shop, saving pots, gift packs). The shop fills them
// at start-up; an unset entry does nothing or answers the neutral value noted beside it.
struct ShopHooks {
#define KASTEL_SHOP_HOOKS(SLOT)                                                           \
  /* Saving pot of a currency kind ("Coins", "Gems", "Energy"). */                        \
  SLOT(addSavingPot, void(const std::string& kind, int32_t value), "shop/offers", void()) \
  SLOT(locateShopCoinsOrGems, void(int32_t topResourceType), "shop/page", void())         \
  SLOT(openInternalShop, void(int32_t topResourceType), "shop/page", void())              \
  SLOT(refreshShopAction, void(), "shop/stock", void())                                   \
  /* Billing starts once the last batch of tables is read. */                             \
  SLOT(initBilling, void(), "shop/billing", void())                                       \
  /* Energy advertisement can still be shown today; unset: false. */                      \
  SLOT(canShowEnergyAd, bool(), "shop/ads", false)
  KASTEL_SLOTS(ShopHooks, KASTEL_SHOP_HOOKS)

  static ShopHooks& Get();
};
