#pragma once
#include <cstdint>
#include <optional>
#include <vector>

#include "board/model/MergeLevelManager.h"
#include "core/MergeRewardItem.h"
#include "game/CurrencyID.h"
#include "shop/ShopPackData.h"
#include "shop/ShopPackDefinition.h"

// What buying one shop pack would do, worked out without touching the wallet, the stock or the
// store. `ShopSystem::BuyShopItem` applies it in one place, so the spend, the stock bookkeeping and
// the grant land in the same frame and therefore in the same store commit.
struct ShopPurchase {
  using ShopTag = ShopPackDefinition::ShopTag;
  enum class Refusal : int32_t { None, SoldOut, NotEnoughCurrency, BadPrice };

  Refusal refusal = Refusal::None;
  ShopTag tag = ShopTag::daily;
  // The currency paid and its amount; nothing is paid for free and advert packs or a price of 0.
  CurrencyID payCurrency = CurrencyID::NONE;
  int32_t pay = 0;
  std::vector<MergeRewardItem> grant;
  // The board kind the grant goes to.
  MergeLevelType board = MergeLevelType::mainLine;
  // The pack's bought count afterwards; a personal bag leaves its list instead.
  int32_t buyCountAfter = 0;
  bool leavesList = false;

  bool ok() const { return refusal == Refusal::None; }

  // `wallet` is what the player holds of the pack's currency (none when the wallet does not know it);
  // `currentBoard` is the board in play (none on the main menu).
  static ShopPurchase Decide(ShopTag tag, const ShopPackData& pack, std::optional<int32_t> wallet,
                             MergeLevelType currentBoard);
};
