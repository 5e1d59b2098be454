#pragma once
#include <functional>
#include <string>

#include "core/Slots.h"

// What the promotions ask of the small message box of the cloud-save panels (owner "cloud save"),
// which sit above them. The owner fills its entry at start-up; an unset entry does nothing.
struct PromoLinks {
#define KASTEL_PROMO_LINKS(SLOT)                                                                                       \
  /* Opens "UIPanel_LoginTip" with these texts and no action on OK. */                                                 \
  SLOT(showLoginTip, void(const std::string& title, const std::string& body, const std::string& button), "cloud save", \
       void())
  KASTEL_SLOTS(PromoLinks, KASTEL_PROMO_LINKS)

  static PromoLinks& Get();
};
