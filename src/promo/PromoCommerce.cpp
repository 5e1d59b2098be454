/*
 * Passes promotion requests on to Billing and AdManager, so promotion code needs neither of their
 * headers. Callbacks are wrapped to reduce billing's own types to plain texts and numbers, and an
 * empty callback is tolerated in the billing wrappers.
 */
#include "promo/PromoCommerce.h"

#include "shop/Billing.h"
#include "shop/PayPackDefinition.h"
#include "shop/ads/AdManager.h"

void PromoCommerce::RequestPrice(const std::shared_ptr<PayPackDefinition>& pack,
                                 std::function<void(const std::string&, const std::string&)> answer) {
  // Without a pack the request ends here and `answer` does not run, so a caller must not wait for
  // it.
  if (!pack) return;
  Billing::Instance().SearchPriceInfoAsync_One(pack, [answer](const BillingPriceInfo& info) {
    if (answer) answer(info.PayIdText(), info.Price);
  });
}

void PromoCommerce::Purchase(const std::shared_ptr<PayPackDefinition>& pack, engine::Vector3 flyFrom,
                             std::function<void()> granted) {
  if (!pack) return;
  // Billing hands the pack back, but callers get a bare signal because they already know what they
  // asked for.
  Billing::Instance().TryMakePurchase(pack, flyFrom, [granted](const std::shared_ptr<PayPackDefinition>&) {
    if (granted) granted();
  });
}

void PromoCommerce::WatchPurchases(const std::string& prefix,
                                   std::function<void(const std::string& saveId, float cost)> granted) {
  Billing::SetAfterPurchaseForPrefix(prefix, [granted = std::move(granted)](const PayPackDefinition& pack) {
    if (granted) granted(pack.SaveID, pack.Cost);
  });
}

bool PromoCommerce::CanShowAd(int32_t tag) {
  // Tags travel as plain integers and become ADTag only here; the number must be one of that
  // enum's values.
  return AdManager::CanShowAD_Normal(static_cast<AdManager::ADTag>(tag));
}

void PromoCommerce::PlayAd(engine::Vector3 from, int32_t tag, std::function<void()> done,
                           std::function<void()> failed) {
  AdManager::PlayAd(from, static_cast<AdManager::ADTag>(tag), std::move(done), "", std::move(failed));
}
