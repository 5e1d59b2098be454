#include "ShellTestSupport.h"
#include "engine/Clock.h"
#include "game/PlayerData.h"
#include "game/TimeManager.h"
#include "native/Settings.h"
#include "shell/TopPopup.h"
#include "shell/TopResourceManager.h"
#include "shell/UI_MainMenu.h"
#include "shop/GiftPackageDefinition.h"
#include "shop/page/Page_Shop.h"
#include "shop/page/UI_ShopContainer.h"
#include "social/LeagueManager.h"
#include "ui/HVPageView.h"
#include "ui/UI_Manager.h"

namespace kastel::test {
namespace {

class TopBarTest : public ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    clock().SetUtcNow(engine::DateTime(2026, 3, 14, 12, 0, 0, engine::DateTimeKind::Utc));
    ASSERT_TRUE(Boot());
    RunFrames(40);  // the bar lays its slots out 0.5 s after it was made
    bar = TopResourceManager::Instance();
    ASSERT_NE(bar, nullptr);
  }
  std::string Count(engine::GameObject* slot) { return TextOf(slot->transform(), "lbl_Count"); }
  TopResourceManager* bar = nullptr;
};

TEST_F(TopBarTest, CountersFollowTheWalletAndTheEnergyCountdownRuns) {
  ASSERT_TRUE(Currencies::Add(CurrencyID::Coins, 35, "test", true));
  ASSERT_TRUE(Currencies::Spend(CurrencyID::Gems, 20, "test"));
  EXPECT_EQ(Count(bar->gO_Coin), "135");
  EXPECT_EQ(Count(bar->gO_Gem), "80");
  // Spending energy starts the regeneration; the slot shows the time to the next unit.
  ASSERT_TRUE(Currencies::Spend(CurrencyID::Energy, 10, "test"));
  RunFrames(2);
  EXPECT_EQ(Count(bar->gO_Energy), "90");
  Advance(2.0);
  EXPECT_TRUE(Shown(bar->gO_Energy->transform(), "imgCountDown"));
  std::string text = TextOf(bar->gO_Energy->transform(), "lbl_EnergyRefreshCountDown");
  ASSERT_EQ(text.size(), 5u) << text;
  EXPECT_EQ(text.substr(0, 3), "01:") << text;  // about two minutes per unit, minutes and seconds
  // Energy back to full: the countdown holder hides at the next second.
  Currencies::Add(CurrencyID::Energy, 10, "test", true);
  Advance(1.5);
  EXPECT_FALSE(Shown(bar->gO_Energy->transform(), "imgCountDown"));
  // Four slots spread over the bar, evenly 260 apart at 1080 wide.
  EXPECT_NEAR(bar->gO_Energy->transform()->localPosition().x - bar->gO_Exp->transform()->localPosition().x, 260, 0.5f);
  bar->PlaceSlots(300);
  EXPECT_FLOAT_EQ(bar->gO_Gem->transform()->localPosition().x, -75);
}

TEST_F(TopBarTest, ANegativeAmountShowsAsItIsAndTheTweenChangesItLate) {
  auto* energy = bar->gO_Energy->GetComponent<UI_Currency_Item>();
  energy->SetCurrencyInfo(-4, false);
  EXPECT_EQ(Count(bar->gO_Energy), "-4");
  UI_Manager::InvokeRefreshEvent("needTween", "RefreshCurrency_Energy");
  EXPECT_EQ(Count(bar->gO_Energy), "-4");  // pulses first, then changes
  Advance(0.4);
  EXPECT_EQ(Count(bar->gO_Energy), std::to_string(Currencies::Energy()));
}

TEST_F(TopBarTest, TheTeamGiftMarkIsSilencedForTheWholeUtcDate) {
  // Two team-mates sent energy.
  LeagueManager::Instance()->chatMsgProfileCores.resize(2);
  auto* energy = bar->gO_Energy->GetComponent<UI_Currency_Item>();
  auto mark = [&] {
    energy->RefreshPiont();
    return Shown(bar->gO_Energy->transform(), "red_Point");
  };
  EXPECT_TRUE(mark());
  struct Case {
    const char* name;
    engine::DateTime seen;
    bool shown;
  } cases[] = {
      {"seen earlier today", {2026, 3, 14, 1, 0, 0, engine::DateTimeKind::Utc}, false},
      {"same day number, another month", {2026, 2, 14, 12, 0, 0, engine::DateTimeKind::Utc}, true},
      {"same day and month, another year", {2025, 3, 14, 12, 0, 0, engine::DateTimeKind::Utc}, true},
      {"yesterday", {2026, 3, 13, 23, 59, 0, engine::DateTimeKind::Utc}, true},
  };
  for (auto& c : cases) {
    SaveUtils::SetString("IsShowLeagueEnergyRedPiont", engine::DateTimeOffset(c.seen, engine::TimeSpan(0)).ToString());
    EXPECT_EQ(mark(), c.shown) << c.name;
  }
  SaveUtils::SetString("IsShowLeagueEnergyRedPiont", "not a date");
  EXPECT_TRUE(mark());
}

TEST_F(TopBarTest, SlotTapsOpenThePopupOrMoveToTheShop) {
  std::vector<int32_t> shopRequests;
  auto sub = TopResourceBar::onOpenShopPage().Add([&](int32_t t) { shopRequests.push_back(t); });
  bar->gO_Gem->GetComponent<engine::Button>()->onClick.Invoke();
  EXPECT_EQ(shopRequests, std::vector<int32_t>{4});
  EXPECT_FALSE(bar->gO_Gem->GetComponent<engine::Button>()->interactable());  // locked for 0.5 s
  Advance(0.6);
  EXPECT_TRUE(bar->gO_Gem->GetComponent<engine::Button>()->interactable());
  bar->gO_Energy->GetComponent<engine::Button>()->onClick.Invoke();
  ASSERT_TRUE(RunUntil([&] { return OpenPanel<TopPopup>("UIPanel_TopPopup") != nullptr; }, 3));
  // With a panel open, coins lead nowhere.
  bar->gO_Coin->GetComponent<engine::Button>()->onClick.Invoke();
  EXPECT_EQ(shopRequests.size(), 1u);
}

// A player's tap on the coin or gem counter on the play page: the menu turns to the shop page and
// the page scrolls to that section; the pager does not take the tap for a drag, so the shop stays,
// the tab highlight sits on the shop tab and the tabs keep working.
TEST_F(TopBarTest, ACounterTapLandsOnItsShopSection) {
  struct Row {
    const char* what;
    engine::GameObject* TopResourceManager::*slot;
    int32_t section;
  } rows[] = {{"coins", &TopResourceManager::gO_Coin, 3}, {"gems", &TopResourceManager::gO_Gem, 4}};
  engine::Transform* menu = UI_MainMenu::Instance()->transform();
  engine::Transform* tabs = menu->Find("PageView/Tabbar");
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    TapOn(tabs, "Tab2");
    Advance(1.5);
    ASSERT_EQ(HVPageView::current->CurrentPage(), UI_MainMenu::kPlay);
    TapOn((bar->*r.slot)->transform());
    Advance(1.5);
    EXPECT_EQ(HVPageView::current->CurrentPage(), UI_MainMenu::kShop);
    EXPECT_EQ(UI_MainMenu::Instance()->curPageIndex, UI_MainMenu::kShop);
    // The highlight over the shop tab, and the page's content at the shop page.
    auto middle = [](engine::Transform* t) {
      engine::Rect b = engine::RectTransformUtility::ScreenBounds(t->gameObject()->rectTransform(), nullptr);
      return b.x + b.width / 2;
    };
    EXPECT_NEAR(middle(Find(tabs, "SelectTab")), middle(Find(tabs, "Tab0")), 40.0f);
    Page_Shop* shop = Page_Shop::Instance();
    ASSERT_NE(shop, nullptr);
    UI_ShopContainer* c = shop->uI_ShopContainer;
    EXPECT_GT(c->TargetFor(r.section, shop->scrollViewHeight), 0);
    EXPECT_NEAR(c->transform()->localPosition().y, c->TargetFor(r.section, shop->scrollViewHeight), 1.0f);
    // The tabs still answer.
    TapOn(tabs, "Tab1");
    Advance(1.5);
    EXPECT_EQ(HVPageView::current->CurrentPage(), UI_MainMenu::kCollection);
    TapOn(tabs, "Tab0");
    Advance(1.5);
    EXPECT_EQ(HVPageView::current->CurrentPage(), UI_MainMenu::kShop);
  }
  // After all these page changes every tab still has its label.
  for (const char* tab : {"Tab0", "Tab1", "Tab2", "Tab3", "Tab4"}) EXPECT_TRUE(Shown(Find(tabs, tab), "Label")) << tab;
}

// The experience popup at a level's worth of experience shows that level's rewards: each picture in
// its slot, with its amount.
TEST_F(TopBarTest, TheExperiencePopupShowsTheLevelsRewardsWithAmounts) {
  PlayerData* player = GameManager::Instance()->playerData.get();
  ASSERT_NE(player, nullptr);
  player->AddExperience(player->NextExpLevelNeedExp());
  std::vector<MergeRewardItem> rewards;
  ASSERT_TRUE(player->CanCollectedExp(rewards));
  ASSERT_FALSE(rewards.empty());
  TapOn(bar->gO_Exp->transform());
  TopPopup* p = nullptr;
  ASSERT_TRUE(RunUntil(
      [&] {
        p = OpenPanel<TopPopup>("UIPanel_TopPopup");
        return p && !p->IsShowing;
      },
      5));
  RunFrames(5);
  ASSERT_EQ(p->saveBg.size(), rewards.size());
  for (size_t i = 0; i < rewards.size(); ++i) {
    SCOPED_TRACE(rewards[i].name);
    engine::Transform* cell = p->saveBg[i]->transform();
    EXPECT_TRUE(Shown(cell, "bg")) << "the reward's slot is hidden";
    engine::Transform* slot = Find(cell, "bg");
    ASSERT_TRUE(slot);
    EXPECT_GT(slot->childCount(), 0) << "no picture in the slot";
    EXPECT_TRUE(Shown(cell, "NeedItemNum"));
    EXPECT_EQ(TextOf(cell, "NeedItemNum"), "x" + std::to_string(rewards[i].num));
  }
}

class EnergyPopupTest : public TopBarTest {
 protected:
  TopPopup* OpenEnergy() {
    UISystem::Instance()->ShowUI(std::make_shared<TopPopupData>(TopResourceType::Energy));
    EXPECT_TRUE(RunUntil(
        [&] {
          auto* p = OpenPanel<TopPopup>("UIPanel_TopPopup");
          return p && !p->IsShowing;
        },
        5));
    return OpenPanel<TopPopup>("UIPanel_TopPopup");
  }
  std::string Price(TopPopup* p) { return p->energyCostText->text; }
};

TEST_F(EnergyPopupTest, GemPriceDoublesThroughTheUtcDayAndStartsAgainAtFive) {
  Currencies::Add(CurrencyID::Gems, 1000, "test", true);
  TopPopup* p = OpenEnergy();
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(Price(p), "5");
  std::vector<int32_t> paid;
  for (int i = 0; i < 7; ++i) {
    int32_t before = Currencies::Gems();
    int32_t energy = Currencies::Energy();
    Click(p->transform(), "btn_CostGem");
    paid.push_back(before - Currencies::Gems());
    EXPECT_EQ(Currencies::Energy(), energy + 100);
  }
  EXPECT_EQ(paid, (std::vector<int32_t>{5, 10, 20, 40, 80, 100, 100}));
  EXPECT_EQ(SaveUtils::GetInt("PlayerEnergyCost", 0), 100);
  EXPECT_EQ(Price(p), "100");
  // The next UTC day (of the server-corrected clock) starts at 5 again.
  TimeManager::serverTime().serverUtcNow = [] { return TimeManager::UtcNow(); };
  clock().ShiftWallClock(engine::TimeSpan::FromHours(13));
  int32_t before = Currencies::Gems();
  Click(p->transform(), "btn_CostGem");
  EXPECT_EQ(before - Currencies::Gems(), 5);
}

TEST_F(EnergyPopupTest, NotEnoughGemsBuysNothing) {
  Currencies::Spend(CurrencyID::Gems, Currencies::Gems() - 3, "test");
  TopPopup* p = OpenEnergy();
  int32_t energy = Currencies::Energy();
  Click(p->transform(), "btn_CostGem");
  EXPECT_EQ(Currencies::Gems(), 3);
  EXPECT_EQ(Currencies::Energy(), energy);
  EXPECT_EQ(Price(p), "5");
}

TEST_F(EnergyPopupTest, WithNoEnergyTheTutorialGivesOneFreePurchase) {
  std::vector<std::string> tutors;
  ShellNeighbours::Get().runTutorWithName = [&](const std::string& t) {
    tutors.push_back(t);
    return true;
  };
  Currencies::Spend(CurrencyID::Energy, Currencies::Energy(), "test");
  int32_t gems = Currencies::Gems();
  TopPopup* p = OpenEnergy();
  EXPECT_EQ(tutors, std::vector<std::string>{"KivUseEnergy"});
  EXPECT_TRUE(p->energyTutorialFreeText->gameObject()->activeSelf());
  Click(p->transform(), "btn_CostGem");
  EXPECT_EQ(Currencies::Gems(), gems);
  EXPECT_EQ(Currencies::Energy(), 100);
  EXPECT_EQ(Price(p), "5");  // the price did not move
  UISystem::Instance()->HideUI(p);
  RunFrames(30);
  Currencies::Spend(CurrencyID::Energy, Currencies::Energy(), "test");
  p = OpenEnergy();
  EXPECT_FALSE(p->energyTutorialFreeText->gameObject()->activeSelf());  // once only
  EXPECT_EQ(tutors.size(), 1u);
}

TEST_F(EnergyPopupTest, AnAdvertGivesFiftyEnergyThroughTheRewardsPopup) {
  TopPopup* p = OpenEnergy();
  EXPECT_EQ(p->txtRewardCount->text, "50");
  int32_t energy = Currencies::Energy();
  Click(p->transform(), "btn_AD");
  // The stand-in's advert plays to its end; the energy is credited as the rewards popup opens.
  ASSERT_TRUE(RunUntil([&] { return Currencies::Energy() == energy + 50; }, 10));
  EXPECT_TRUE(RunUntil([&] { return OpenPanel<UIPanelBase>("UIPanel_ShowRewards") != nullptr; }, 3));
  // No advert to be had: the reward is parked for later.
  native::StandIn::Current()->settings().rewardedFill = false;
  p->ClickWatchAD();
  ASSERT_TRUE(RunUntil([] { return !GameManager::Instance()->rewardList.empty(); }, 30));
  ASSERT_EQ(GameManager::Instance()->rewardList.size(), 1u);
  EXPECT_EQ(GameManager::Instance()->rewardList[0].num, 50);
  EXPECT_EQ(GameManager::Instance()->adTag, 2);
  Advance(5);  // the "no video" tip goes
}

TEST_F(EnergyPopupTest, TheDailyPackShowsGiftPackOneThousandFour) {
  const GiftPackageDefinition* pack = GiftPackageDefinition::Find(1004);
  ASSERT_NE(pack, nullptr);
  native::StandIn::Current()->settings().prices[pack->UnityID] = {
      {"price", "1,09 €"}, {"usd", 0.99}, {"title", "Energy"}, {"descStr", ""}};
  TopPopup* p = OpenEnergy();
  EXPECT_EQ(p->txtKind->text, "Daily Energy Pack");
  // The store's price text, not the table's dollars.
  EXPECT_TRUE(RunUntil([&] { return p->discountPrice->text == "1,09 €"; }, 3)) << p->discountPrice->text;
  EXPECT_EQ(p->dailyPackItemLabels[0]->text, "+50");   // gems
  EXPECT_EQ(p->dailyPackItemLabels[1]->text, "+500");  // coins
  EXPECT_EQ(p->dailyPackItemLabels[2]->text, "+300");  // energy
  EXPECT_TRUE(p->btn_CostMoney->gameObject()->activeSelf());
  PlayerData::BuyDailyEnergyTime() = TimeManager::UtcNow();
  p->SellOut();
  EXPECT_TRUE(p->btn_CostMoney_Not->gameObject()->activeSelf());
  EXPECT_FALSE(p->btn_CostMoney->gameObject()->activeSelf());
}

}  // namespace
}  // namespace kastel::test
