#pragma once
#include <string>

#include "core/Slots.h"

// What billing asks of the offers built on top of the shop, right after a purchase was granted and
// before it is saved and consumed, so an offer's own state (a gift leaving the queue) is durable with
// the grant, also for a purchase re-delivered at a later start.
struct OfferHooks {
#define KASTEL_OFFER_HOOKS(SLOT) SLOT(afterOfferPurchase, void(const std::string& saveId), "shop/offers", void())
  KASTEL_SLOTS(OfferHooks, KASTEL_OFFER_HOOKS)

  static OfferHooks& Get();
};
