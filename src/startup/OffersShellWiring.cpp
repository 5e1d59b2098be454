#include "startup/OffersShellWiring.h"

#include "promo/RemoteGiftSystem.h"
#include "shell/ShellNeighbours.h"
#include "shell/UIPanel_TopBanner.h"
#include "shop/offers/GiftPackageManager.h"
#include "shop/offers/OffersLinks.h"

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
