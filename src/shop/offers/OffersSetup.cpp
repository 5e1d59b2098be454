#include "shop/offers/OffersSetup.h"

#include "shop/offers/GiftOffers.h"

void OffersSetup::RegisterScripts() {
  GiftOffers::RegisterScripts();
}

void OffersSetup::Install() {
  GiftOffers::Install();
}
