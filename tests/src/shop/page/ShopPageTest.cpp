// Sections:
//   the page - sections, deals, purchases, badges and drags on the booted game
//   before shown - the page before the player turns to it
//   rules - the weekly card, advert removal, page height and daily selection

#include "board/model/MergeLevelManager.h"
#include "engine/Clock.h"
#include "engine/ui/ScrollRect.h"
#include "game/PlayerData.h"
#include "game/TimeManager.h"
#include "native/Settings.h"
#include "shell/UI_MainMenu.h"
#include "shop/Billing.h"
#include "shop/PayPackDefinition.h"
#include "shop/ShopPackDefinition.h"
#include "shop/ShopSystem.h"
#include "shop/page/Page_Shop.h"
#include "shop/page/ShopPageWidgets.h"
#include "shop/page/UI_ShopContainer.h"
#include "shop/page/UI_Shop_BagSections.h"
#include "shop/page/UI_Shop_NormalItem.h"
#include "shop/page/UI_Shop_PurchaseSections.h"
#include "shop/page/UI_Shop_StockSections.h"
#include "src/shell/ShellTestSupport.h"
#include "ui/HVPageView.h"

namespace kastel::test {
namespace {

using engine::DateTime;
using engine::DateTimeKind;
using engine::DateTimeOffset;

DateTimeOffset Utc(int y, int mo, int d, int h = 12) {
  return DateTimeOffset(DateTime(y, mo, d, h, 0, 0, DateTimeKind::Utc));
}

// --- the page ------------------------------------------------------------------------------------

// The booted game with the shop page in the main menu and a small stock laid into the shop.
class ShopPageTest : public ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    clock().SetUtcNow(DateTime(2026, 3, 14, 12, 0, 0, DateTimeKind::Utc));
    ASSERT_TRUE(Boot());
    page = Page_Shop::Instance();
    ASSERT_NE(page, nullptr);
    ASSERT_NE(page->uI_ShopContainer, nullptr);
    // The page is built when the player first turns to it: once there by its tab and back.
    engine::Transform* tabs = UI_MainMenu::Instance()->transform()->Find("PageView/Tabbar");
    TapOn(tabs, "Tab0");
    RunFrames(40);
    ASSERT_TRUE(page->Built());
    TapOn(tabs, "Tab2");
    RunFrames(40);
    ASSERT_EQ(HVPageView::current->CurrentPage(), UI_MainMenu::kPlay);
  }
  // One daily row per pack id, each in an order group of its own.
  static void DailyRow(const std::string& id, int32_t order) {
    auto row = std::make_shared<ShopPackDefinition>();
    row->SaveID = id;
    row->order = order;
    row->shopTag = ShopTag::daily;
    ShopPackDefinition::DefinitionMap()[id] = row;
  }
  void Stock(std::vector<ShopPackData> daily) {
    auto& s = ShopSystem::Instance();
    for (size_t i = 0; i < daily.size(); ++i) DailyRow(daily[i].saveID, static_cast<int32_t>(i + 1));
    s.dailyPackDataList = std::move(daily);
    s.boxPackDataList = {ShopPackData("box1", {{"Desserts_2", 1}}, 1, 30, CurrencyID::Coins)};
    s.mainLineTaskPackDataList = {ShopPackData("MainLineTaskDesserts_1", {{"Desserts_1", 1}}, 2, 5, CurrencyID::Gems)};
    s.gemsPayPackDefList = {PayPackDefinition::Create("gems_small", "40", {{"gems", 120}}, 4.99f)};
    s.coinsPayPackDefList = {PayPackDefinition::Create("coins_small", "41", {{"coins", 800}}, 1.99f)};
  }
  void Rebuild() {
    ShopSystem::Instance().refreshShopAction.Invoke();
    RunFrames(6);
  }
  UI_ShopContainer* Page() { return page->uI_ShopContainer; }
  UI_Shop_NormalItem* DailyCell(size_t i) { return Page()->shop_Daily->normalItemArray.at(i); }
  static void Press(engine::Button* b) {
    ASSERT_NE(b, nullptr);
    ASSERT_TRUE(b->gameObject()->activeInHierarchy()) << b->gameObject()->name();
    b->onClick.Invoke();
  }
  static std::string SavedDaily() { return SaveUtils::GetString(ShopSystem::kDaily, ""); }
  Page_Shop* page = nullptr;
};

// The page's sections come from the shop's lists in their fixed order; a side board shows only the
// advert removal, the daily deals and the currency packs, and a second build makes nothing new.
TEST_F(ShopPageTest, SectionsFollowTheListsAndTheBoardInPlay) {
  Stock({ShopPackData("d1", {{"coins", 50}}, 1, 0, CurrencyID::Free)});
  Rebuild();
  UI_ShopContainer* c = Page();
  struct Row {
    MergeLevelType board;
    bool offer, daily, task, box, personal, discount;
  };
  const Row rows[] = {
      {MergeLevelType::mainLine, true, true, true, true, false, false},
      {MergeLevelType::dungeon2, false, true, false, false, false, false},
      {MergeLevelType::branch1, false, true, false, false, false, false},
  };
  std::vector<engine::Transform*> first;
  for (const Row& r : rows) {
    MergeLevelManager::Instance().CurrentLevelType = r.board;
    Rebuild();
    SCOPED_TRACE(static_cast<int>(r.board));
    EXPECT_TRUE(c->ui_Shop_AD->gameObject()->activeSelf());
    EXPECT_EQ(c->uI_Shop_Offer->gameObject()->activeSelf(), r.offer);
    EXPECT_EQ(c->shop_Daily->gameObject()->activeSelf(), r.daily);
    EXPECT_EQ(c->shop_MainLineTask->gameObject()->activeSelf(), r.task);
    EXPECT_EQ(c->shop_BoxPackage->gameObject()->activeSelf(), r.box);
    EXPECT_EQ(c->shop_Personal->gameObject()->activeSelf(), r.personal);
    EXPECT_EQ(c->shop_Discount->gameObject()->activeSelf(), r.discount);
    EXPECT_TRUE(c->shop_Gems->gameObject()->activeSelf());
    EXPECT_TRUE(c->shop_Coins->gameObject()->activeSelf());
    std::vector<engine::Transform*> order;
    for (auto& child : c->transform()->children()) order.push_back(child->transform());
    if (first.empty()) first = order;
    EXPECT_EQ(order, first) << "a rebuild made new sections or changed their order";
  }
  MergeLevelManager::Instance().CurrentLevelType = MergeLevelType::mainLine;
  // Order of the sections in the content: advert removal first, coins last.
  auto index = [&](engine::Component* s) { return s->transform()->GetSiblingIndex(); };
  EXPECT_LT(index(c->ui_Shop_AD.get()), index(c->uI_Shop_Offer.get()));
  EXPECT_LT(index(c->uI_Shop_MoreOffer.get()), index(c->shop_Daily.get()));
  EXPECT_LT(index(c->shop_Daily.get()), index(c->shop_MainLineTask.get()));
  EXPECT_LT(index(c->shop_BoxPackage.get()), index(c->shop_Gems.get()));
  EXPECT_LT(index(c->shop_Gems.get()), index(c->shop_Coins.get()));
}

// The daily deals' countdown follows the clock through each pair of units it shows (hours and
// minutes, minutes and seconds, seconds alone) and across the changes between them.
TEST_F(ShopPageTest, TheDailyCountdownFollowsTheClock) {
  Stock({ShopPackData("d1", {{"coins", 50}}, 1, 0, CurrencyID::Free)});
  struct Row {
    int h, m, s;
    double wait;
  };
  const Row rows[] = {
      {12, 0, 0, 61.0},   // 12h 0m -> 11h 58m
      {22, 59, 58, 3.0},  // 1h 0m -> 59m 59s
      {23, 58, 30, 2.0},  // 1m 30s -> 1m 28s
      {23, 59, 50, 1.0},  // 10s -> 9s
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(std::to_string(r.h) + ":" + std::to_string(r.m) + ":" + std::to_string(r.s));
    clock().SetUtcNow(DateTime(2026, 3, 14, r.h, r.m, r.s, DateTimeKind::Utc));
    Rebuild();
    UI_Shop_Daily* daily = Page()->shop_Daily.get();
    ASSERT_NE(daily->lbl_CountDown, nullptr);
    std::string before = daily->lbl_CountDown->text;
    Advance(r.wait);
    EXPECT_NE(daily->lbl_CountDown->text, before);
    // It is written once a second: within the next second it shows the time left.
    EXPECT_TRUE(RunUntil([&] { return daily->lbl_CountDown->text == daily->CountDownText(); }, 1.1))
        << daily->lbl_CountDown->text << " against " << daily->CountDownText();
  }
}

// Buying a daily deal with each kind of price: the wallet pays, the reward and the bought count are
// credited and saved in the frame of the press, and the cell then shows the pack sold out.
TEST_F(ShopPageTest, BuyingADailyDealWithEachCurrencyCreditsAndSavesAtOnce) {
  struct Row {
    CurrencyID currency;
    int32_t cost;
    int32_t coinsPaid, gemsPaid;
  };
  const Row rows[] = {
      {CurrencyID::Coins, 30, 30, 0},
      {CurrencyID::Gems, 7, 0, 7},
      {CurrencyID::Free, 0, 0, 0},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(static_cast<int>(r.currency));
    Stock({ShopPackData("deal", {{"coins", 50}}, 1, r.cost, r.currency)});
    Rebuild();
    int32_t coins = Currencies::Coins(), gems = Currencies::Gems();
    Press(DailyCell(0)->btn_buy);
    EXPECT_EQ(Currencies::Coins(), coins - r.coinsPaid + 50);
    EXPECT_EQ(Currencies::Gems(), gems - r.gemsPaid);
    EXPECT_EQ(ShopSystem::Instance().dailyPackDataList[0].todayBuyCount, 1);
    EXPECT_NE(SavedDaily().find("\"todayBuyCount\":1"), std::string::npos) << SavedDaily();
    EXPECT_EQ(SaveUtils::GetInt(Currencies::kCoinsKey, -1), Currencies::Coins());
    EXPECT_TRUE(DailyCell(0)->sellOut);
    EXPECT_TRUE(DailyCell(0)->btn_noBuy->gameObject()->activeSelf());
  }
}

// A daily deal is sold at most up to its limit, wherever it is bought: bought out in the in-game
// shop, the page shows it sold out; a page cell still showing an older copy sells nothing and the
// page is rebuilt on the live stock.
TEST_F(ShopPageTest, ADealBoughtOutElsewhereIsNeverSoldAgain) {
  Stock({ShopPackData("deal", {{"coins", 50}}, 1, 30, CurrencyID::Coins)});
  Rebuild();
  ASSERT_FALSE(DailyCell(0)->sellOut);
  UI_InternalShop::Open(shoppage::kTopNone);
  UI_InternalShop* open = nullptr;
  ASSERT_TRUE(RunUntil([&] { return UISystem::Instance()->TryGetUIOnlyOpen("UI_InternalShop", open) && open; }, 5));
  Advance(1.0);
  int32_t coins = Currencies::Coins();
  Press(open->uI_ShopContainer->shop_Daily->normalItemArray.at(0)->btn_buy);
  EXPECT_EQ(Currencies::Coins(), coins - 30 + 50);
  open->CloseButton();
  RunFrames(30);
  EXPECT_TRUE(DailyCell(0)->sellOut) << "the page still offers the deal bought out in the in-game shop";
  EXPECT_TRUE(DailyCell(0)->btn_noBuy->gameObject()->activeSelf());

  // A cell showing a copy from before a change nobody announced.
  auto& live = ShopSystem::Instance().dailyPackDataList;
  live[0].todayBuyCount = 0;
  Rebuild();
  ASSERT_FALSE(DailyCell(0)->sellOut);
  live[0].todayBuyCount = 1;
  coins = Currencies::Coins();
  Press(DailyCell(0)->btn_buy);
  RunFrames(6);
  EXPECT_EQ(Currencies::Coins(), coins) << "a sold-out deal was sold";
  EXPECT_EQ(live[0].todayBuyCount, 1);
  EXPECT_NE(SavedDaily().find("\"todayBuyCount\":1"), std::string::npos) << SavedDaily();
  EXPECT_TRUE(DailyCell(0)->sellOut) << "the page kept the stale copy";
}

// The page shows the live stock whenever the pager brings it into view.
TEST_F(ShopPageTest, ThePageIsRebuiltWhenItComesIntoView) {
  Stock({ShopPackData("deal", {{"coins", 50}}, 2, 30, CurrencyID::Coins)});
  Rebuild();
  HVPageView::SkipToPage(UI_MainMenu::kPlay);
  RunFrames(60);
  ShopSystem::Instance().dailyPackDataList[0].todayBuyCount = 2;  // changed without a word
  engine::Transform* tab = UI_MainMenu::Instance()->transform()->Find("PageView/Tabbar/Tab0");
  TapOn(tab);
  RunFrames(60);
  ASSERT_EQ(HVPageView::current->CurrentPage(), UI_MainMenu::kShop);
  EXPECT_TRUE(DailyCell(0)->sellOut);
}

// An advert deal is granted once the advert has played, and only then.
TEST_F(ShopPageTest, AnAdvertDealIsGrantedWhenTheAdvertEnds) {
  Stock({ShopPackData("ad", {{"gems", 5}}, 2, 0, CurrencyID::AD)});
  ASSERT_TRUE(RunUntil([] { return TimeManager::IsGetServerUtcSuccess(); }, 10));
  Rebuild();
  int32_t gems = Currencies::Gems();
  Press(DailyCell(0)->btn_watchAD);
  EXPECT_EQ(Currencies::Gems(), gems) << "granted before the advert played";
  ASSERT_TRUE(RunUntil([&] { return Currencies::Gems() == gems + 5; }, 10));
  RunFrames(30);
  EXPECT_EQ(Currencies::Gems(), gems + 5);
  EXPECT_EQ(ShopSystem::Instance().dailyPackDataList[0].todayBuyCount, 1);
}

// Short of coins or gems: on the shop page the page scrolls to that section; elsewhere the in-game
// shop opens on it.
TEST_F(ShopPageTest, NotEnoughOpensTheSectionOfThatCurrency) {
  struct Row {
    CurrencyID currency;
    bool onShopPage;
    int32_t section;
  };
  const Row rows[] = {
      {CurrencyID::Gems, true, shoppage::kTopGem},
      {CurrencyID::Coins, true, shoppage::kTopCoin},
      {CurrencyID::Gems, false, shoppage::kTopGem},
      {CurrencyID::Coins, false, shoppage::kTopCoin},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(std::to_string(static_cast<int>(r.currency)) + (r.onShopPage ? " page" : " elsewhere"));
    HVPageView::SkipToPage(r.onShopPage ? 0 : 2);
    RunFrames(60);
    Stock({ShopPackData("dear", {{"coins", 1}}, 1, 100000, r.currency)});
    Rebuild();
    int32_t coins = Currencies::Coins(), gems = Currencies::Gems();
    if (r.onShopPage) {
      Press(DailyCell(0)->btn_buy);
      Advance(1.0);
      UI_ShopContainer* c = Page();
      float target = c->TargetFor(r.section, page->scrollViewHeight);
      EXPECT_GT(target, 0);
      EXPECT_NEAR(c->transform()->localPosition().y, target, 1.0f);
      EXPECT_EQ(HVPageView::current->CurrentPage(), 0);
    } else {
      UI_InternalShop* open = nullptr;
      EXPECT_FALSE(UISystem::Instance()->TryGetUIOnlyOpen("UI_InternalShop", open));
      Press(DailyCell(0)->btn_buy);
      ASSERT_TRUE(RunUntil([&] { return UISystem::Instance()->TryGetUIOnlyOpen("UI_InternalShop", open) && open; }, 5));
      Advance(1.5);
      EXPECT_EQ(open->openUIType, r.section);
      UI_ShopContainer* c = open->uI_ShopContainer;
      EXPECT_NEAR(c->transform()->localPosition().y, c->TargetFor(r.section, open->scrollViewHeight), 1.0f);
      open->CloseButton();
      RunFrames(60);
    }
    EXPECT_EQ(Currencies::Coins(), coins);
    EXPECT_EQ(Currencies::Gems(), gems);
    EXPECT_EQ(ShopSystem::Instance().dailyPackDataList[0].todayBuyCount, 0);
  }
}

// A gem pack for money: the cell shows the store's price, and the purchase grants its gems once on
// success, and nothing on failure or cancel.
TEST_F(ShopPageTest, AGemPackForMoneyFollowsTheStoreOutcome) {
  auto* standIn = native::StandIn::Current();
  standIn->settings().prices["40"] = {{"price", "4,99 €"}, {"usd", 4.99}, {"title", "Gems"}, {"descStr", ""}};
  Stock({});
  Rebuild();
  RunFrames(10);
  UI_Shop_NormalItem* cell = Page()->shop_Gems->shopItemArray.at(0);
  EXPECT_EQ(cell->lbl_Paycost->text, "4,99 €");
  struct Row {
    const char* outcome;
    int32_t granted;
  };
  const Row rows[] = {{"failure", 0}, {"cancel", 0}, {"success", 120}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.outcome);
    standIn->settings().billingOutcome = r.outcome;
    int32_t gems = Currencies::Gems();
    Press(cell->btn_buy);
    RunFrames(30);
    EXPECT_EQ(Currencies::Gems(), gems + r.granted);
    EXPECT_EQ(SaveUtils::GetInt(Currencies::kGemsKey, -1), Currencies::Gems());
  }
  // A record delivered again (the store's re-delivery of an order) grants nothing more.
  int32_t gems = Currencies::Gems();
  Billing::Instance().QueryOrder();
  RunFrames(30);
  EXPECT_EQ(Currencies::Gems(), gems);
}

// The advert removal's repurchase grants its own 100 gems even when the plain removal pack (no
// rewards, same save id) was made first, and restarts the 30 days.
TEST_F(ShopPageTest, TheRemovalRepurchaseGrantsItsOwnBonus) {
  PayPackDefinition::Create("skipAd", "46", {}, 14.99f);
  PlayerData::buyADTime() = TimeManager::UtcNow().AddDays(-31);
  GameManager::SavePlayerData_ReceivebuyADTime();
  Stock({});
  Rebuild();
  UI_Shop_AD* ad = Page()->ui_Shop_AD.get();
  ASSERT_EQ(ad->CurrentView(), UI_Shop_AD::View::Repurchase);
  EXPECT_EQ(ad->text_num1->text, "+100");
  int32_t gems = Currencies::Gems();
  Press(ad->btn_repurchaseBuy);
  RunFrames(30);
  EXPECT_EQ(Currencies::Gems(), gems + 100);
  EXPECT_EQ(SaveUtils::GetInt(Currencies::kGemsKey, -1), gems + 100);
  EXPECT_EQ(ad->CurrentView(), UI_Shop_AD::View::Bought);
  EXPECT_EQ(UI_Shop_AD::ViewFor(PlayerData::buyADTime(), TimeManager::UtcNow().AddDays(29)), UI_Shop_AD::View::Bought);
}

// A purchase whose payment arrives after the in-game shop was closed is still credited, once.
TEST_F(ShopPageTest, APaymentArrivingAfterTheShopClosedIsCreditedOnce) {
  auto* standIn = native::StandIn::Current();
  standIn->settings().callbackDelayMs = 300;
  Stock({});
  UI_InternalShop::Open(shoppage::kTopGem);
  UI_InternalShop* open = nullptr;
  ASSERT_TRUE(RunUntil([&] { return UISystem::Instance()->TryGetUIOnlyOpen("UI_InternalShop", open) && open; }, 5));
  Advance(1.0);
  int32_t gems = Currencies::Gems();
  Press(open->uI_ShopContainer->shop_Gems->shopItemArray.at(0)->btn_buy);
  open->CloseButton();
  Advance(2.0);
  EXPECT_EQ(Currencies::Gems(), gems + 120);
  Billing::Instance().QueryOrder();
  Advance(2.0);
  EXPECT_EQ(Currencies::Gems(), gems + 120);
}

// Each container asks for the prices of every pack it shows, packs built in code included, and
// keeps its own price handlers: the popup's rebuild leaves the page's cells waiting for theirs.
TEST_F(ShopPageTest, EachContainerPricesEveryPackItShows) {
  auto* standIn = native::StandIn::Current();
  standIn->settings().callbackDelayMs = 500;
  standIn->settings().prices["90"] = {{"price", "9,00 €"}, {"usd", 9.0}, {"title", ""}, {"descStr", ""}};
  Stock({});
  // A pack made in code, outside the pay pack table, with a pay id never priced before.
  ShopSystem::Instance().gemsPayPackDefList = {PayPackDefinition::Create("gems_code", "90", {{"gems", 70}}, 8.99f)};
  Rebuild();  // the page asks; the answer is still on its way
  UI_InternalShop::Open(shoppage::kTopNone);
  UI_InternalShop* open = nullptr;
  ASSERT_TRUE(RunUntil([&] { return UISystem::Instance()->TryGetUIOnlyOpen("UI_InternalShop", open) && open; }, 5));
  RunFrames(3);
  EXPECT_EQ(Page()->shop_Gems->shopItemArray.at(0)->lbl_Paycost->text, "US$8.99");
  Advance(2.0);
  for (UI_ShopContainer* c : {Page(), open->uI_ShopContainer}) {
    EXPECT_EQ(c->shop_Gems->shopItemArray.at(0)->lbl_Paycost->text, "9,00 €");
    // The code-built offers show the store's price too.
    UI_Shop_OfferItem* offer = c->uI_Shop_Offer->offerItemList.at(0).get();
    std::string payId = offer->packDef->PayIdText();
    auto known = Billing::Instance().tryGetPriceText(payId);
    ASSERT_TRUE(known.has_value()) << payId;
    EXPECT_EQ(offer->txt_Paycost->text, *known);
  }
}

// The shop tab's badge on the main menu: up while a free or advert deal is left and the shop page is
// not in view; buying the last such deal takes it down.
TEST_F(ShopPageTest, TheShopTabBadgeShowsWhileAFreeOrAdvertDealIsLeft) {
  UI_MainMenu* menu = UI_MainMenu::Instance();
  ASSERT_NE(menu, nullptr);
  ASSERT_NE(menu->curPageIndex, UI_MainMenu::kShop);
  auto badge = [&] { return menu->redPoint.at(UI_MainMenu::kShop)->activeSelf(); };
  auto soldOut = [](ShopPackData p) {
    p.todayBuyCount = p.countLimit;
    return p;
  };
  const ShopPackData free("free", {{"coins", 50}}, 1, 0, CurrencyID::Free);
  const ShopPackData advert("advert", {{"gems", 5}}, 2, 0, CurrencyID::AD);
  const ShopPackData coins("coins", {{"Energy_2", 1}}, 1, 30, CurrencyID::Coins);
  struct Row {
    const char* what;
    std::vector<ShopPackData> daily;
    bool badge;
  };
  const Row rows[] = {
      {"a free deal left", {free, coins}, true},
      {"an advert deal left", {soldOut(free), advert}, true},
      {"free and advert deals sold out", {soldOut(free), soldOut(advert), coins}, false},
      {"only priced deals", {coins}, false},
  };
  for (const Row& r : rows) {
    Stock(r.daily);
    Rebuild();
    EXPECT_EQ(badge(), r.badge) << r.what;
  }
  // Buying the only free deal left takes the badge down at once.
  Stock({free, coins});
  Rebuild();
  ASSERT_TRUE(badge());
  Press(DailyCell(0)->btn_buy);
  EXPECT_FALSE(badge());
  // On the shop page it stays down; leaving the page shows what the deals said last.
  Stock({free});
  HVPageView::SkipToPage(UI_MainMenu::kShop);
  Rebuild();
  EXPECT_FALSE(badge());
  HVPageView::SkipToPage(UI_MainMenu::kPlay);
  EXPECT_TRUE(badge());
}

// What the page draws stays inside its frames: each daily badge in its cell's top right corner,
// clear of the cell's info button, and the re-roll buttons within the cells' width of their section.
TEST_F(ShopPageTest, BadgesAndRerollButtonsSitInsideTheirFrames) {
  Stock({ShopPackData("free", {{"coins", 50}}, 1, 0, CurrencyID::Free),
         ShopPackData("advert", {{"Energy_2", 1}}, 2, 0, CurrencyID::AD),
         ShopPackData("coins", {{"Energy_2", 1}}, 1, 30, CurrencyID::Coins)});
  HVPageView::SkipToPage(UI_MainMenu::kShop);
  Rebuild();
  auto bounds = [](const engine::Component* c) {
    auto* canvas = c->gameObject()->GetComponentInParent<engine::Canvas>();
    const engine::Camera* cam = canvas && canvas->rootCanvas() ? canvas->rootCanvas()->eventCamera() : nullptr;
    return engine::RectTransformUtility::ScreenBounds(c->gameObject()->rectTransform(), cam);
  };
  auto inside = [](const engine::Rect& in, const engine::Rect& out) {
    return in.x >= out.x && in.xMax() <= out.xMax() && in.y >= out.y && in.y + in.height <= out.y + out.height;
  };
  auto overlap = [](const engine::Rect& a, const engine::Rect& b) {
    return a.x < b.xMax() && b.x < a.xMax() && a.y < b.y + b.height && b.y < a.y + a.height;
  };
  // The free and the advert deal carry a badge; the advert deal's energy also has an info button.
  for (size_t i = 0; i < 2; ++i) {
    UI_Shop_NormalItem* cell = DailyCell(i);
    ASSERT_NE(cell->redPoint, nullptr) << i;
    ASSERT_TRUE(cell->redPoint->activeInHierarchy()) << i;
    engine::Rect dot = bounds(cell->redPoint->transform()), box = bounds(cell);
    EXPECT_TRUE(inside(dot, box)) << i;
    // The corner: the badge's outer edges lie near the cell's right edge and its top edge, whichever
    // way the screen's y runs.
    EXPECT_LE(box.xMax() - dot.xMax(), 0.08f * box.width) << i;
    const float top = std::min(dot.y - box.y, box.y + box.height - (dot.y + dot.height));
    EXPECT_LE(top, 0.08f * box.height) << i;
    if (cell->btn_info && cell->btn_info->gameObject()->activeInHierarchy())
      EXPECT_FALSE(overlap(dot, bounds(cell->btn_info))) << i;
  }
  UI_Shop_RerollSection* sections[] = {Page()->shop_MainLineTask.get(), Page()->shop_Discount.get()};
  ASSERT_TRUE(Page()->shop_MainLineTask && Page()->shop_MainLineTask->gameObject()->activeInHierarchy());
  for (UI_Shop_RerollSection* s : sections) {
    if (!s || !s->gameObject()->activeInHierarchy()) continue;
    // The section's frame is drawn along its edge: the cells keep 20 of its 1040 clear, so do these.
    const engine::Rect box = bounds(s);
    const float left = box.x + box.width * 20 / 1040, right = box.xMax() - box.width * 20 / 1040;
    for (engine::Button* b : {s->btn_Refresh, s->btn_watchAD, s->btn_nOAD}) {
      ASSERT_NE(b, nullptr);
      engine::Rect r = bounds(b);
      EXPECT_GE(r.x, left - 0.5f) << s->gameObject()->name() << "/" << b->gameObject()->name();
      EXPECT_LE(r.xMax(), right + 0.5f) << s->gameObject()->name() << "/" << b->gameObject()->name();
    }
    EXPECT_FALSE(overlap(bounds(s->btn_Refresh), bounds(s->btn_watchAD))) << s->gameObject()->name();
  }
}

// The weekly card is active for seven days from its purchase, whatever weekday it was bought on.
// A drag on the page moves its list by about the finger's move, however slowly the finger goes: a
// drag under the click distance in every frame raises no drag step, and must not fling the list
// to its end on release.
TEST_F(ShopPageTest, ADragMovesTheListByAboutTheFingersMove) {
  struct Row {
    const char* name;
    float perFrame;
    int frames;
  };
  const Row rows[] = {{"slow", 100.f / 60, 60}, {"steady", 6, 50}, {"fast", 15, 30}};
  engine::Transform* tab = UI_MainMenu::Instance()->transform()->Find("PageView/Tabbar/Tab0");
  const float W = engine::Screen::width(), H = engine::Screen::height();
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    TapOn(tab);
    RunFrames(60);
    ASSERT_EQ(HVPageView::current->CurrentPage(), UI_MainMenu::kShop);
    ASSERT_TRUE(HVPageView::current->mVScrollRect);
    engine::RectTransform* list = HVPageView::current->mVScrollRect->content;
    ASSERT_EQ(list->localPosition().y, 0);
    engine::Input::QueueMouseMove({W / 2, H / 2});
    RunFrames(1);
    engine::Input::QueueMouseButton(0, true);
    RunFrames(1);
    for (int i = 1; i <= r.frames; ++i) {
      engine::Input::QueueMouseMove({W / 2, H / 2 + static_cast<float>(i) * r.perFrame});
      RunFrames(1);
    }
    engine::Input::QueueMouseButton(0, false);
    RunFrames(180);
    const float move = r.perFrame * static_cast<float>(r.frames), y = list->localPosition().y;
    EXPECT_GE(y, 0.9f * move);
    EXPECT_LE(y, 2 * move + 60) << "the list was flung on";
    HVPageView::SkipToPage(UI_MainMenu::kPlay);
    RunFrames(60);
  }
}

// --- before shown --------------------------------------------------------------------------------

// Before the player ever turns to the shop its sections are not made, yet the shop tab's badge
// says what the daily deals would, and the page shows them as soon as the pager comes to it or to
// its neighbour, where a drag would show it.
class ShopPageBeforeShownTest : public ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    clock().SetUtcNow(DateTime(2026, 3, 14, 12, 0, 0, DateTimeKind::Utc));
    ASSERT_TRUE(Boot());
  }
};

TEST_F(ShopPageBeforeShownTest, TheBadgeFollowsTheDealsAndThePageIsMadeWhenNear) {
  Page_Shop* page = Page_Shop::Instance();
  UI_MainMenu* menu = UI_MainMenu::Instance();
  ASSERT_TRUE(page && menu);
  ASSERT_TRUE(RunUntil([] { return TimeManager::IsGetServerUtcSuccess(); }, 10));
  auto badge = [&] { return menu->redPoint.at(UI_MainMenu::kShop)->activeSelf(); };
  auto soldOut = [](ShopPackData p) {
    p.todayBuyCount = p.countLimit;
    return p;
  };
  const ShopPackData free("free", {{"coins", 50}}, 1, 0, CurrencyID::Free);
  const ShopPackData advert("advert", {{"gems", 5}}, 2, 0, CurrencyID::AD);
  const ShopPackData coins("coins", {{"Energy_2", 1}}, 1, 30, CurrencyID::Coins);
  const ShopPackData unlimited("unlimited", {{"coins", 20}}, 0, 0, CurrencyID::Free);
  struct Row {
    const char* what;
    std::vector<ShopPackData> daily;
    bool badge;
  };
  const Row rows[] = {
      {"a free deal left", {free, coins}, true},
      {"an advert deal left", {soldOut(free), advert}, true},
      {"free and advert deals sold out", {soldOut(free), soldOut(advert), coins}, false},
      {"only priced deals", {coins}, false},
      {"a free deal among sold-out ones", {soldOut(advert), coins, free}, true},
      {"a free deal without a limit where a sold-out one was", {unlimited, coins}, true},
  };
  auto stock = [](const std::vector<ShopPackData>& daily) {
    for (size_t i = 0; i < daily.size(); ++i) {
      auto row = std::make_shared<ShopPackDefinition>();
      row->SaveID = daily[i].saveID;
      row->order = static_cast<int32_t>(i + 1);
      row->shopTag = ShopTag::daily;
      ShopPackDefinition::DefinitionMap()[daily[i].saveID] = row;
    }
    ShopSystem::Instance().dailyPackDataList = daily;
    ShopSystem::Instance().refreshShopAction.Invoke();
  };
  engine::Transform* tabs = menu->transform()->Find("PageView/Tabbar");
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    stock(r.daily);
    RunFrames(6);
    ASSERT_FALSE(page->Built()) << "a stock change made the sections of a page never shown";
    EXPECT_EQ(badge(), r.badge);
  }
  // The built page says the same of each stock once the player has been there.
  TapOn(tabs, "Tab0");
  RunFrames(40);
  ASSERT_TRUE(page->Built());
  UI_ShopContainer* c = page->uI_ShopContainer;
  ASSERT_TRUE(c->shop_Daily && c->shop_Gems && c->shop_Coins);
  EXPECT_TRUE(c->shop_Daily->gameObject()->activeInHierarchy());
  EXPECT_FALSE(c->shop_Gems->shopItemArray.empty());
  EXPECT_GT(c->RebuildCount(), 0);
  TapOn(tabs, "Tab2");
  RunFrames(40);
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    stock(r.daily);
    RunFrames(6);
    EXPECT_EQ(badge(), r.badge);
  }
}

// The pager on the collection page, next to the shop, makes the shop's sections: a drag from there
// shows them.
TEST_F(ShopPageBeforeShownTest, TheCollectionPageNextToTheShopMakesItsSections) {
  Page_Shop* page = Page_Shop::Instance();
  ASSERT_NE(page, nullptr);
  engine::Transform* tabs = UI_MainMenu::Instance()->transform()->Find("PageView/Tabbar");
  TapOn(tabs, "Tab4");
  RunFrames(40);
  EXPECT_FALSE(page->Built()) << "a page away from the shop made its sections";
  TapOn(tabs, "Tab1");
  RunFrames(40);
  ASSERT_EQ(HVPageView::current->CurrentPage(), UI_MainMenu::kCollection);
  EXPECT_TRUE(page->Built());
  UI_ShopContainer* c = page->uI_ShopContainer;
  ASSERT_TRUE(c->shop_Daily && c->shop_Coins);
  EXPECT_GT(c->RebuildCount(), 0) << "the sections were started but not laid out";
}

// --- rules ---------------------------------------------------------------------------------------

TEST(ShopWeeklyCard, ActiveForSevenDaysFromThePurchase) {
  const DateTimeOffset saturday = Utc(2026, 3, 14);
  struct Row {
    DateTimeOffset bought, now;
    bool active;
  };
  const Row rows[] = {
      {saturday, Utc(2026, 3, 15), true},                     // bought on a Saturday, still on Sunday
      {saturday, Utc(2026, 3, 21, 11), true},                 // six days and 23 hours on
      {saturday, Utc(2026, 3, 21, 12), false},                // seven days on
      {DateTimeOffset::MinValue(), Utc(2026, 3, 15), false},  // never bought
      {Utc(2026, 3, 16), Utc(2026, 3, 15), false},            // a purchase time after now
  };
  for (const Row& r : rows) EXPECT_EQ(UI_Shop_MonthlyCard::IsCardActive(r.bought, r.now), r.active) << r.now.ToString();
}

// The advert removal's view by the time since its purchase.
TEST(ShopAdRemoval, ViewByTheTimeSinceThePurchase) {
  const DateTimeOffset now = Utc(2026, 3, 14);
  using V = UI_Shop_AD::View;
  struct Row {
    DateTimeOffset bought;
    V view;
  };
  const Row rows[] = {
      {Utc(2026, 3, 4), V::Bought},       // 10 days ago
      {Utc(2026, 2, 11), V::Repurchase},  // 31 days ago
      {Utc(2026, 2, 8), V::NotBought},    // 34 days ago
      {DateTimeOffset::MinValue(), V::NotBought},
  };
  for (const Row& r : rows) EXPECT_EQ(UI_Shop_AD::ViewFor(r.bought, now), r.view) << r.bought.ToString();
}

// The page's reference height: the canvas's 1920, or a relatively taller screen's own.
TEST(ShopPageHeight, ReferenceHeightFollowsTallScreens) {
  EXPECT_FLOAT_EQ(Page_Shop::ReferenceHeight(1080, 1920), 1920);
  EXPECT_FLOAT_EQ(Page_Shop::ReferenceHeight(1080, 2400), 2400);
  EXPECT_FLOAT_EQ(Page_Shop::ReferenceHeight(1440, 2560), 1920);
}

// The daily selection: one pack per order group, turning with the day of the year.
TEST(ShopDailySelection, OnePackPerOrderGroupByTheDayOfTheYear) {
  auto row = [](const std::string& id, int32_t order) {
    auto r = std::make_shared<ShopPackDefinition>();
    r->SaveID = id;
    r->order = order;
    ShopPackDefinition::DefinitionMap()[id] = r;
  };
  row("A", 1);
  row("B", 1);
  row("C", 2);
  std::vector<ShopPackData> packs = {ShopPackData("A", {{"coins", 1}}, 1, 1, CurrencyID::Coins),
                                     ShopPackData("B", {{"coins", 1}}, 1, 1, CurrencyID::Coins),
                                     ShopPackData("C", {{"coins", 1}}, 1, 1, CurrencyID::Coins),
                                     ShopPackData("unknown", {{"coins", 1}}, 1, 1, CurrencyID::Coins)};
  auto ids = [&](const DateTimeOffset& day) {
    std::string s;
    for (auto& p : UI_Shop_Daily::GetShopPackDataList(packs, day)) s += p.saveID;
    return s;
  };
  EXPECT_EQ(ids(Utc(2026, 2, 5)), "AC");  // day 36
  EXPECT_EQ(ids(Utc(2026, 2, 6)), "BC");  // day 37
  ShopPackDefinition::DefinitionMap().clear();
}

}  // namespace
}  // namespace kastel::test
