/*
 * Points the shop's banner hook at the top banner's static refresh call.
 */
#include "startup/ShopShellWiring.h"

#include "shell/UIPanel_TopBanner.h"
#include "shop/ShopSystem.h"

void ShopShellWiring::Install() {
  ShopSystem::Instance().refreshBannerAction = [] { UIPanel_TopBanner::RaiseRefreshBanner(); };
}
