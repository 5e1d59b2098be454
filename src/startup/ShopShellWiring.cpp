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
  n.leftWatchADTime = [] { return AdManager::LeftWatchADTime(); };
  n.playAd = [tag](engine::Vector3 pos, int32_t t, std::function<void()> done, std::function<void()> fail) {
    AdManager::PlayAd(pos, tag(t), std::move(done), "", std::move(fail));
  };
  n.coinsRandomBagList = [] {
    std::vector<ShellNeighbours::CoinBag> out;
    for (auto& p : ShopSystem::Instance().CoinsRandomBagList)
      if (p) out.push_back({p->SaveID, p->UnityID, p->prePrice, p->RewardItems, p->Cost});
    return out;
  };
  n.coinsRandomBagAt = [](int32_t at, ShellNeighbours::CoinBag& out) {
    if (at < 0) return false;
    for (auto& p : ShopSystem::Instance().CoinsRandomBagList) {
      if (!p || at-- > 0) continue;
      out.saveId = p->SaveID;
      out.payId = p->UnityID;
      out.prePrice = p->prePrice;
      out.rewards = p->RewardItems;
      out.cost = p->Cost;
      return true;
    }
    return false;
  };
  n.removeCoinsRandomBag = [](const ShellNeighbours::CoinBag& bag) {
    auto& list = ShopSystem::Instance().CoinsRandomBagList;
    for (auto& p : list)
      if (p && p->SaveID == bag.saveId && p->RewardItems == bag.rewards) {
        auto keep = p;  // the list entry goes while it is removed
        ShopSystem::Instance().RemoveCoinsRandomBagList(keep);
        return;
      }
  };
  n.shopRefreshDailyDataByReduceCount = [](const std::vector<MergeRewardItem>& rewards) {
    ShopSystem::Instance().RefreshDailyDataByReduceCount(rewards);
  };
  n.tryMakePurchase = [](const std::string& saveId, const std::string& payId, const std::vector<MergeRewardItem>& rewards,
                         float cost, engine::Vector3 from, std::function<void()> done) {
    auto pack = PayPackDefinition::Find(saveId);
    // The caller's rewards are what it showed; a registered pack with others is not that offer.
    if (!pack || pack->UnityID != payId || pack->RewardItems != rewards)
      pack = std::make_shared<PayPackDefinition>(saveId, payId, rewards, cost, "", 0, "");
    Billing::Instance().TryMakePurchase(pack, from, [done](const std::shared_ptr<PayPackDefinition>&) {
      if (done) done();
    });
  };
}
