#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "core/RewardPack.h"
#include "engine/DateTime.h"

class InAppMessagePackData;

// The activity framework's states as the promotion code reads them.
enum class ActivityModuleState : int32_t { None = 0, Success = 1, Error = 2, Closed = 3, NeedRefresh = 4, Initializing = 5 };

// What the promotions ask of systems above them: the cycle-gift and cross-promotion activities
// (owner "events") and the small message box (owner "cloud save"). Each owner fills its entries at
// start-up; an unset entry answers the neutral value written beside it.
struct PromoLinks {
  // --- cycle gift (events) ------------------------------------------------------------------------
  // The load state of a cycle-gift configuration text; unset: None.
  std::function<ActivityModuleState(const std::string& configText)> cycleGiftConfigState;
  // The cycle-gift activity's state; unset: None.
  std::function<ActivityModuleState()> cycleGiftState;
  // A cycle gift is running; unset: false.
  std::function<bool()> cycleGiftHasGift;
  // Starts a new cycle gift from a shown pack.
  std::function<void(const InAppMessagePackData& pack)> cycleGiftSaveNewPack;

  // --- cross-promotion activity (events) ----------------------------------------------------------
  std::function<ActivityModuleState()> crossPromotionState;  // unset: None
  std::function<bool()> crossPromotionHasPromotion;            // unset: false
  std::function<bool(const std::string& packageId)> crossPromotionIsPromotionAppID;  // unset: false
  std::function<void(const InAppMessagePackData& pack)> crossPromotionSaveNewPromotion;
  // Picture addresses of a configured app; unset: empty.
  std::function<std::string(const std::string& packageId)> crossPromotionIconUrl;
  std::function<std::string(const std::string& packageId)> crossPromotionBgUrl;
  std::function<std::string(const std::string& packageId)> crossPromotionBannerUrl;
  // The stored promoted package, its configured name, whether it is installed and claimed.
  std::function<std::string()> crossPromotionPackageID;     // unset: empty
  std::function<std::string()> crossPromotionPackageName;   // unset: empty
  std::function<bool()> crossPromotionCheckInstalled;       // unset: false
  std::function<bool()> crossPromotionClaimed;              // unset: false
  std::function<engine::DateTimeOffset()> crossPromotionEndDate;  // unset: minimum date
  std::function<bool()> crossPromotionTryClaimRewards;      // unset: false
  std::function<void()> crossPromotionOpenUrl;
  // The install reward; unset: none.
  std::function<std::shared_ptr<RewardPackContainer>()> crossPromotionInstalledRewards;
  // The configured apps' Android ids in configuration order; unset: none.
  std::function<std::vector<std::string>()> crossPromotionConfiguredApps;
  std::function<void(const std::string& packageId, const std::string& trackLabel)> crossPromotionGetMoreGameApp;

  // --- message box (cloud save) -------------------------------------------------------------------
  // Opens "UIPanel_LoginTip" with these texts and no action on OK.
  std::function<void(const std::string& title, const std::string& body, const std::string& button)> showLoginTip;

  static PromoLinks& Get();
};
