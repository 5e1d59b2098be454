/*
 * Checks what dragging an item on the board does, by sending pointer events to the item views and
 * reading the outcome from the records, the views and the save store. A table covers the ways a
 * drop can resolve, and separate tests cover charges, bubbles, the tutorial, competing drags, cell
 * borders and drawing order. A test places items, opens the board, drops, and then advances the
 * virtual clock when a flight or a timer has to finish.
 */
#include "BoardViewTestSupport.h"
#include "engine/ui/RectTransformUtility.h"

namespace kastel::test {
namespace {

// Adds the drag itself to the board fixture: cells are turned into screen points through their
// floor objects, so a drop is aimed the way a pointer would be.
class DropAndMergeTest : public BoardViewTest {
 protected:
  engine::Vector2 ScreenOf(Vector2Int cell) {
    engine::GameObject* floor = ctrl->FloorOf(cell);
    // A cell without a floor is reported here and the point falls back to the origin, so the test
    // fails with the cell's name and doesn't dereference null.
    EXPECT_NE(floor, nullptr) << cell.ToString();
    return engine::RectTransformUtility::WorldToScreenPoint(
        nullptr, floor ? floor->transform()->position() : engine::Vector3::zero());
  }
  // A drag of the view on `from` released over `to`, through the view's own handlers.
  void DropOn(Vector2Int from, Vector2Int to) {
    // The assertion leaves DropOn but not the calling test, which goes on to its own checks.
    MergeItem* v = View(from);
    ASSERT_NE(v, nullptr) << from.ToString();
    engine::PointerEventData e;
    e.position = ScreenOf(from);
    e.dragging = true;
    v->OnBeginDrag(e);
    // The position moves to the target before OnDrag and stays there for OnEndDrag, so the release
    // happens over `to`.
    e.position = ScreenOf(to);
    v->OnDrag(e);
    v->OnEndDrag(e);
  }
};

// The flags default to a plain item, so a row spells out flags just up to the last one it needs:
// {E, "A_1", false, true} is boxed but not locked.
struct Place {
  Vector2Int cell;
  const char* name;
  bool locked = false;
  bool boxed = false;
  bool bubbled = false;
};
// The lock is compared as well, so leaving it out of a row asserts that the item ends up unlocked.
struct Want {
  Vector2Int cell;
  const char* name;  // "" for an empty cell
  bool locked = false;
};
// One row of the table: the items placed, the drag from one cell to another, the cells expected
// afterwards and the expected rise of mergeNum.
struct DropCase {
  const char* what;
  std::vector<Place> setup;
  Vector2Int from, to;
  std::vector<Want> after;
  int merges;
  bool changes = true;  // the drop changes the board (and so saves it at once)
};

// Every way a drop on the board resolves, read back from the cells once the flights have landed.
TEST_F(DropAndMergeTest, DropResolutionTable) {
  // The two cells are two columns apart in one row, which leaves {3, 2} free between them. A
  // pushed item is expected there.
  const Vector2Int O{2, 2}, E{4, 2};
  // These take the four side neighbours of E, so a push finds no room and the two items must swap.
  std::vector<Place> walled = {{{3, 2}, "A_3"}, {{4, 1}, "A_3"}, {{4, 3}, "A_3"}, {{5, 2}, "A_3"}};
  const std::vector<DropCase> cases = {
      {"merge", {{O, "A_1"}, {E, "A_1"}}, O, E, {{O, ""}, {E, "A_2"}}, 1},
      {"merge onto a locked twin frees it", {{O, "A_1"}, {E, "A_1", true}}, O, E, {{O, ""}, {E, "A_2", false}}, 1},
      {"own cell flies back", {{O, "A_1"}}, O, O, {{O, "A_1"}}, 0, false},
      {"move to an empty cell", {{O, "A_1"}}, O, {5, 5}, {{O, ""}, {{5, 5}, "A_1"}}, 0},
      {"swallow", {{O, "A_1"}, {E, "Eater"}}, O, E, {{O, ""}, {E, "Eater"}}, 0},
      {"clean a locked item", {{O, "Broom"}, {E, "A_2", true}}, O, E, {{O, ""}, {E, "A_2", false}}, 0},
      {"clean needs a box-free target",
       {{O, "Broom"}, {E, "A_2", true, true}},
       O,
       E,
       {{O, "Broom"}, {E, "A_2", true}},
       0,
       false},
      {"universal upgrades", {{O, "Star"}, {E, "A_1"}}, O, E, {{O, ""}, {E, "A_2"}}, 0},
      {"split makes two of the level below", {{O, "Saw"}, {E, "A_2"}}, O, E, {{O, ""}, {E, "A_1"}, {{3, 1}, "A_1"}}, 0},
      {"split on a first level pushes", {{O, "Saw"}, {E, "A_1"}}, O, E, {{O, ""}, {E, "Saw"}, {{3, 2}, "A_1"}}, 0},
      {"push to the first free side cell", {{O, "A_1"}, {E, "A_2"}}, O, E, {{O, ""}, {E, "A_1"}, {{3, 2}, "A_2"}}, 0},
      {"swap when no side cell is free",
       [&] {
         auto s = walled;
         s.push_back({O, "A_1"});
         s.push_back({E, "A_2"});
         return s;
       }(),
       O,
       E,
       {{O, "A_2"}, {E, "A_1"}},
       0},
      {"locked item of another kind", {{O, "A_1"}, {E, "A_2", true}}, O, E, {{O, "A_1"}, {E, "A_2", true}}, 0, false},
      {"boxed twin", {{O, "A_1"}, {E, "A_1", false, true}}, O, E, {{O, "A_1"}, {E, "A_1"}}, 0, false},
      {"bubbled twin is pushed, not merged",
       {{O, "A_1"}, {E, "A_1", false, false, true}},
       O,
       E,
       {{O, ""}, {E, "A_1"}, {{3, 2}, "A_1"}},
       0},
      // A merge whose output can't be made leaves both items where they were.
      {"failed merge loses nothing", {{O, "X_1"}, {E, "X_1"}}, O, E, {{O, "X_1"}, {E, "X_1"}}, 0, false},
      // An item the main board shows no view for is never dropped silently.
      {"target without a view is kept", {{O, "A_1"}, {E, "Hidden"}}, O, E, {{O, "A_1"}, {E, "Hidden"}}, 0, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The rows share one board. The views are cleaned and both record collections emptied before
    // the next setup, or items of the previous row would take part in the drop.
    ctrl->CleanMap();
    map->itemDataDict.clear();
    map->bubbleDataList.clear();
    for (const auto& p : c.setup) {
      auto r = Put(p.name, p.cell, p.locked, p.boxed);
      // Put has no bubble parameter, so the flag is set on the shared record, and before Open so
      // that the board opens with it.
      r->IsInBubble = p.bubbled;
    }
    Open();
    // mergeNum keeps counting from row to row, so the test compares the difference.
    int before = ctrl->mergeNum;
    DropOn(c.from, c.to);
    // The board is saved in the frame of the drop.
    auto saved = SavedCells();
    for (const auto& w : c.after) {
      // A drop that changes nothing need not save, so the store may still hold an earlier row's
      // board and is not compared.
      if (!c.changes) break;
      bool found = false;
      for (auto& [pos, name] : saved) found |= pos == w.cell && name == w.name;
      EXPECT_EQ(found, std::string(w.name) != "") << "saved " << w.cell.ToString();
    }
    // Enough time for the flights to land; the position check below allows 0.01 from the floor.
    Advance(1.5);
    for (const auto& w : c.after) {
      EXPECT_EQ(At(w.cell), w.name) << w.cell.ToString();
      if (auto r = Rec(w.cell)) {
        EXPECT_EQ(r->IsLocked, w.locked) << w.cell.ToString();
        // The main board shows no view for this item, so its record is checked and the view checks
        // are skipped.
        if (r->PrefabName != "Hidden") {
          MergeItem* v = View(w.cell);
          ASSERT_NE(v, nullptr) << w.cell.ToString();
          EXPECT_EQ(v->transform()->parent(), ctrl->mapRoot.get());
          EXPECT_LT((v->transform()->position() - ctrl->FloorOf(w.cell)->transform()->position()).magnitude(), 0.01f);
          EXPECT_TRUE(v->gameObject()->activeSelf());
        }
      }
    }
    // The map key and the record's own GridPos hold the same fact twice. A move, push or swap has
    // to update both.
    for (auto& [pos, r] : map->itemDataDict) EXPECT_EQ(r->GridPos, pos) << "one record, one cell";
    EXPECT_EQ(ctrl->mergeNum - before, c.merges);
    // Cells count from {1, 1}, so {0, 0} can stand for no drag. A value left over here would point
    // at a drag that has ended.
    EXPECT_EQ(MergeItem::CurDraggingPos, (Vector2Int{0, 0}));
    EXPECT_FALSE(ctrl->hasItemDragging);
  }
}

// Merging two producers must lose no outputs. A Gen_1 charge is worth 2 outputs (LoopTime 2), so
// the stored charges are turned into outputs and added to those remaining. The counts are written
// after Put, which sets a container to its full charge.
TEST_F(DropAndMergeTest, TwoProducersMergeWithTheirChargesCarried) {
  auto a = Put("Gen_1", {2, 2});
  a->chargeRemainUseTimes = 1;
  a->totalChargedCount = 2;
  auto b = Put("Gen_1", {4, 2});
  b->chargeRemainUseTimes = 0;
  b->totalChargedCount = 1;
  Open();
  DropOn({2, 2}, {4, 2});
  auto out = Rec({4, 2});
  ASSERT_TRUE(out);
  EXPECT_EQ(out->PrefabName, "Gen_2");
  // 1 + 2 x 2 and 0 + 1 x 2 outputs left, one charge stored.
  EXPECT_EQ(out->chargeRemainUseTimes, 7);
  EXPECT_EQ(out->totalChargedCount, 1);
  // The merged record becomes the selection, not either of the two that were used up.
  EXPECT_EQ(ctrl->currentSelectItemData, out);
}

TEST_F(DropAndMergeTest, AMergeMayReleaseABubbleThatExpiresIntoItsConsolation) {
  Put("P_1", {2, 2});
  Put("P_1", {4, 2});
  Open();
  DropOn({2, 2}, {4, 2});
  ASSERT_EQ(map->bubbleDataList.size(), 1u);  // Bubble_equl 100: always
  auto bubble = map->bubbleDataList.front();
  EXPECT_EQ(bubble->PrefabName, "P_2");
  EXPECT_TRUE(bubble->IsInBubble);
  // No virtual time passes between the drop and this line, so the die time can be compared
  // exactly. The 30 is BubbleBreakTime from the row of P_1, the item that was merged.
  EXPECT_EQ(bubble->bubbleDieTime, Now().AddSeconds(30));
  ASSERT_TRUE(bubble->BubbleGO);
  EXPECT_NE(SaveUtils::GetString(MergeMapData::BubbleDataKey("MergeMapConfig"), ""), "");
  // One second past the bubble's 30 seconds.
  Advance(31);
  EXPECT_TRUE(map->bubbleDataList.empty());
  int coins = 0;
  // The coin may land on any cell, so it is counted over the whole map.
  for (auto& [pos, r] : map->itemDataDict) coins += r->PrefabName == "Coin";
  EXPECT_EQ(coins, 1);
  // With no bubble left the key itself is gone, not merely set to an empty list.
  EXPECT_FALSE(SaveUtils::HasKey(MergeMapData::BubbleDataKey("MergeMapConfig")));
}

TEST_F(DropAndMergeTest, DuringATutorialNoBubbleIsMade) {
  tutorial = true;
  Put("P_1", {2, 2});
  Put("P_1", {4, 2});
  // The tutorial's start and end cells match the drag below, so the drop is the one the tutorial
  // asks for. P_1 otherwise releases a bubble every time, which makes the empty list below
  // meaningful.
  BoardViewServices::Get().tutorDragStartPos = [] { return Vector2Int{2, 2}; };
  BoardViewServices::Get().tutorDragEndPos = [] { return Vector2Int{4, 2}; };
  int advanced = 0;
  BoardViewServices::Get().goNextTutor = [&] { ++advanced; };
  Open();
  DropOn({2, 2}, {4, 2});
  EXPECT_EQ(At({4, 2}), "P_2");
  EXPECT_TRUE(map->bubbleDataList.empty());
  EXPECT_EQ(advanced, 1);
}

TEST_F(DropAndMergeTest, OneDragAtATime) {
  Put("A_1", {2, 2});
  Put("A_2", {5, 5});
  Open();
  MergeItem* first = View({2, 2});
  MergeItem* second = View({5, 5});
  engine::PointerEventData e;
  e.position = ScreenOf({2, 2});
  first->OnBeginDrag(e);
  EXPECT_EQ(MergeItem::CurDraggingPos, (Vector2Int{2, 2}));
  auto before = second->transform()->position();
  e.position = ScreenOf({6, 6});
  // A second drag starts while the first still holds CurDraggingPos. None of its three handlers
  // may move the view or its record.
  second->OnBeginDrag(e);
  second->OnDrag(e);
  second->OnEndDrag(e);  // refused: its item is not the dragged one
  EXPECT_EQ(second->transform()->position(), before);
  EXPECT_EQ(At({5, 5}), "A_2");
  // The event still points at {6, 6}, so releasing the first item lands it there: the refused drag
  // did not disturb the one in progress.
  first->OnEndDrag(e);
  EXPECT_EQ(At({6, 6}), "A_1");
}

// A drop away from the board flies the item home; the board keeps it.
TEST_F(DropAndMergeTest, DropOutsideTheBoardFliesBack) {
  Put("A_1", {2, 2});
  Open();
  MergeItem* v = View({2, 2});
  engine::PointerEventData e;
  e.position = ScreenOf({2, 2});
  v->OnBeginDrag(e);
  // A screen point off the board, so the release has no cell to resolve to.
  e.position = engine::Vector2{-500, -500};
  v->OnDrag(e);
  v->OnEndDrag(e);
  Advance(1);
  EXPECT_EQ(At({2, 2}), "A_1");
  EXPECT_LT((v->transform()->position() - ctrl->FloorOf({2, 2})->transform()->position()).magnitude(), 0.01f);
}

TEST_F(DropAndMergeTest, WorldToCellEdges) {
  Open();
  struct Case {
    float x, y;
    bool ok;
    Vector2Int cell;
  };
  // Local coordinates start at the board's centre. With 7 columns and 8 rows of 150, x runs from
  // -525 to 525 and y from 600 at the top to -600. So {524, -1} is column 7 and just under the
  // middle line, row 5, while {-375, 0} lies on two borders and gives column 1, row 4. The outer
  // left edge itself is outside.
  const float W = 150;
  // A point on a border between cells belongs to the cell on its left or above it.
  const Case cases[] = {{3.5f * W - 1, -1, true, {7, 5}}, {3.5f * W + 1, -1, false, {0, 0}},
                        {-3.5f * W, -1, false, {0, 0}},   {-3.5f * W + 1, 4 * W - 1, true, {1, 1}},
                        {0, -4 * W + 1, true, {4, 8}},    {-2.5f * W, 0, true, {1, 4}}};
  for (auto& c : cases) {
    Vector2Int cell;
    // Going through mapRoot keeps the numbers independent of where the canvas places the board.
    engine::Vector3 world = ctrl->mapRoot->TransformPoint(engine::Vector3{c.x, c.y, 0});
    EXPECT_EQ(ctrl->ConvertLocalPositionToGrid(world, cell), c.ok) << c.x << "," << c.y;
    EXPECT_EQ(cell, c.cell) << c.x << "," << c.y;
  }
}

TEST_F(DropAndMergeTest, DrawingOrderFollowsHierarchyThenCell) {
  Put("A_3", {1, 1});  // hierarchy 2
  Put("A_1", {7, 8});
  Put("A_2", {2, 1});
  Open();
  ctrl->RefreshMergeItemByChangeItem();
  auto idx = [&](Vector2Int c) { return View(c)->transform()->GetSiblingIndex(); };
  // Both have hierarchy 1, so the cell decides and the lower row gets the higher index. A_3 at {1,
  // 1} would come first by cell, but its hierarchy of 2 puts it last.
  EXPECT_LT(idx({2, 1}), idx({7, 8}));
  EXPECT_GT(idx({1, 1}), idx({7, 8}));
}

}  // namespace
}  // namespace kastel::test
