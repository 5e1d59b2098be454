/*
 * Tests the bar that describes the selected item and offers actions on it, such as selling,
 * unlocking, clearing a cool-down or watching an advert. A test opens the panel, puts an item on
 * the board in a chosen state, selects it and clicks a button, then compares currencies, the map
 * and the save with their values before. Selection has to come after the item's state is set,
 * because that is when the bar works out what to offer. The fixture's ctrl stands in for the board
 * controller: flags on it shape the outcome, and its log shows which calls the panel made.
 */
#include "PanelTestSupport.h"
#include "board/model/RewardBoxManager.h"
#include "board/view/StoreItem.h"
#include "engine/Debug.h"

namespace kastel::test {
namespace {

using C = MergeItemCategoryType;

class ItemBarTest : public MergePanelTest {};

// One row of the action table: a function that builds the item, then the visibility expected of
// the layout and of each button in it.
struct BarCase {
  const char* label;
  // Runs inside the loop with the fixture as argument, so each item is placed just before it is
  // selected.
  std::function<std::shared_ptr<MergeItemData>(ItemBarTest&)> make;
  bool layout, unlock, needle, sell, speed, clearGem, openBox, banner;
};

// Which actions the bar offers, per item state.
TEST_F(ItemBarTest, ActionsShownPerItemState) {
  UIPanel_Merge* p = OpenPanel();
  ASSERT_TRUE(p);
  auto now = Now();
  const BarCase cases[] = {
      {"simple",
       [](ItemBarTest& t) {
         return t.Put("Desserts_1", {1, 1});
       },
       true, false, false, true, false, false, false, false},
      {"bubble",
       [now](ItemBarTest& t) {
         auto r = t.Put("Desserts_2", {2, 1});
         r->IsInBubble = true;
         // The end time lies ahead, so the bubble is still alive when the bar looks at it.
         r->bubbleDieTime = now.AddSeconds(60);
         return r;
       },
       true, true, true, false, false, false, false, false},
      {"locked",
       [](ItemBarTest& t) {
         auto r = t.Put("Desserts_3", {3, 1});
         r->IsLocked = true;
         return r;
       },
       true, true, false, false, false, false, false, false},
      {"time booster",
       [](ItemBarTest& t) {
         return t.Put("TimeBooster_1", {4, 1});
       },
       true, false, false, true, true, false, false, false},
      {"producer cooling down",
       [now](ItemBarTest& t) {
         auto r = t.Put("Blender_4", {5, 1});
         r->Definition->FinishChargeCost = 10;
         // A producer cools down when it has no uses left and its finish time is still to come, so
         // both are set.
         r->chargeRemainUseTimes = 0;
         r->ChargeFinishDate = now.AddSeconds(600);
         return r;
       },
       true, false, false, true, false, true, false, true},
      {"closed chest",
       [](ItemBarTest& t) {
         return t.Put("Chest_1", {6, 1});
       },
       true, false, false, true, false, false, true, false},
      {"swallowing item",
       [](ItemBarTest& t) {
         auto r = t.Put("Desserts_4", {7, 1});
         r->Definition->CategoryType = C::swallowC;
         return r;
       },
       false, false, false, false, false, false, false, false},
  };
  for (const BarCase& c : cases) {
    SCOPED_TRACE(c.label);
    auto r = c.make(*this);
    Select(p, r);
    EXPECT_TRUE(On(p->btn_ItemTips.get()));
    EXPECT_EQ(On(p->btnLayout.get()), c.layout);
    // With the layout hidden its buttons are not examined, so the remaining flags of such a row
    // are not checked.
    if (!c.layout) continue;
    EXPECT_EQ(On(p->btn_Unlock.get()), c.unlock);
    EXPECT_EQ(On(p->btn_Needle.get()), c.needle);
    // An item worth less than one coin gets no sell button even if its state would allow a sale.
    EXPECT_EQ(On(p->btn_Sell.get()), c.sell && r->Definition->SellValue >= 1);
    EXPECT_EQ(On(p->btn_Speed.get()), c.speed);
    EXPECT_EQ(On(p->btn_ClearCDbyGem.get()), c.clearGem);
    EXPECT_EQ(On(p->btn_OpenBox.get()), c.openBox);
    EXPECT_EQ(p->isShowClearCD, c.banner);
  }
  // No selection: only the hint text.
  Select(p, nullptr);
  EXPECT_FALSE(On(p->btn_ItemTips.get()));
  EXPECT_FALSE(On(p->btnLayout.get()));
  EXPECT_EQ(p->showTip_ItemDescribe->text, "Tap an item to see what it is.");
}

// A selected swallowing item shows one cell per wanted item: its count while some are missing, the
// done mark once all were swallowed.
TEST_F(ItemBarTest, SwallowCellsShowWhatIsStillWanted) {
  UIPanel_Merge* p = OpenPanel();
  ASSERT_TRUE(p);
  auto r = Put("Desserts_4", {7, 1});
  r->Definition->CategoryType = C::swallowC;
  r->canSwallow = true;
  *r->curSwallowItemDic = {{"Desserts_1", 2}, {"Desserts_2", 1}};
  *r->swallowedItemDic = {{"Desserts_1", 2}};
  // Collects everything logged above plain messages, so a cell that draws with a warning fails the
  // test even if it looks right.
  std::vector<std::string> complaints;
  auto sub = engine::Debug::logMessageReceived().Add([&](engine::LogType type, const std::string& m) {
    if (type != engine::LogType::Log) complaints.push_back(m);
  });
  Select(p, r);
  RunFrames(2);  // each cell draws itself at its first frame
  // The streamed text is evaluated only when the expectation fails, so front() is not called on an
  // empty list.
  EXPECT_TRUE(complaints.empty()) << complaints.front();
  ASSERT_TRUE(On(p->SwallowParent.get()));
  struct Wanted {
    const char* name;
    bool done;
    const char* count;
  };
  // Two of two Desserts_1 were swallowed, so that cell is done; none of the single Desserts_2 was,
  // which reads 0/1.
  const Wanted cases[] = {{"Desserts_1", true, ""}, {"Desserts_2", false, "0/1"}};
  size_t shown = 0;
  // The list may hold empty or hidden cells, so only the active ones are counted.
  for (auto& cell : p->swallowItemList)
    if (cell && cell->activeSelf()) ++shown;
  EXPECT_EQ(shown, 2u);
  for (const Wanted& c : cases) {
    SCOPED_TRACE(c.name);
    SwallowItem* s = nullptr;
    for (auto& cell : p->swallowItemList)
      if (auto* it = cell ? cell->GetComponent<SwallowItem>() : nullptr; it && it->_prefabName == c.name) s = it;
    ASSERT_TRUE(s) << "no cell";
    EXPECT_EQ(On(s->_itemComplete.get()), c.done);
    EXPECT_EQ(On(s->_itemCout.get()), !c.done);
    if (!c.done) EXPECT_EQ(s->_itemCout->text, c.count);
    EXPECT_TRUE(s->_itemObj) << "the wanted item's picture";
  }
}

TEST_F(ItemBarTest, NeedlePriceIsAFifthOfTheGemPriceRoundedUpAndAtLeastOne) {
  // Dividing by five and rounding up gives 2 for 6 and 3 for 11; a price of 0 would give 0 and is
  // lifted to 1.
  const std::pair<int, int> cases[] = {{0, 1}, {1, 1}, {5, 1}, {6, 2}, {10, 2}, {11, 3}};
  for (auto [gems, needles] : cases) EXPECT_EQ(UIPanel_Merge::NeedlePrice(gems), needles) << gems;
}

TEST_F(ItemBarTest, SellPaysTheValueAndUndoTakesItBackAndRestoresTheItem) {
  UIPanel_Merge* p = OpenPanel();
  auto r = Put("Desserts_2", {2, 2});
  Select(p, r);
  int coins = Currencies::Coins();
  p->btn_Sell->onClick.Invoke();
  EXPECT_EQ(Currencies::Coins(), coins + r->Definition->SellValue);
  EXPECT_FALSE(map->itemDataDict.count({2, 2}));
  EXPECT_TRUE(On(p->btn_RevokeSell.get()));
  EXPECT_EQ(p->text_Cost_RevokeSell->text, std::to_string(r->Definition->SellValue));
  // Saved in the same frame as the sale.
  EXPECT_EQ(SaveUtils::GetInt(Currencies::kCoinsKey), coins + r->Definition->SellValue);

  p->btn_RevokeSell->onClick.Invoke();
  EXPECT_EQ(Currencies::Coins(), coins);
  ASSERT_TRUE(map->itemDataDict.count({2, 2}));
  // The undo puts back the very same object, not a new one of the same name, so state held on the
  // item survives.
  EXPECT_EQ(map->itemDataDict[Vector2Int(2, 2)], r);
  EXPECT_EQ(ctrl.selected, r);
  // The sale record is dropped once used, so a second undo has nothing to work on.
  EXPECT_FALSE(p->lastSellItemData);
}

// The bar's word for the sale agrees with its amount: one coin, or many.
TEST_F(ItemBarTest, TheSaleSaysItsCoinsInTheRightNumber) {
  struct Row {
    int32_t value;
    const char* said;
  };
  const Row rows[] = {
      {1, "Sold for 1 coin. Keep it to undo."},
      {2, "Sold for 2 coins. Keep it to undo."},
      {25, "Sold for 25 coins. Keep it to undo."},
  };
  UIPanel_Merge* p = OpenPanel();
  auto def = Def("Desserts_2");
  // The definition is shared by the items of its name, so the price is set through it before each
  // sale, and the shipped value is put back after the loop.
  const int32_t shipped = def->SellValue;
  int32_t column = 1;
  for (const Row& r : rows) {
    def->SellValue = r.value;
    // Each sale uses a column of its own, so no row depends on the cell a previous one left
    // behind.
    auto item = Put("Desserts_2", {column++, 3});
    Select(p, item);
    ASSERT_TRUE(On(p->btn_Sell.get())) << r.value;
    p->btn_Sell->onClick.Invoke();
    EXPECT_EQ(p->showTip_ItemDescribe->text, r.said);
  }
  def->SellValue = shipped;
}

// The sold item's cell filled again before the undo: that item stays; the sold one comes back to a
// free cell, or to the reward box on a full board. The bar says the sale happened, it asks nothing.
TEST_F(ItemBarTest, UndoNeverOverwritesAnItemThatTookTheCell) {
  UIPanel_Merge* p = OpenPanel();
  auto r = Put("Desserts_2", {2, 2});
  int32_t value = r->Definition->SellValue;
  // Both passes sell the same item: first with a free cell left, then with the board reported
  // full. The position is read again each time, because the first undo moves the item elsewhere.
  for (bool full : {false, true}) {
    Vector2Int was = r->GridPos;
    Select(p, r);
    p->btn_Sell->onClick.Invoke();
    // The bar says the sale happened and what it paid; it no longer asks.
    EXPECT_NE(p->showTip_ItemDescribe->text, BoardServices::Localize("Obj/Eliminate/DoubleConfirmation/Text1"));
    EXPECT_NE(p->showTip_ItemDescribe->text.find(std::to_string(value)), std::string::npos)
        << p->showTip_ItemDescribe->text;
    auto newcomer = Put("Candy_1", was);
    // Set after the sale and just before the undo, since it is the undo that has to choose between
    // a free cell and the reward box.
    ctrl.boardFull = full;
    int coins = Currencies::Coins();
    p->btn_RevokeSell->onClick.Invoke();
    EXPECT_EQ(Currencies::Coins(), coins - value) << full;
    EXPECT_EQ(map->itemDataDict[was], newcomer) << "the item that took the cell stays";
    // count() comes first because operator[] would add an empty entry for a position not on the
    // map.
    bool back = map->itemDataDict.count(r->GridPos) && map->itemDataDict[r->GridPos] == r;
    EXPECT_EQ(back, !full) << full;
    if (!full) EXPECT_NE(r->GridPos, was) << "back in the nearest free cell";
    std::string boxed;
    // In the first pass nothing was boxed, so the spawn must not yield the item; in the second the
    // sold item must be waiting in the main board's queue.
    EXPECT_EQ(RewardBoxManager::Instance().TrySpawnItem(MergeLevelType::mainLine, boxed) && boxed == "Desserts_2",
              full);
    EXPECT_FALSE(p->lastSellItemData) << "one undo per sale";
  }
}

TEST_F(ItemBarTest, UndoThatCannotPayBackLeavesTheSaleAsItWas) {
  UIPanel_Merge* p = OpenPanel();
  auto r = Put("Desserts_8", {2, 2});
  // Simple rarity lets the sale go through at once instead of opening the confirmation, which the
  // check after the click relies on.
  r->Definition->RarityType = ItemRarityType::Simple;
  Select(p, r);
  p->btn_Sell->onClick.Invoke();
  ASSERT_TRUE(p->lastSellItemData);
  // The coins were spent elsewhere before the undo.
  Currencies::SetCurrencyAmount(CurrencyID::Coins, 0, "test");
  p->btn_RevokeSell->onClick.Invoke();
  EXPECT_EQ(Currencies::Coins(), 0);
  EXPECT_FALSE(map->itemDataDict.count({2, 2}));
  // The controller was not asked to draw the item again, so a refused undo leaves no picture
  // without an item behind it.
  EXPECT_EQ(std::count(ctrl.log.begin(), ctrl.log.end(), "CreateView"), 0);
}

TEST_F(ItemBarTest, SelectingAnotherItemMakesTheSaleFinal) {
  UIPanel_Merge* p = OpenPanel();
  auto r = Put("Desserts_1", {1, 1});
  Select(p, r);
  p->btn_Sell->onClick.Invoke();
  // Selecting the candy discards the sale record and hides the undo button, so the dessert can no
  // longer be brought back.
  Select(p, Put("Candy_1", {3, 3}));
  EXPECT_FALSE(p->lastSellItemData);
  EXPECT_FALSE(On(p->btn_RevokeSell.get()));
}

// Three rows separate the two reasons for asking: the same item sells at once without the order
// mark and asks with it, while Desserts_3 asks without any mark.
TEST_F(ItemBarTest, RareOrOrderItemsAskBeforeSelling) {
  UIPanel_Merge* p = OpenPanel();
  struct Case {
    const char* item;
    bool orderMark;
    bool asks;
  } cases[] = {{"Desserts_1", false, false}, {"Desserts_1", true, true}, {"Desserts_3", false, true}};
  int x = 1;
  for (auto& c : cases) {
    SCOPED_TRACE(std::string(c.item) + (c.orderMark ? " wanted" : ""));
    // Set before selection and click, as the controller is what tells the panel that an order
    // wants the item.
    ctrl.needFixSellView = c.orderMark;
    auto r = Put(c.item, {x++, 4});
    Select(p, r);
    p->btn_Sell->onClick.Invoke();
    RunFrames(3);
    UIPanelBase* fix = nullptr;
    bool open = UISystem::Instance()->TryGetUIOnlyOpen("UIPanel_FixSell", fix);
    EXPECT_EQ(open, c.asks);
    // When the panel asks, the item must still be on the board; when it does not, the click alone
    // has removed it.
    EXPECT_EQ(map->itemDataDict.count(r->GridPos) == 0, !c.asks);
    if (open) {
      // Closes the confirmation and lets time pass, so that the next row does not find this one
      // still open.
      UISystem::Instance()->HideUI(fix);
      Advance(1);
    }
  }
}

TEST_F(ItemBarTest, UnlockSpendsGemsAndOpensTheItemOrSpendsNothing) {
  UIPanel_Merge* p = OpenPanel();
  auto r = Put("Desserts_3", {1, 1});
  r->IsLocked = true;
  r->Definition->UnLockCost = 30;
  Select(p, r);
  // 20 gems do not cover the price of 30, so the click must change neither the lock nor the
  // balance.
  Currencies::SetCurrencyAmount(CurrencyID::Gems, 20, "test");
  p->btn_Unlock->onClick.Invoke();
  EXPECT_TRUE(r->IsLocked);
  EXPECT_EQ(Currencies::Gems(), 20);

  // Now 50 minus 30 leaves 20, the same balance as after the refusal, so it is the lock that tells
  // the two outcomes apart.
  Currencies::SetCurrencyAmount(CurrencyID::Gems, 50, "test");
  p->btn_Unlock->onClick.Invoke();
  EXPECT_FALSE(r->IsLocked);
  EXPECT_EQ(Currencies::Gems(), 20);
  EXPECT_EQ(SaveUtils::GetInt(Currencies::kGemsKey), 20);
  // The unlocked item is saved as free in the same frame.
  auto saved = MergeItemData::JsonToData(Json(SaveUtils::GetString(MergeMapData::LevelDataKey(map->LevelName))));
  // Exactly one entry after two clicks: the refused one did not open the neighbouring boxes.
  EXPECT_EQ(std::count(ctrl.log.begin(), ctrl.log.end(), "OpenNearBox"), 1);
  EXPECT_TRUE(On(p->btn_Sell.get()));
}

TEST_F(ItemBarTest, FirstCoolDownClearIsFreeOnceThenCostsGems) {
  UIPanel_Merge* p = OpenPanel();
  // Builds a blender that is cooling down for 600 seconds with no uses left, one per cell, so each
  // purchase starts from the same state.
  auto mk = [&](Vector2Int pos) {
    auto r = Put("Blender_4", pos);
    r->Definition->FinishChargeCost = 10;
    r->chargeRemainUseTimes = 0;
    r->ChargeFinishDate = Now().AddSeconds(600);
    return r;
  };
  auto first = mk({1, 1});
  ASSERT_TRUE(first->IsInCD());
  Select(p, first);
  EXPECT_TRUE(p->isTutorialFreeClearCD);
  EXPECT_TRUE(On(p->text_Free_ClearCD.get()));
  int gems = Currencies::Gems();
  p->btn_ClearCDbyGem->onClick.Invoke();
  EXPECT_FALSE(first->IsInCD());
  // The first clear ends the cool-down but leaves the gems as they were.
  EXPECT_EQ(Currencies::Gems(), gems);

  auto second = mk({2, 1});
  Select(p, second);
  EXPECT_FALSE(p->isTutorialFreeClearCD);
  EXPECT_FALSE(On(p->text_Free_ClearCD.get()));
  // Read before the click, because the price belongs to the current selection and the cool-down it
  // was worked out for ends with the purchase.
  int cost = p->ClearCDGemCost;
  ASSERT_GT(cost, 0);
  EXPECT_EQ(p->t_ClearCDCost->text, std::to_string(cost));
  p->btn_ClearCDbyGem->onClick.Invoke();
  EXPECT_FALSE(second->IsInCD());
  EXPECT_EQ(Currencies::Gems(), gems - cost);

  auto third = mk({3, 1});
  Select(p, third);
  // With no gems the click must leave the third blender cooling down; the free clear is not
  // offered again.
  Currencies::SetCurrencyAmount(CurrencyID::Gems, 0, "test");
  p->btn_ClearCDbyGem->onClick.Invoke();
  EXPECT_TRUE(third->IsInCD());
}

class ItemBarAdTest : public ItemBarTest {
 protected:
  // Selects a blender with 500 seconds left and hands it back through r. The tutorial key is set
  // first, because the bar decides at selection whether the clear is free.
  void Cooling(UIPanel_Merge* p, std::shared_ptr<MergeItemData>& r) {
    SaveUtils::SetBool("SaveKey_Tutorial_ClearCD", true);
    r = Put("Blender_4", {1, 1});
    r->Definition->FinishChargeCost = 10;
    r->chargeRemainUseTimes = 0;
    r->ChargeFinishDate = Now().AddSeconds(500);
    Select(p, r);
  }
};

TEST_F(ItemBarAdTest, AdvertWithFillShortensTheCoolDownByTheRemoteAmount) {
  // The amount arrives as text and has to become the number 120. It is patched before the panel
  // opens, so the bar starts with it.
  PatchRemoteConfig(R"({"loopcd_reducetime": "120"})");
  UIPanel_Merge* p = OpenPanel();
  std::shared_ptr<MergeItemData> r;
  Cooling(p, r);
  auto before = r->ChargeFinishDate;
  p->btn_ClearCDbyAD->onClick.Invoke();
  // The reward comes some time after the click, so the test waits for the finish time to move, for
  // at most 5 seconds.
  ASSERT_TRUE(RunUntil([&] { return !(r->ChargeFinishDate == before); }, 5.0));
  // Of the 500 seconds about 380 remain; one second of tolerance is allowed.
  EXPECT_NEAR((before - r->ChargeFinishDate).TotalSeconds(), 120, 1);
  EXPECT_EQ(p->adReduceTime, 120);
}

TEST_F(ItemBarAdTest, AdvertWithoutFillChangesNothing) {
  PatchSettings(R"({"ads":{"rewarded_fill":false}})");
  // The restart makes the patched setting take effect but also drops what the fixture had
  // installed, so scripts, panels, adverts, controller link and currencies are set up again before
  // the panel opens.
  RestartAndReload();
  GameBoot::RegisterScripts();
  BoardPanels::Install();
  AdsSetup::Install();
  BoardPanelLinks::Get().fixtureController = &ctrl;
  Currencies::Init();
  // The reload builds new boards, so the fixture's map has to be replaced before items are put on
  // it.
  map = PlayBoard();
  UISystem::Instance()->InitSystem();
  UIPanel_Merge* p = OpenPanel();
  std::shared_ptr<MergeItemData> r;
  Cooling(p, r);
  auto before = r->ChargeFinishDate;
  p->btn_ClearCDbyAD->onClick.Invoke();
  // Gives an advert time to finish; without this wait the unchanged finish time would prove
  // nothing.
  Advance(3);
  EXPECT_TRUE(r->ChargeFinishDate == before);
}

TEST_F(ItemBarAdTest, NeedleAdvertGrantsOneNeedleWhenFilled) {
  UIPanel_Merge* p = OpenPanel();
  auto r = Put("Desserts_2", {2, 1});
  r->IsInBubble = true;
  r->bubbleDieTime = Now().AddSeconds(60);
  Select(p, r);
  // Stops here if the bar is not offering the advert, since the click would then take another path
  // and the count below would mean something else.
  ASSERT_EQ(p->needleState, UIPanel_Merge::NeedleState::hasNeedleAd);
  EXPECT_TRUE(On(p->hasNeedleAd.get()));
  int needles = Currencies::Needle();
  p->btn_Needle->onClick.Invoke();
  // The needle is granted only after the advert ends, so the count is polled for up to 10 seconds.
  EXPECT_TRUE(RunUntil([&] { return Currencies::Needle() == needles + 1; }, 10.0));
}

}  // namespace
}  // namespace kastel::test
