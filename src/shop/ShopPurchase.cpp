/*
 * Checks stock first, then, for paid currencies, funds and the price's sign, and fills in the
 * payment and grant after these pass.
 */
#include "shop/ShopPurchase.h"

ShopPurchase ShopPurchase::Decide(ShopTag tag, const ShopPackData& pack, std::optional<int32_t> wallet,
                                  MergeLevelType currentBoard) {
  ShopPurchase out;
  out.tag = tag;
  // A pack at its limit is not sold again, whichever cell or copy asks for it.
  if (pack.IsSoldOut()) {
    out.refusal = Refusal::SoldOut;
    return out;
  }
  if (pack.currencyID != CurrencyID::Free && pack.currencyID != CurrencyID::AD) {
    // A currency the wallet does not know is refused even at a price of 0.
    if (!wallet || *wallet < pack.cost) {
      out.refusal = Refusal::NotEnoughCurrency;
      return out;
    }
    // A wallet of 0 against a cost of -5 passes the test above, so the sign needs its own check.
    if (pack.cost < 0) {
      out.refusal = Refusal::BadPrice;
      return out;
    }
    if (pack.cost > 0) {
      out.payCurrency = pack.currencyID;
      out.pay = pack.cost;
    }
  }
  out.grant = pack.rewardItem;
  out.board = currentBoard == MergeLevelType::none ? MergeLevelType::mainLine : currentBoard;
  out.leavesList = tag == ShopTag::personal;
  out.buyCountAfter = out.leavesList ? pack.todayBuyCount : pack.todayBuyCount + 1;
  return out;
}
