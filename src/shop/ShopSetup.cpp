/*
 * Connects the shop to the rest of the game by filling callback slots: table loaders in
 * GameConfig, named start-up steps, and the hooks through which orders, item tips and billing
 * reach ShopSystem. Install runs no shop code itself; its lambdas fetch the singletons when they
 * are called. The main-line purchase hook also turns a missing or sold-out pack into the caller's
 * failure callback.
 */
#include "shop/ShopSetup.h"

#include "board/panels/BoardPanelLinks.h"
#include "core/StartupSteps.h"
#include "game/GameConfig.h"
#include "game/ShopHooks.h"
#include "progress/ProgressLinks.h"
#include "shop/Billing.h"
#include "shop/PayPackDefinition.h"
#include "shop/RandomBagConfig.h"
#include "shop/ShopPackDefinition.h"
#include "shop/ShopSystem.h"

void ShopSetup::Install() {
  GameConfig::SetLoader(2, "ShopPackDefinition.Init", [] { ShopPackDefinition::Init(); });
  GameConfig::SetLoader(2, "RandomBagConfig.Init", [] { RandomBagConfig::Init(); });
  GameConfig::SetLoader(3, "PayPackDefinition.Init", [] { PayPackDefinition::Init(); });
  ShopHooks::Get().initBilling = [] {
    // The tables are read by now: the shop's limited packs are known by their save ids.
    ShopSystem::WatchPurchases();
    Billing::Instance().InitSystem();
  };

  auto& steps = core::StartupSteps::Get().steps;
  steps["ShopSystem.InitSystem"] = [] { ShopSystem::Instance().InitSystem(); };
  steps["Billing.QueryOrder"] = [] {
    // Purchases a restore noted to keep but a kill kept from granting.
    Billing::Instance().KeepNotedPurchases();
    Billing::Instance().QueryOrder();
  };

  ShopHooks::Get().refreshShopAction = [] { ShopSystem::Instance().refreshShopAction.Invoke(); };

  // The orders and the board's item tips sell through the main-line task items.
  auto& p = ProgressLinks::Get();
  p.refreshPersonalShopData = [] { ShopSystem::Instance().RefreshPersonalShopData(); };
  p.chickItemCanBuy = [](const std::string& item) { return ShopSystem::Instance().ChickItemCanBuy(item); };
  auto& b = BoardPanelLinks::Get();
  b.chickItemCanBuy = [](const std::string& item) { return ShopSystem::Instance().ChickItemCanBuy(item); };
  b.getItemPrice = [](const std::string& item) { return ShopSystem::Instance().GetItemPrice(item); };
  b.buyMainTaskItem = [](const std::string& item, engine::Vector3 pos, std::function<void()> done,
                         std::function<void()> failed) {
    ShopSystem& shop = ShopSystem::Instance();
    ShopPackData* pack = shop.GetMainItemTaskShopData(item);
    if (!pack || pack->IsSoldOut()) {
      if (failed) failed();
      return;
    }
    // BuyShopItem receives the callback by move and, on a sold-out result, returns without running
    // it, so this copy is kept to report that case. After other refusals `failed` has already run,
    // and calling the copy as well would report the failure twice.
    auto refused = failed;
    if (shop.BuyShopItem(ShopTag::mainLineTask, *pack, pos, std::move(done), std::move(failed)) ==
            ShopPurchase::Refusal::SoldOut &&
        refused)
      refused();
  };
}
