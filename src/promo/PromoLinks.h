#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "core/RewardPack.h"
#include "core/Slots.h"
#include "engine/DateTime.h"
#include "events/ActivityTypes.h"

class InAppMessagePackData;

// What the promotions ask of the cycle-gift and cross-promotion activities (owner "events", a folder
// below: slots still to become plain calls) and of the small message box above them (owner "cloud
// save"). Each owner fills its entries at start-up; an unset entry answers the neutral value beside it.
struct PromoLinks {
#define KASTEL_PROMO_LINKS(SLOT)                                                                                       \
  /* --- cycle gift (events) ------------------------------------------------------------------------ */               \
  /* The load state of a cycle-gift configuration text; unset: None. */                                                \
  SLOT(cycleGiftConfigState, ActivityModuleState(const std::string& configText), "events", ActivityModuleState::None)  \
  /* The cycle-gift activity's state; unset: None. */                                                                  \
  SLOT(cycleGiftState, ActivityModuleState(), "events", ActivityModuleState::None)                                     \
  /* A cycle gift is running; unset: false. */                                                                         \
  SLOT(cycleGiftHasGift, bool(), "events", false)                                                                      \
  /* Starts a new cycle gift from a shown pack. */                                                                     \
  SLOT(cycleGiftSaveNewPack, void(const InAppMessagePackData& pack), "events", void())                                 \
  /* --- cross-promotion activity (events) ---------------------------------------------------------- */               \
  SLOT(crossPromotionState, ActivityModuleState(), "events", ActivityModuleState::None)                                \
  SLOT(crossPromotionHasPromotion, bool(), "events", false)                                                            \
  SLOT(crossPromotionIsPromotionAppID, bool(const std::string& packageId), "events", false)                            \
  SLOT(crossPromotionSaveNewPromotion, void(const InAppMessagePackData& pack), "events", void())                       \
  /* Picture addresses of a configured app; unset: empty. */                                                           \
  SLOT(crossPromotionIconUrl, std::string(const std::string& packageId), "events", {})                                 \
  SLOT(crossPromotionBgUrl, std::string(const std::string& packageId), "events", {})                                   \
  SLOT(crossPromotionBannerUrl, std::string(const std::string& packageId), "events", {})                               \
  /* The stored promoted package, its configured name, whether it is installed and claimed. */                         \
  SLOT(crossPromotionPackageID, std::string(), "events", {})                                                           \
  SLOT(crossPromotionPackageName, std::string(), "events", {})                                                         \
  SLOT(crossPromotionCheckInstalled, bool(), "events", false)                                                          \
  SLOT(crossPromotionClaimed, bool(), "events", false)                                                                 \
  SLOT(crossPromotionEndDate, engine::DateTimeOffset(), "events", engine::DateTimeOffset::MinValue())                  \
  SLOT(crossPromotionTryClaimRewards, bool(), "events", false)                                                         \
  SLOT(crossPromotionOpenUrl, void(), "events", void())                                                                \
  /* The install reward; unset: none. */                                                                               \
  SLOT(crossPromotionInstalledRewards, std::shared_ptr<RewardPackContainer>(), "events", {})                           \
  /* The configured apps' Android ids in configuration order; unset: none. */                                          \
  SLOT(crossPromotionConfiguredApps, std::vector<std::string>(), "events", {})                                         \
  SLOT(crossPromotionGetMoreGameApp, void(const std::string& packageId, const std::string& trackLabel), "events",      \
       void())                                                                                                         \
  /* --- message box (cloud save) ------------------------------------------------------------------- */               \
  /* Opens "UIPanel_LoginTip" with these texts and no action on OK. */                                                 \
  SLOT(showLoginTip, void(const std::string& title, const std::string& body, const std::string& button), "cloud save", \
       void())
  KASTEL_SLOTS(PromoLinks, KASTEL_PROMO_LINKS)

  static PromoLinks& Get();
};
