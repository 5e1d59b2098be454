#pragma once

// The gift packs: the queue fed by level completion, its popups, the starter and pushed gifts and the
// advert removal popup.
struct GiftOffers {
  static void RegisterScripts();
  static void Install();
};
