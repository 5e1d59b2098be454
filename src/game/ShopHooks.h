#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "core/MergeRewardItem.h"

// What the game core asks of the shop (internal shop, saving pots, gift packs). The shop fills them
// at start-up; an unset entry does nothing or answers the neutral value noted beside it.
struct ShopHooks {
  // Saving pot of a currency kind ("Coins", "Gems", "Energy").
  std::function<void(const std::string& kind, int32_t value)> addSavingPot;
  std::function<void(int32_t topResourceType)> locateShopCoinsOrGems;
  std::function<void(int32_t topResourceType)> openInternalShop;
  std::function<void()> refreshShopAction;
  // Gift pack 1006 (month card): its currency then item rewards; false when the pack is absent.
  std::function<bool(std::vector<MergeRewardItem>& rewards)> monthlyCardPack;
  std::function<void()> refreshMonthlyCardButtons;
  std::function<void(int32_t num)> cycleGift2Claim;
  std::function<void(int32_t num)> cycleGift3Claim;
  // Energy advertisement can still be shown today; unset: false.
  std::function<bool()> canShowEnergyAd;

  static ShopHooks& Get();
};
