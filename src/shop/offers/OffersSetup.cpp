#include "shop/offers/OffersSetup.h"

#include "shop/offers/PassOffers.h"

void OffersSetup::RegisterScripts() {
  PassOffers::RegisterScripts();
}

void OffersSetup::Install() {
  PassOffers::Install();
}
