/*
 * Passes both set-up calls on to the gift offers, then the pass offers.
 */
#include "shop/offers/OffersSetup.h"

#include "shop/offers/GiftOffers.h"
#include "shop/offers/PassOffers.h"

void OffersSetup::RegisterScripts() {
  GiftOffers::RegisterScripts();
  PassOffers::RegisterScripts();
}

void OffersSetup::Install() {
  GiftOffers::Install();
  PassOffers::Install();
}
