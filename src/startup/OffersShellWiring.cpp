#include "startup/OffersShellWiring.h"

#include "promo/RemoteGiftSystem.h"
#include "shell/Page_Play.h"
#include "shell/ShellNeighbours.h"
#include "shell/UIPanel_TopBanner.h"
#include "shop/offers/GiftPackageManager.h"
#include "shop/offers/OffersLinks.h"
#include "shop/offers/PassLinks.h"
#include "shop/offers/SavingPotManager.h"

void OffersShellWiring::InstallGift() {
  auto& n = ShellNeighbours::Get();
  n.giftIndexList = [] { return GiftPackageManager::Instance().GiftIndexList; };
  n.pushGiftEndTime = [] { return GiftPackageManager::Instance().PushGiftEndTime; };
  n.giftGetIsPop = [] { return GiftPackageManager::Instance().GetIsPop(); };
  n.openGiftPackageView = [] { GiftPackageManager::Instance().OpenGiftPackageView(); };
  auto& l = OffersLinks::Get();
  l.refreshTopBanner = [] { UIPanel_TopBanner::RaiseRefreshBanner(); };
  l.remoteGiftEndTime = [] { return RemoteGiftSystem::Instance().Remote_EndTime; };
}

void OffersShellWiring::InstallPass() {
  auto& n = ShellNeighbours::Get();
  n.savingPotOpen = [] { return SavingPotManager::Instance().IsOpenSavingPot(); };
  n.savingPotLeftTime = [] { return SavingPotManager::Instance().GetLeftTime(); };
  PassLinks::Get().refreshBattlepassRedPoint = [] {
    auto& e = Page_Play::refreshBattlepassRedPoint();
    if (!e.empty()) e.Invoke();
  };
}
