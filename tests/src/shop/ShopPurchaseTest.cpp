/*
 * Feeds ShopPurchase::Decide a table of packs, wallets and boards and checks the value it returns.
 * Each row becomes a fresh pack, and the decision for it is compared with the row's second half.
 * An accepted purchase must state the payment, the grant, the new count and the target board,
 * while a refused one must grant nothing. The pack is compared with a copy taken beforehand, since
 * deciding must not count the purchase.
 */
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "shop/ShopPurchase.h"

namespace kastel::test {
namespace {

using Refusal = ShopPurchase::Refusal;
using ShopTag = ShopPurchase::ShopTag;

// What one purchase would do, worked out on the pack and the wallet alone; nothing is changed.
TEST(ShopPurchaseTest, TheOutcomeOfOnePurchase) {
  struct Case {
    const char* what;
    ShopTag tag;
    CurrencyID currency;
    int32_t cost, limit, bought;
    // Empty means the wallet has no entry for the currency, which differs from holding 0. It still
    // permits adverts, but a price of 1 is refused as not enough.
    std::optional<int32_t> wallet;
    MergeLevelType board;
    Refusal refusal;
    CurrencyID payCurrency;
    // countAfter is compared only for accepted purchases, so the zeros in refused rows are
    // fillers; pay must really be 0 there.
    int32_t pay, countAfter;
    // Set for the personal bag, whose count stays at 0 because the pack is removed instead of
    // being counted up.
    bool leaves;
    // A board of none is granted to mainLine; dungeon2 and branch1 come back unchanged.
    MergeLevelType grantBoard;
  } cases[] = {
      {"coins", ShopTag::daily, CurrencyID::Coins, 120, 3, 0, 500, MergeLevelType::none, Refusal::None,
       CurrencyID::Coins, 120, 1, false, MergeLevelType::mainLine},
      {"gems exactly", ShopTag::boxpack, CurrencyID::Gems, 50, 1, 0, 50, MergeLevelType::mainLine, Refusal::None,
       CurrencyID::Gems, 50, 1, false, MergeLevelType::mainLine},
      {"one gem short", ShopTag::daily, CurrencyID::Gems, 50, 1, 0, 49, MergeLevelType::none,
       Refusal::NotEnoughCurrency, CurrencyID::NONE, 0, 0, false, MergeLevelType::mainLine},
      {"a currency the wallet lacks", ShopTag::daily, CurrencyID::Needle, 1, 1, 0, std::nullopt, MergeLevelType::none,
       Refusal::NotEnoughCurrency, CurrencyID::NONE, 0, 0, false, MergeLevelType::mainLine},
      {"free with an empty wallet", ShopTag::daily, CurrencyID::Free, 0, 1, 0, 0, MergeLevelType::none, Refusal::None,
       CurrencyID::NONE, 0, 1, false, MergeLevelType::mainLine},
      {"advert", ShopTag::daily, CurrencyID::AD, 0, 2, 1, std::nullopt, MergeLevelType::none, Refusal::None,
       CurrencyID::NONE, 0, 2, false, MergeLevelType::mainLine},
      {"a coin price of nothing", ShopTag::discount, CurrencyID::Coins, 0, 2, 0, 0, MergeLevelType::dungeon2,
       Refusal::None, CurrencyID::NONE, 0, 1, false, MergeLevelType::dungeon2},
      {"a negative price", ShopTag::daily, CurrencyID::Coins, -5, 2, 0, 100, MergeLevelType::none, Refusal::BadPrice,
       CurrencyID::NONE, 0, 0, false, MergeLevelType::mainLine},
      {"sold out", ShopTag::daily, CurrencyID::Coins, 10, 1, 1, 500, MergeLevelType::none, Refusal::SoldOut,
       CurrencyID::NONE, 0, 0, false, MergeLevelType::mainLine},
      {"sold out and free", ShopTag::mainLineTask, CurrencyID::Free, 0, 2, 2, 0, MergeLevelType::none, Refusal::SoldOut,
       CurrencyID::NONE, 0, 0, false, MergeLevelType::mainLine},
      {"limit lowered under the count", ShopTag::daily, CurrencyID::AD, 0, 1, 2, std::nullopt, MergeLevelType::none,
       Refusal::SoldOut, CurrencyID::NONE, 0, 0, false, MergeLevelType::mainLine},
      {"sold out and short: sold out wins", ShopTag::daily, CurrencyID::Gems, 50, 1, 1, 0, MergeLevelType::none,
       Refusal::SoldOut, CurrencyID::NONE, 0, 0, false, MergeLevelType::mainLine},
      {"a personal bag leaves its list", ShopTag::personal, CurrencyID::Gems, 30, 1, 0, 30, MergeLevelType::branch1,
       Refusal::None, CurrencyID::Gems, 30, 0, true, MergeLevelType::branch1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The constructor takes the limit before the cost, the reverse of the order in Case. Two
    // rewards with different counts make the grant comparison cover the whole list.
    ShopPackData pack("p", {{"Desserts_2", 2}, {"coins", 5}}, c.limit, c.cost, c.currency);
    pack.todayBuyCount = c.bought;
    const ShopPackData before = pack;
    ShopPurchase p = ShopPurchase::Decide(c.tag, pack, c.wallet, c.board);
    EXPECT_EQ(p.refusal, c.refusal);
    EXPECT_EQ(p.ok(), c.refusal == Refusal::None);
    EXPECT_EQ(p.payCurrency, c.payCurrency);
    EXPECT_EQ(p.pay, c.pay);
    // Count, list and board are checked only on success, as a refusal gives them no expected
    // value.
    if (p.ok()) {
      EXPECT_EQ(p.grant, pack.rewardItem);
      EXPECT_EQ(p.buyCountAfter, c.countAfter);
      EXPECT_EQ(p.leavesList, c.leaves);
      EXPECT_EQ(p.board, c.grantBoard);
    } else {
      EXPECT_TRUE(p.grant.empty()) << "a refused purchase grants nothing";
    }
    EXPECT_EQ(pack.todayBuyCount, before.todayBuyCount);
    EXPECT_EQ(pack.countLimit, before.countLimit);
  }
}

}  // namespace
}  // namespace kastel::test
