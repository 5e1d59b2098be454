/*
 * Checks what the board does when items are tapped and as time passes: producers, pickups,
 * automatic output, bubbles, merge hints, periodic reports, sales and a change of level. Tests act
 * through view clicks or direct controller calls, then advance the virtual clock and look at the
 * records, currencies, counters and event log. Several of them reuse one board for many cases,
 * calling CleanMap before changing the records and Open afterwards, so counters that keep running
 * are compared as differences.
 */
#include <fstream>
#include <sstream>

#include "BoardViewTestSupport.h"
#include "board/model/RewardBoxManager.h"

namespace kastel::test {
namespace {

class PlayAndTicksTest : public BoardViewTest {
 protected:
  // Two taps on an item's view: the first selects it, the second uses it.
  void TapTwice(Vector2Int cell) {
    engine::PointerEventData e;
    View(cell)->OnPointerClick(e);
    View(cell)->OnPointerClick(e);
  }
  // Looks at cells alone; items in bubbleDataList are not counted.
  int Count(const std::string& name) {
    int n = 0;
    for (auto& [pos, r] : map->itemDataDict) n += r->PrefabName == name;
    return n;
  }
  // Lines of the native stand-in's event log naming a method.
  int Logged(const std::string& method) {
    // The whole log is read on each call, so tests compare totals taken before and after an
    // action. The quotes around the name keep a longer method name from matching, and a log that
    // can't be opened counts as 0.
    std::ifstream f(profileDir() + "/native_events.jsonl");
    std::string line;
    int n = 0;
    while (std::getline(f, line)) n += line.find("\"" + method + "\"") != std::string::npos;
    return n;
  }
};

TEST_F(PlayAndTicksTest, ProducerTapsWithAndWithoutEnergyAndRoom) {
  struct Case {
    const char* what;
    int energy;
    bool full;
    int outputs;
    int energyAfter;
    bool popup;
  };
  const Case cases[] = {{"pays one energy", 10, false, 1, 9, false},
                        {"no energy opens the popup", 0, false, 0, 0, true},
                        {"a full board costs nothing", 10, true, 0, 10, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ctrl->CleanMap();
    map->itemDataDict.clear();
    auto gen = Put("Gen_1", {4, 4});
    // Filled after the producer is placed, so Fill skips {4, 4} and takes the cells around it.
    if (c.full) Fill("A_3");
    Open();
    // Set for each case, since the previous one may have spent some.
    Currencies::CurrencyAmounts()[CurrencyID::Energy] = c.energy;
    int popups = 0;
    BoardViewServices::Get().showEnergyPopup = [&] { ++popups; };
    int produced = ctrl->produceNum;
    // Outputs still owed: those left in the open charge plus 2 for each stored charge. The sum
    // falls by one per output even when a tap opens a new charge: 0 left and 1 stored is 2, and
    // after the tap 1 left and 0 stored is 1.
    int chargesBefore = gen->chargeRemainUseTimes + gen->totalChargedCount * 2;
    TapTwice({4, 4});
    RunFrames(3);  // the no-room toast finishes loading
    EXPECT_EQ(Count("A_1"), c.outputs);
    if (c.outputs) EXPECT_EQ(At({3, 3}), "A_1");  // the first of ring 1, up and to the left
    EXPECT_EQ(Currencies::Energy(), c.energyAfter);
    // What matters is whether the popup was asked for, not how often.
    EXPECT_EQ(popups > 0, c.popup);
    EXPECT_EQ(gen->chargeRemainUseTimes + gen->totalChargedCount * 2, chargesBefore - c.outputs);
    EXPECT_EQ(ctrl->produceNum - produced, c.outputs);
    if (c.outputs) {
      // Produced and saved in the same frame.
      bool saved = false;
      for (auto& [pos, name] : SavedCells()) saved |= pos == Vector2Int{3, 3} && name == "A_1";
      EXPECT_TRUE(saved);
    }
  }
}

TEST_F(PlayAndTicksTest, UsedUpProducerLeavesItsItemAndAPickupIsCredited) {
  // Put charges containers but not this category, so its single charge is given here. With
  // CreateCount 1 and LoopTime 1 it is good for one output.
  Put("Fin", {4, 4})->totalChargedCount = 1;
  Put("Coin", {6, 6});
  Open();
  TapTwice({4, 4});
  EXPECT_EQ(Count("A_1"), 1);
  EXPECT_EQ(At({4, 4}), "A_2");  // its DieCreate item, in its cell
  TapTwice({6, 6});
  EXPECT_EQ(At({6, 6}), "");
  // The Coin row's Strength is "coins,5" and the balance started at 0.
  EXPECT_EQ(Currencies::Coins(), 5);
  // A picked up item must not stay selected, as its record has left the board.
  EXPECT_EQ(ctrl->currentSelectItemData, nullptr);
}

// Pins the order in which free cells are searched, which decides where new items appear. In the
// third case {5, 4} and {3, 5} are still free next to the start, yet {2, 2} must win, so the
// search is not simply nearest first.
TEST_F(PlayAndTicksTest, RingSearchOrder) {
  struct Case {
    const char* what;
    std::vector<Vector2Int> taken;
    Vector2Int start;
    bool found;
    Vector2Int result;
  };
  const std::vector<Case> cases = {
      {"the start itself", {}, {4, 4}, true, {4, 4}},
      {"upper left first", {{4, 4}}, {4, 4}, true, {3, 3}},
      {"ring 2 before the right neighbour", {{3, 3}, {3, 4}, {4, 3}, {4, 4}}, {4, 4}, true, {2, 2}},
      {"from a corner", {{1, 1}}, {1, 1}, true, {1, 2}},
  };
  Open();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    map->itemDataDict.clear();
    // Written straight into the map without views, since the search is expected to go by the
    // records.
    for (auto p : c.taken) map->itemDataDict[p] = Item("A_3", p);
    Vector2Int out;
    EXPECT_EQ(ctrl->TryGetNearEmptyGrid(c.start, out, false), c.found);
    EXPECT_EQ(out, c.result);
  }
  map->itemDataDict.clear();
  Fill("A_3");
  // Starts at a value that is neither a cell nor zero, so the check below shows that a failed
  // search writes {0, 0}.
  Vector2Int out{9, 9};
  EXPECT_FALSE(ctrl->TryGetNearEmptyGrid({4, 4}, out, false));
  EXPECT_EQ(out, (Vector2Int{0, 0}));
  // Around a cell, sideways only: left, up, down, right.
  map->itemDataDict.erase({4, 3});
  // With {4, 3} above and {5, 4} to the right both free, the one above must be chosen.
  map->itemDataDict.erase({5, 4});
  EXPECT_TRUE(ctrl->TryGetEmptyGridAround({4, 4}, out, true));
  EXPECT_EQ(out, (Vector2Int{4, 3}));
  // With diagonals allowed, the lower left cell {3, 5} comes before {4, 3}, which is still free.
  map->itemDataDict.erase({3, 5});
  EXPECT_TRUE(ctrl->TryGetEmptyGridAround({4, 4}, out, false));
  EXPECT_EQ(out, (Vector2Int{3, 5}));
}

TEST_F(PlayAndTicksTest, AutomaticProductionFillsANeighbourOnceASecond) {
  auto tree = Put("Tree", {4, 4});
  tree->totalChargedCount_Auto = 1;
  // All eight neighbours are taken, so the tree has nowhere to put an output although it holds a
  // charge.
  for (Vector2Int p : {Vector2Int{3, 3}, {3, 4}, {3, 5}, {4, 3}, {4, 5}, {5, 3}, {5, 4}, {5, 5}}) Put("A_3", p);
  Open();
  Advance(2.2);
  EXPECT_EQ(Count("A_1"), 0) << "no room around: nothing, and the charge is kept";
  EXPECT_EQ(tree->totalChargedCount_Auto, 1);
  ctrl->CleanMap();
  // The tree's record and its charge are kept; one neighbour is freed and the board is opened
  // again.
  map->itemDataDict.erase({5, 4});
  Open();
  Advance(1.2);
  EXPECT_EQ(At({5, 4}), "A_1");
  EXPECT_EQ(ctrl->produceNum, 0) << "automatic outputs are not counted";
}

TEST_F(PlayAndTicksTest, BubbleUnlockAndRestoredExpiry) {
  Open();
  ctrl->CreateBubbleItem("P_2", 60, ctrl->bubbleRoot->position());
  ASSERT_EQ(map->bubbleDataList.size(), 1u);
  auto bubble = map->bubbleDataList.front();
  RunFrames(2);
  // The bubble leaves its list at once, but the item reaches the board after a flight, so the
  // count is checked 1.5 seconds later.
  bubble->SetData_OpenBubble();
  EXPECT_TRUE(map->bubbleDataList.empty());
  Advance(1.5);
  EXPECT_EQ(Count("P_2"), 1);
  ASSERT_TRUE(ctrl->currentSelectItemData);
  EXPECT_EQ(ctrl->currentSelectItemData->PrefabName, "P_2");

  // A bubble whose time ran out while the board was closed is its consolation at the first free cell.
  ctrl->CleanMap();
  map->itemDataDict.clear();
  auto old = Item("P_2", {0, 0});
  old->IsInBubble = true;
  // Already five seconds past its end when the board opens, so no ticking is needed to expire it.
  old->bubbleDieTime = Now().AddSeconds(-5);
  map->bubbleDataList = {old};
  Open();
  EXPECT_EQ(At({1, 1}), "Coin");
  EXPECT_TRUE(map->bubbleDataList.empty());
  // On a full board it goes to the reward box.
  ctrl->CleanMap();
  // Fill takes whatever cells are still free, leaving no cell for the consolation.
  Fill("A_3");
  map->bubbleDataList = {old};
  Open();
  EXPECT_TRUE(map->bubbleDataList.empty());
  auto& box = RewardBoxManager::Instance().rewardItemDic[MergeLevelType::mainLine];
  EXPECT_NE(std::find(box.begin(), box.end(), "Coin"), box.end());
}

TEST_F(PlayAndTicksTest, HintRanking) {
  struct P {
    Vector2Int c;
    const char* n;
    bool locked;
  };
  struct C {
    const char* what;
    std::vector<P> items;
    const char* orderItem;
    const char* hinted;  // "" for no hint
  };
  const std::vector<C> cases = {
      {"a locked twin beats a plain pair",
       {{{1, 1}, "A_2", false}, {{2, 1}, "A_2", false}, {{5, 5}, "A_1", false}, {{6, 6}, "A_1", true}},
       "",
       "A_1"},
      {"a plain pair", {{{1, 1}, "A_2", false}, {{2, 1}, "A_2", false}}, "", "A_2"},
      {"two locked twins are never hinted", {{{1, 1}, "A_2", true}, {{2, 1}, "A_2", true}}, "", ""},
      {"a free pair wanted by an order is left alone", {{{1, 1}, "A_2", false}, {{2, 1}, "A_2", false}}, "A_2", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ctrl->CleanMap();
    map->itemDataDict.clear();
    for (auto& p : c.items) Put(p.n, p.c, p.locked);
    // The callback copies this string, because it stays installed after the loop body has ended.
    std::string wanted = c.orderItem;
    BoardViewServices::Get().isOrderItem = [wanted](const std::string& n) { return n == wanted; };
    Open();
    // Opening the board runs frames of its own, so the old hint and the timer are cleared to make
    // the wait below start from zero.
    ctrl->hintItemData.reset();
    ctrl->countDownTime = 0;
    Advance(3.05);
    EXPECT_EQ(ctrl->hasFound, std::string(c.hinted) != "");
    EXPECT_EQ(ctrl->hintItemData ? ctrl->hintItemData->PrefabName : "", c.hinted);
  }
  // A drag keeps the hint timer at zero.
  ctrl->hasItemDragging = true;
  Advance(4);
  EXPECT_EQ(ctrl->countDownTime, 0);
  ctrl->hasItemDragging = false;
}

TEST_F(PlayAndTicksTest, CountersReportEvery600SecondsAndCommitOnQuit) {
  Open();
  ctrl->mergeNum = 5;
  ctrl->produceNum = 3;
  // One long step passes the 600 second mark by 0.5, and that half second is taken off the next
  // period, leaving about 599.5.
  ctrl->FrameStep(600.5f);
  EXPECT_EQ(ctrl->lastMergeNum, 5);
  EXPECT_EQ(ctrl->lastProduceNum, 3);
  // The overshoot carries over (less the frames the board ran while opening).
  EXPECT_GT(ctrl->commitCountDownTime, 599.4f);
  EXPECT_LT(ctrl->commitCountDownTime, 599.5f);
  // The log is read after two frames, so that the reports have been written.
  RunFrames(2);
  int records = Logged("recordCoreAction"), commits = Logged("commitCoreAction");
  // Both counters had risen, so there is one record for merges and one for produced items.
  EXPECT_EQ(records, 2) << commits;
  ctrl->CommitByQuitGame();
  RunFrames(2);
  EXPECT_EQ(Logged("recordCoreAction"), records) << "nothing new to report";
  EXPECT_EQ(Logged("commitCoreAction"), commits);
  // Just one of the two counters changes, so a single record and a single commit may follow.
  ctrl->mergeNum += 2;
  ctrl->CommitByQuitGame();
  RunFrames(2);
  EXPECT_EQ(Logged("recordCoreAction"), records + 1);
  EXPECT_EQ(Logged("commitCoreAction"), commits + 1) << "merge only; click had nothing new";
}

TEST_F(PlayAndTicksTest, ARelayToAThrowingPanelIsLoggedAndReturns) {
  Open();
  panel->throwOnRewardBox = true;
  // The exception must stop inside the controller: if it came through, this call would fail the
  // test. The count then shows that the panel was reached.
  ctrl->RefreshRewardBox();
  EXPECT_EQ(panel->rewardBoxRefreshes, 1);
}

TEST_F(PlayAndTicksTest, SaleTakesTheItemAndEndsWithTheNextSelection) {
  auto a = Put("A_1", {2, 2});
  Put("A_2", {5, 5});
  Open();
  ctrl->SetCurrentSelectData(a);
  ctrl->SellSelectedItem();
  EXPECT_TRUE(ctrl->IsRevoking());
  EXPECT_EQ(At({2, 2}), "");
  // Read with no frame run since the sale, so the sale itself must have saved the board; A_2 is
  // the one item left.
  EXPECT_TRUE(SavedCells().size() == 1u);
  ctrl->SetCurrentSelectData(Rec({5, 5}));
  EXPECT_FALSE(ctrl->IsRevoking());
}

// The main board has 7 x 8 = 56 floors and the dungeon 7 x 6 = 42. Opening the dungeon afterwards
// must keep all 56 floor objects but deactivate numbers 43 to 56.
TEST_F(PlayAndTicksTest, DungeonAfterMainHidesOnlyTheExtraFloors) {
  Open();
  EXPECT_TRUE(ctrl->FloorOf({7, 8})->activeSelf());
  EXPECT_EQ(ctrl->saveGridList.size(), 56u);
  // Neighbouring floors differ in alpha: {1, 1} is invisible and {2, 1} is opaque, though the
  // objects themselves stay active or not by level size.
  EXPECT_EQ(ctrl->FloorOf({1, 1})->GetComponent<engine::CanvasGroup>()->alpha(), 0.0f);
  EXPECT_EQ(ctrl->FloorOf({2, 1})->GetComponent<engine::CanvasGroup>()->alpha(), 1.0f);
  ctrl->CleanMap();
  PlayBoard(7, 6, "MergeDungeon2Config");
  MergeLevelManager::Instance().CurrentLevelType = MergeLevelType::dungeon2;
  // The fixture's pointer still refers to the main board's map, so it is moved to the current one
  // after the level type changes and before Open.
  map = MergeLevelManager::Instance().CurrentMapData;
  Open();
  for (int n = 1; n <= 56; ++n) {
    engine::Transform* f = ctrl->gridRoot->Find("Floor_" + std::to_string(n));
    ASSERT_NE(f, nullptr) << n;
    EXPECT_EQ(f->gameObject()->activeSelf(), n <= 42) << n;
  }
  EXPECT_TRUE(ctrl->saveGridList.empty());
}

}  // namespace
}  // namespace kastel::test
