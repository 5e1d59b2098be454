#include "shop/page/ShopPageSetup.h"

#include "core/SystemMonoEvent.h"
#include "game/GameManager.h"
#include "game/PlayerData.h"
#include "game/RewardKinds.h"
#include "game/ShopHooks.h"
#include "game/TimeManager.h"
#include "shop/GiftPackageDefinition.h"
#include "shop/ShopSystem.h"
#include "shop/page/Page_Shop.h"
#include "shop/page/ShopPageWidgets.h"
#include "shop/page/UI_ShopContainer.h"
#include "shop/page/UI_Shop_BagSections.h"
#include "shop/page/UI_Shop_NormalItem.h"
#include "shop/page/UI_Shop_PurchaseSections.h"
#include "shop/page/UI_Shop_StockSections.h"
#include "ui/HVPageView.h"
#include "ui/UINeighbours.h"

namespace {
constexpr int32_t kShopPage = 0;
}

void ShopPageSetup::RegisterScripts() {
  UI_Shop_NormalItem::Register();
  UI_Shop_Daily::Register();
  UI_Shop_MainLineTask::Register();
  UI_Shop_Discount::Register();
  UI_Shop_Packages::Register();
  UI_Shop_AD::Register();
  UI_Shop_MonthlyCard::Register();
  UI_Shop_OfferItem::Register();
  UI_Shop_Offer::Register();
  UI_Shop_GemsOrCoins::Register();
  UI_Shop_Personal::Register();
  UI_Shop_Dungeon::Register();
  UI_Shop_Dungeon1::Register();
  UI_ShopContainer::Register();
  Page_Shop::Register();
  UI_InternalShop::Register();
}

void ShopPageSetup::Install() {
  // The pager turning to the shop: the page is rebuilt on the live stock each time it comes into view.
  UINeighbours::refreshShopAction = [] { ShopSystem::Instance().refreshShopAction.Invoke(); };
  ShopHooks& h = ShopHooks::Get();
  h.openInternalShop = [](int32_t type) { UI_InternalShop::Open(type); };
  // Lacking coins or gems on the shop page: scroll there (after the pager's turn when it is
  // elsewhere) and turn the pager to the shop.
  h.locateShopCoinsOrGems = [](int32_t type) {
    bool wait = !HVPageView::current || HVPageView::current->CurrentPage() != kShopPage;
    if (Page_Shop* page = Page_Shop::Instance())
      if (auto* host = Torvel::Common::SystemMonoEvent::Instance())
        host->StartCoroutine(page->LocalPosition(type, wait));
    HVPageView::SkipToPage(kShopPage);
  };
  // "mail_weeklyCard": the month card's pack from mail, with its purchase and claim times.
  RewardKinds::Register("mail_weeklyCard", "shop/page", [](const RewardGrant& g) {
    const GiftPackageDefinition* card = GiftPackageDefinition::Find(UI_Shop_MonthlyCard::kCardPackage);
    if (!card) return;
    std::vector<MergeRewardItem> pack = card->CoinOrGemRewardList;
    pack.insert(pack.end(), card->ItemRewardList.begin(), card->ItemRewardList.end());
    g.game.GiveRewardItem(pack, "Billing", engine::Vector3{0, 0, 0}, GameManager::kMainLine);
    engine::DateTimeOffset now = TimeManager::ServerUtcNow();
    PlayerData::BuyMonthlyCardTime() = now;
    PlayerData::ReceiveRewardsTime() = now;
    GameManager::SavePlayerData_BuyMonthlyCardTime();
    GameManager::SavePlayerData_ReceiveMonthlyCardRewardTime();
    Page_Shop* page = Page_Shop::Instance();
    if (page && page->uI_ShopContainer && page->uI_ShopContainer->shop_MonthlyCard)
      page->uI_ShopContainer->shop_MonthlyCard->RefreshBtnActive();
  });
}
