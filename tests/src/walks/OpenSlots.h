#pragma once
// Slots nothing fills yet, with what a player misses. The wiring walk fails when one of them is
// filled (take it off here) and the tour lets their one "not filled" line pass.
#include <map>
#include <set>
#include <string>

namespace kastel::test {

inline const std::map<std::string, std::string>& OpenSlots() {
  // None left: the side boards' goal marks were the last ("BoardViewServices.isSideBoardGoalItem").
  static const std::map<std::string, std::string> open = {};
  return open;
}

// Slots still filled from a folder below their interface: downward calls waiting to become plain
// calls. The walk fails on any other such slot, and on one listed here that no longer is one.
inline const std::set<std::string>& DownwardSlotsLeft() {
  static const std::set<std::string> left = {
      "ShellNeighbours.giftIndexList",
      "ShellNeighbours.pushGiftEndTime",
      "ShellNeighbours.giftGetIsPop",
      "ShellNeighbours.openGiftPackageView",
      "ShellNeighbours.cycleGift",
      "ShellNeighbours.isFestivalOpen",
      "ShellNeighbours.festivalEndTime",
      "ShellNeighbours.dailyNoComplete",
      "ShellNeighbours.dailyType",
      "ShellNeighbours.savingPotOpen",
      "ShellNeighbours.savingPotLeftTime",
      "ShellNeighbours.branchLastRewardCount",
      "ShellNeighbours.dailyLastRewardCount",
      "ShellNeighbours.openDailyPanel",
      "ShellNeighbours.leagueIsShowRedPoint",
      "ShellNeighbours.leagueEnergyGiftCount",
      "ShellNeighbours.leagueSetCurrentPage",
      "ShellNeighbours.collectionClaimableCount",
      "ShellNeighbours.showEmailCount",
      "ShellNeighbours.canShowADNormal",
      "ShellNeighbours.playAd",
      "ShellNeighbours.shopRefreshDailyDataByReduceCount",
      "PromoLinks.cycleGiftConfigState",
      "PromoLinks.cycleGiftState",
      "PromoLinks.cycleGiftHasGift",
      "PromoLinks.cycleGiftSaveNewPack",
      "PromoLinks.crossPromotionState",
      "PromoLinks.crossPromotionHasPromotion",
      "PromoLinks.crossPromotionIsPromotionAppID",
      "PromoLinks.crossPromotionSaveNewPromotion",
      "PromoLinks.crossPromotionIconUrl",
      "PromoLinks.crossPromotionBgUrl",
      "PromoLinks.crossPromotionBannerUrl",
      "PromoLinks.crossPromotionPackageID",
      "PromoLinks.crossPromotionPackageName",
      "PromoLinks.crossPromotionCheckInstalled",
      "PromoLinks.crossPromotionClaimed",
      "PromoLinks.crossPromotionEndDate",
      "PromoLinks.crossPromotionTryClaimRewards",
      "PromoLinks.crossPromotionOpenUrl",
      "PromoLinks.crossPromotionInstalledRewards",
      "PromoLinks.crossPromotionConfiguredApps",
      "PromoLinks.crossPromotionGetMoreGameApp",
  };
  return left;
}

}  // namespace kastel::test
