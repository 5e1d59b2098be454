#include "startup/ShopShellWiring.h"

#include "shell/ShellNeighbours.h"
#include "shell/UIPanel_TopBanner.h"
#include "shop/ShopSystem.h"

void ShopShellWiring::Install() {
  ShopSystem::Instance().refreshBannerAction = [] { UIPanel_TopBanner::RaiseRefreshBanner(); };
  auto& n = ShellNeighbours::Get();
  n.shopRefreshDailyDataByReduceCount = [](const std::vector<MergeRewardItem>& rewards) {
    ShopSystem::Instance().RefreshDailyDataByReduceCount(rewards);
  };
}
