#include "startup/ShopShellWiring.h"

#include "core/ExtensionTool.h"
#include "game/PlayerData.h"
#include "game/TimeManager.h"
#include "shell/ShellNeighbours.h"
#include "shell/UIPanel_TopBanner.h"
#include "shop/Billing.h"
#include "shop/ShopSystem.h"
#include "shop/ads/AdManager.h"
#include "shop/page/UI_Shop_PurchaseSections.h"

void ShopShellWiring::Install() {
  ShopSystem::Instance().refreshBannerAction = [] { UIPanel_TopBanner::RaiseRefreshBanner(); };
  auto& n = ShellNeighbours::Get();
  // The energy popup's advert card plays through the advert manager.
  auto tag = [](int32_t t) { return static_cast<AdManager::ADTag>(t); };
  n.canShowADNormal = [tag](int32_t t) { return AdManager::CanShowAD_Normal(tag(t)); };
  n.playAd = [tag](engine::Vector3 pos, int32_t t, std::function<void()> done, std::function<void()> fail) {
    AdManager::PlayAd(pos, tag(t), std::move(done), "", std::move(fail));
  };
  n.shopRefreshDailyDataByReduceCount = [](const std::vector<MergeRewardItem>& rewards) {
    ShopSystem::Instance().RefreshDailyDataByReduceCount(rewards);
  };
}
