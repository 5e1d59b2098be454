/*
 * Checks the storage popup, its shelf of top-storage kinds, and the storage strip and reward box
 * on the board panel. The rule behind most cases is that the cells shown match the map's storage
 * list one to one and in order, after drops, taps, insertions and removals. Tests change the model
 * or act on the panel, then compare the names on both sides. The board panel is opened before the
 * popup, so the controller already has its panel when items move.
 */
#include "PanelTestSupport.h"
#include "board/panels/UIPanel_Store.h"
#include "engine/ui/Canvas.h"

namespace kastel::test {
namespace {

class StoragePanelTest : public MergePanelTest {
 protected:
  // Waits for the end of the show sequence as OpenPanel does, then a little longer so that the
  // cells have settled before a test reads them.
  UIPanel_Store* OpenStore() {
    UISystem::Instance()->ShowUI(std::make_shared<UIPanelDataBase>("UIPanel_Store", UIShowLayer::Popup));
    UIPanel_Store* s = nullptr;
    EXPECT_TRUE(
        RunUntil([&] { return UISystem::Instance()->TryGetUIOnlyOpen("UIPanel_Store", s) && !s->IsShowing; }, 5.0));
    Advance(0.5);
    return s;
  }
  // Names in the model's order, to be compared with Shown, which reads the same names from the
  // popup's cells.
  std::vector<std::string> Stored() const {
    std::vector<std::string> out;
    for (auto& r : map->storePackList) out.push_back(r->PrefabName);
    return out;
  }
  void Store(std::initializer_list<const char*> names) {
    for (auto* n : names) map->AddToStorePackList(Item(n, {0, 0}));
  }
  std::vector<std::string> Shown(UIPanel_Store* s) const {
    std::vector<std::string> out;
    for (auto& c : s->storeItemList) out.push_back(c.itemData->PrefabName);
    return out;
  }
};

TEST_F(StoragePanelTest, DropOnAnEmptyCellMovesTheItemToTheEndAndOnAnItemSwapsThem) {
  OpenPanel();
  Store({"Desserts_1", "Candy_1", "Flower_1", "Fruit_1"});
  UIPanel_Store* s = OpenStore();
  ASSERT_EQ(Shown(s), Stored());
  // Slot 0 dropped on the empty fifth cell: it becomes the last item, the rest move up.
  s->DropAt(0, UIPanel_Store::SlotPosition(4) + engine::Vector3{30, -20, 0});
  // The drop point was 30 and 20 units off the cell's position, so a drop need not be exact to
  // count.
  EXPECT_EQ(Stored(), (std::vector<std::string>{"Candy_1", "Flower_1", "Fruit_1", "Desserts_1"}));
  EXPECT_EQ(Shown(s), Stored());
  // Cells keep their own index, which must be renumbered after a move, or a later drop or tap
  // would act on the wrong item.
  for (size_t i = 0; i < s->storeItemList.size(); ++i) EXPECT_EQ(s->storeItemList[i].curIndex, static_cast<int>(i));
  // Slot 0 on slot 2 swaps the two, in the panel and in the board's list.
  s->DropAt(0, UIPanel_Store::SlotPosition(2));
  EXPECT_EQ(Stored(), (std::vector<std::string>{"Fruit_1", "Flower_1", "Candy_1", "Desserts_1"}));
  EXPECT_EQ(Shown(s), Stored());
  // Outside every cell: nothing moves.
  s->DropAt(1, {2000, 2000, 0});
  EXPECT_EQ(Stored(), (std::vector<std::string>{"Fruit_1", "Flower_1", "Candy_1", "Desserts_1"}));
  // Five cells make a row, so slot 7 is column 2 of row 1 (7 = 5 + 2): x = 100 + 340 = 440 and y =
  // -95 - 170 = -265.
  EXPECT_EQ(UIPanel_Store::SlotPosition(7).x, 100 + 170 * 2);
  EXPECT_EQ(UIPanel_Store::SlotPosition(7).y, -95 - 170);
}

TEST_F(StoragePanelTest, TapSendsAnItemToTheBoardOnceAndAFullBoardKeepsItWithTheToast) {
  OpenPanel();
  Store({"Desserts_1", "Candy_1"});
  UIPanel_Store* s = OpenStore();
  // With no free cell the tap must leave the list as it is and raise the toast once.
  ctrl.boardFull = true;
  s->ClickItem(0);
  EXPECT_EQ(Stored().size(), 2u);
  EXPECT_EQ(ctrl.boardFullTips, 1);

  ctrl.boardFull = false;
  engine::GameObject* shrinking = s->storeItemList[0].go.get();
  s->ClickItem(0);
  EXPECT_EQ(Stored(), std::vector<std::string>{"Candy_1"});
  EXPECT_EQ(Shown(s), Stored());
  // A second tap on the leaving cell reaches nothing: the record is on one cell only.
  s->ClickItem(0);
  // Taps go by slot. After the first one Candy_1 moved up to slot 0, so the second tap sends
  // Candy_1, and each record leaves storage exactly once.
  EXPECT_EQ(std::count(ctrl.log.begin(), ctrl.log.end(), "FromStore:Desserts_1"), 1);
  EXPECT_EQ(std::count(ctrl.log.begin(), ctrl.log.end(), "FromStore:Candy_1"), 1);
  (void)shrinking;
}

TEST_F(StoragePanelTest, CoinCellPricesAndGemPacks) {
  OpenPanel();
  UIPanel_Store* s = OpenStore();
  StoreManager& st = StoreManager::Instance();
  EXPECT_EQ(UIPanel_Store::CoinPrice(), 50);
  // 120 coins pay for the first cell at 50 and leave 70, which is short of the next price of 100.
  Currencies::SetCurrencyAmount(CurrencyID::Coins, 120, "test");
  s->UnlockBtnClick();
  EXPECT_EQ(st.maxFreeStoreGridCount, 6);
  EXPECT_EQ(Currencies::Coins(), 70);
  EXPECT_EQ(UIPanel_Store::CoinPrice(), 100);
  s->UnlockBtnClick();  // 70 < 100: nothing bought
  EXPECT_EQ(st.maxFreeStoreGridCount, 6);
  EXPECT_EQ(Currencies::Coins(), 70);

  Currencies::SetCurrencyAmount(CurrencyID::Gems, 1000, "test");
  // The price rises and then stays at 200. The four packs cost 600 of the 1000 gems, so none fails
  // for lack of money.
  const int expected[] = {50, 150, 200, 200};
  for (int cost : expected) {
    // The refresh comes before the check because costGem must show the price of the pack now on
    // offer.
    s->RefreshGemBtnActive();
    EXPECT_EQ(s->costGem, cost);
    int before = Currencies::Gems();
    int cells = st.curGridNumWithoutBP();
    s->BuyGridByGemClick();
    EXPECT_EQ(Currencies::Gems(), before - cost);
    EXPECT_EQ(st.curGridNumWithoutBP(), cells + 5);
  }
  // Gives the panel time to build the bought cells before its backgrounds are counted.
  Advance(2);
  EXPECT_EQ(static_cast<int>(s->gridBgList.size()), st.curGridNumWithoutBP());
  // Too few cells left below the maximum for a pack of five: the gem group hides.
  st.buyGridByGemIndex = (StorageDefinition::MaxGridNum() - st.maxFreeStoreGridCount) / 5;
  // The whole-number division counts the packs that still fit. With 23 cells to go, 23 / 5 = 4
  // packs would be taken and 3 cells left, too few for another.
  s->RefreshGemBtnActive();
  EXPECT_FALSE(s->btn_BuyGridByGem->transform()->parent()->gameObject()->activeSelf());
  // A failed gem spend buys nothing.
  st.buyGridByGemIndex = 0;
  s->RefreshGemBtnActive();
  // 10 gems are below even the lowest price above, 50, so the spend fails and the pack index must
  // stay where it was.
  Currencies::SetCurrencyAmount(CurrencyID::Gems, 10, "test");
  s->BuyGridByGemClick();
  EXPECT_EQ(st.buyGridByGemIndex, 0);
}

TEST_F(StoragePanelTest, TopStorageCellsFollowUnlockLevelAndStoredKinds) {
  // The table is emptied first so that exactly two kinds are listed, one on each side of the
  // player's level: 1 is within level 3 and 9 is above it.
  StoreManager::TopStoreInfoData().Clear();
  StoreManager::TopStoreInfoData().Set("Desserts_2", 1);
  StoreManager::TopStoreInfoData().Set("Candy_2", 9);
  StoreManager::Instance()._openLV = 0;
  orderLevel = 3;
  OpenPanel();
  // Only Desserts_2 is stored, so its cell is at full alpha until the tap below takes it out.
  map->AddToTopStorePackList(Item("Desserts_2", {0, 0}));
  UIPanel_Store* s = OpenStore();
  ASSERT_EQ(s->topStoreItemList.size(), 2u);
  EXPECT_TRUE(s->toggleGroup->activeSelf());
  s->RefreshTopStore();
  auto lock = [](const Item_TopStorage& t) {
    return t.go->transform()->Find("trans_lock")->gameObject()->activeSelf();
  };
  auto alpha = [](const Item_TopStorage& t) { return t.go->GetComponent<engine::CanvasGroup>()->alpha(); };
  EXPECT_FALSE(lock(s->topStoreItemList[0]));
  EXPECT_FLOAT_EQ(alpha(s->topStoreItemList[0]), 1.0f);
  EXPECT_TRUE(lock(s->topStoreItemList[1]));
  // Tapping a stored kind puts it on the board; the cell then dims.
  s->ClickTopItem("Desserts_2");
  EXPECT_TRUE(map->topStorePackList.empty());
  EXPECT_FLOAT_EQ(alpha(s->topStoreItemList[0]), 0.6f);
  s->ClickTopItem("Candy_2");
  // Candy_2 is locked and none is stored, so the tap must send nothing.
  EXPECT_EQ(std::count(ctrl.log.begin(), ctrl.log.end(), "FromTop:Candy_2"), 0);
}

// The Shelf lists every kind that can be parked there (36 in the shipped table): its last row stays
// inside the window.
TEST_F(StoragePanelTest, EveryShelfRowStaysInsideTheWindow) {
  auto& kinds = StoreManager::TopStoreInfoData();
  // Tops the table up to 36 kinds. If it held 30, this would add Desserts_31 to Desserts_36; if it
  // already holds 36, nothing is added.
  for (int i = static_cast<int>(kinds.size()); i < 36; ++i) kinds.Set("Desserts_" + std::to_string(i + 1), 1);
  StoreManager::Instance()._openLV = 0;
  orderLevel = 3;
  OpenPanel();
  UIPanel_Store* s = OpenStore();
  ASSERT_TRUE(s && s->toggle_top);
  s->toggle_top->set_isOn(true);
  Advance(0.5);
  auto* window = s->transform()->Find("MainGroup/Window");
  ASSERT_TRUE(window);
  engine::Vector3 w[4];
  window->gameObject()->rectTransform()->GetWorldCorners(w);
  // Makes sure the full shelf was built, since the loop below would pass on a shorter list without
  // testing the last row.
  ASSERT_GE(s->topStoreItemList.size(), 36u);
  for (auto& top : s->topStoreItemList) {
    engine::Vector3 c[4];
    top.go->rectTransform()->GetWorldCorners(c);
    // Corner 0 is the bottom left and corner 2 the top right, so these four comparisons keep the
    // whole cell inside the window.
    EXPECT_TRUE(c[0].x >= w[0].x && c[0].y >= w[0].y && c[2].x <= w[2].x && c[2].y <= w[2].y)
        << top.itemName << " lies at " << c[0].x << "," << c[0].y << " - " << c[2].x << "," << c[2].y;
  }
}

// Covers the storage strip and the reward box on the board panel itself, without opening the
// popup.
class BottomStoreTest : public MergePanelTest {
 protected:
  std::vector<std::string> Cells(UIPanel_Merge* p) const {
    std::vector<std::string> out;
    for (auto& c : p->saveStoreItemList) out.push_back(c.record->PrefabName);
    return out;
  }
  std::vector<std::string> Stored() const {
    std::vector<std::string> out;
    for (auto& r : map->storePackList) out.push_back(r->PrefabName);
    return out;
  }
};

TEST_F(BottomStoreTest, CellsPairOneToOneWithTheStorageList) {
  map->AddToStorePackList(Item("Desserts_1", {0, 0}));
  map->AddToStorePackList(Item("Candy_1", {0, 0}));
  map->AddToStorePackList(Item("Flower_1", {0, 0}));
  UIPanel_Merge* p = OpenPanel();
  EXPECT_EQ(Cells(p), Stored());
  // Stored at slot 1: its cell is made at sibling 1, the others keep their places.
  map->AddToStorePackList(Item("Fruit_1", {0, 0}), 1);
  // The model changes first and the panel is told after, with the slot that was filled. The list
  // is now Desserts_1, Fruit_1, Candy_1, Flower_1.
  p->RefreshBottomStore(1, true);
  EXPECT_EQ(Cells(p), Stored());
  EXPECT_EQ(p->saveStoreItemList[1].go->transform()->GetSiblingIndex(), 1);
  // Two taken out at once.
  map->storePackList.erase(map->storePackList.begin());
  // The first erase moved the rest up, so this one removes Candy_1 and leaves Fruit_1, Flower_1.
  // The two gaps were not neighbours, so dropping cells from one end would not match.
  map->storePackList.erase(map->storePackList.begin() + 1);
  // No single slot is named here: the strip has to find out by itself which cells lost their
  // record.
  p->RefreshBottomStore(-1, false);
  EXPECT_EQ(Cells(p), Stored());
  ASSERT_EQ(Stored().size(), 2u);
}

TEST_F(BottomStoreTest, RewardBoxShowsItsItemsInOrderAndFliesEachToTheBoard) {
  auto& box = RewardBoxManager::Instance();
  box.rewardItemDic[MergeLevelType::mainLine] = {"Candy_1", "NoSuchItem", "Flower_1"};
  UIPanel_Merge* p = OpenPanel();
  EXPECT_EQ(p->RewardBoxName, "Candy_1");
  p->btn_spawn->onClick.Invoke();
  EXPECT_EQ(std::count(ctrl.log.begin(), ctrl.log.end(), "Fly:Candy_1"), 1);
  // The next entry names no item: it leaves the box instead of holding up the queue.
  EXPECT_EQ(p->RewardBoxName, "Flower_1");
  EXPECT_EQ(box.rewardItemDic[MergeLevelType::mainLine], std::vector<std::string>{"Flower_1"});
  // A flight that lands nowhere keeps its entry.
  box.rewardItemDic[MergeLevelType::mainLine] = {"Flower_1"};
  // The shown name is cleared so that the refresh has to take it from the box again.
  p->RewardBoxName.clear();
  p->RefreshRewardBox();
  ctrl.placeFails = true;
  p->btn_spawn->onClick.Invoke();
  EXPECT_EQ(box.rewardItemDic[MergeLevelType::mainLine], std::vector<std::string>{"Flower_1"});
  EXPECT_EQ(p->RewardBoxName, "Flower_1");
  ctrl.placeFails = false;
  // Unlike placeFails, this stops the tap before any flight, as no cell is found; the entry must
  // stay all the same.
  ctrl.boardFull = true;
  p->btn_spawn->onClick.Invoke();
  EXPECT_EQ(box.rewardItemDic[MergeLevelType::mainLine], std::vector<std::string>{"Flower_1"});
  ctrl.boardFull = false;
  p->btn_spawn->onClick.Invoke();
  // Once a flight lands, its entry leaves the box, and with nothing left the shown name is cleared
  // too.
  EXPECT_TRUE(box.rewardItemDic[MergeLevelType::mainLine].empty());
  EXPECT_TRUE(p->RewardBoxName.empty());
}

}  // namespace
}  // namespace kastel::test
