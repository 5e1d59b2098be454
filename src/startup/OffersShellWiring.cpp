/*
 * Fills the offers' and the battle pass's calls to the systems above them.
 */
#include "startup/OffersShellWiring.h"

#include "promo/RemoteGiftSystem.h"
#include "shell/Page_Play.h"
#include "shell/UIPanel_TopBanner.h"
#include "shop/offers/OffersLinks.h"
#include "shop/offers/PassLinks.h"

void OffersShellWiring::InstallGift() {
  auto& l = OffersLinks::Get();
  l.refreshTopBanner = [] { UIPanel_TopBanner::RaiseRefreshBanner(); };
  // Reads the end time on each call, so a later change of the gift is seen without installing
  // again.
  l.remoteGiftEndTime = [] { return RemoteGiftSystem::Instance().Remote_EndTime; };
}

void OffersShellWiring::InstallPass() {
  PassLinks::Get().refreshBattlepassRedPoint = [] {
    auto& e = Page_Play::refreshBattlepassRedPoint();
    // With no listener the refresh is simply skipped and is not replayed to one that subscribes
    // later.
    if (!e.empty()) e.Invoke();
  };
}
