#include "promo/PromoCommerce.h"

#include "board/panels/BoardPanelLinks.h"
#include "shop/Billing.h"
#include "shop/PayPackDefinition.h"

void PromoCommerce::RequestPrice(const std::shared_ptr<PayPackDefinition>& pack,
                                 std::function<void(const std::string&, const std::string&)> answer) {
  if (!pack) return;
  Billing::Instance().SearchPriceInfoAsync_One(pack, [answer](const BillingPriceInfo& info) {
    if (answer) answer(info.PayIdText(), info.Price);
  });
}

void PromoCommerce::Purchase(const std::shared_ptr<PayPackDefinition>& pack, engine::Vector3 flyFrom,
                             std::function<void()> granted) {
  if (!pack) return;
  Billing::Instance().TryMakePurchase(pack, flyFrom, [granted](const std::shared_ptr<PayPackDefinition>&) {
    if (granted) granted();
  });
}

bool PromoCommerce::CanShowAd(int32_t tag) { return BoardPanelLinks::CanShowAD(tag); }

void PromoCommerce::PlayAd(engine::Vector3 from, int32_t tag, std::function<void()> done, std::function<void()> failed) {
  BoardPanelLinks::PlayAd(from, tag, std::move(done), "", std::move(failed));
}
