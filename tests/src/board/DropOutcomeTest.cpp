// The board's drop rules on the board data alone: what a drop would do, and that asking changes nothing.
#include <optional>

#include "BoardTestSupport.h"
#include "board/model/DropOutcome.h"

namespace kastel::test {
namespace {

// The tests share a small catalogue whose items differ in the fields that steer the drop rules.
// Put writes records straight into the board's dictionary, and DecideDrop is then asked about them
// without the drop being carried out.
class DropOutcomeTest : public BoardTest {
 protected:
  void SetUp() override {
    BoardTest::SetUp();
    // A_1, A_2 and A_3 form a chain, and A_3 is mergeable but names no output. X_1 names an output
    // with no entry here, L_1 names loot rather than an item, and N_1 has an output but lacks Can
    // Merge. S_1 lacks Can Merge while S_2 above it has it, which the split rows rely on. Eater
    // takes two A_1, from "A_1,2". Changing one field can move a row of the table to another rule.
    LoadCatalogue(R"({
      "1001":{"ItemID":1001,"PrefabName":"A_1","Level":1,"Categories":"simple","Can Select":"x","Can Move":"x",)"
                  R"("Can Merge":"x","Default Output":"A_2","Key - Chain":"C/A"},
      "1002":{"ItemID":1002,"PrefabName":"A_2","Level":2,"Categories":"simple","Can Select":"x","Can Move":"x",)"
                  R"("Can Merge":"x","Default Output":"A_3","Key - Chain":"C/A"},
      "1003":{"ItemID":1003,"PrefabName":"A_3","Level":3,"Categories":"simple","Can Select":"x","Can Move":"x",)"
                  R"("Can Merge":"x","Key - Chain":"C/A"},
      "1004":{"ItemID":1004,"PrefabName":"X_1","Level":1,"Categories":"simple","Can Select":"x","Can Move":"x",)"
                  R"("Can Merge":"x","Default Output":"Nope"},
      "1005":{"ItemID":1005,"PrefabName":"L_1","Level":1,"Categories":"simple","Can Select":"x","Can Move":"x",)"
                  R"("Can Merge":"x","Default Output":"Loot_any"},
      "1006":{"ItemID":1006,"PrefabName":"N_1","Level":1,"Categories":"simple","Can Select":"x","Can Move":"x",)"
                  R"("Default Output":"A_2"},
      "1007":{"ItemID":1007,"PrefabName":"S_1","Level":1,"Categories":"simple","Can Select":"x","Can Move":"x",)"
                  R"("Default Output":"S_2","Key - Chain":"C/S"},
      "1008":{"ItemID":1008,"PrefabName":"S_2","Level":2,"Categories":"simple","Can Select":"x","Can Move":"x",)"
                  R"("Can Merge":"x","Key - Chain":"C/S"},
      "1010":{"ItemID":1010,"PrefabName":"PiggyBank_1","Level":1,"Categories":"simple","Can Select":"x",)"
                  R"("Can Move":"x","Can Merge":"x","Default Output":"PiggyBank_2","Key - Chain":"C/Pig"},
      "1011":{"ItemID":1011,"PrefabName":"PiggyBank_2","Level":2,"Categories":"simple","Can Select":"x",)"
                  R"("Can Move":"x","Can Merge":"x","Key - Chain":"C/Pig"},
      "1012":{"ItemID":1012,"PrefabName":"Task_1","Level":1,"Categories":"taskBox","Can Select":"x","Can Move":"x",)"
                  R"("Can Merge":"x","Default Output":"Task_2","Key - Chain":"C/Task"},
      "1013":{"ItemID":1013,"PrefabName":"Task_2","Level":2,"Categories":"taskBox","Can Select":"x","Can Move":"x",)"
                  R"("Can Merge":"x","Key - Chain":"C/Task"},
      "1020":{"ItemID":1020,"PrefabName":"Broom","Level":1,"Categories":"clean","Can Select":"x","Can Move":"x"},
      "1021":{"ItemID":1021,"PrefabName":"Star","Level":1,"Categories":"universal","Can Select":"x","Can Move":"x"},
      "1022":{"ItemID":1022,"PrefabName":"Saw","Level":1,"Categories":"splitUp","Can Select":"x","Can Move":"x"},
      "1030":{"ItemID":1030,"PrefabName":"Eater","Level":1,"Categories":"swallowC","Can Select":"x","Can Move":"x",)"
                  R"("EatenProps":"A_1,2","Pond":"A_2","CreateCount":1,"LoopTime":1}
    })");
    map = PlayBoard(bounds.width, bounds.height);
  }

  // Places a record and returns it so a test can set its flags afterwards. An item already at the
  // cell is replaced without notice.
  std::shared_ptr<MergeItemData> Put(const std::string& name, Vector2Int cell) {
    auto r = Item(name, cell);
    if (!r->Definition) r->PrefabName = name;  // a record the catalogue no longer knows
    // The swallow rows need an eater that is open and has eaten nothing; canSwallow turns false
    // once it is full.
    if (r->Category() == MergeItemCategoryType::swallowC) {
      r->canSwallow = true;
      r->ResetSwallowItem();
    }
    map->itemDataDict[cell] = r;
    return r;
  }
  std::string Snapshot() const { return BoardSnapshot(*map); }

  // Cells count from 1, so {7, 8} is the last corner and {9, 9} lies outside.
  BoardBounds bounds{7, 8};
  MergeMapData* map = nullptr;
};

// A place carries one mark, so a row cannot combine locked with boxed. locked, boxed and bubbled
// each set a flag on the record, swallowedFull feeds the eater until it closes, and offBoard takes
// the record out of the board again.
enum Mark : uint8_t { plain, locked, boxed, bubbled, swallowedFull, offBoard };
struct Place {
  Vector2Int cell;
  const char* name;
  Mark mark = plain;
};
// A row that leaves out made and spare still checks them: it then expects an empty name and no
// spare cell.
struct DropCase {
  const char* what;
  std::vector<Place> board;  // the dragged item is the first
  Vector2Int to;
  DropKind kind;
  const char* made = "";
  std::optional<Vector2Int> spare = std::nullopt;
};

TEST_F(DropOutcomeTest, EveryDropRuleAsATable) {
  // O and E lie two columns apart, so the cell freed by the drag is not beside the target, and {3,
  // 2} between them stays open for a push.
  const Vector2Int O{2, 2}, E{4, 2};
  // E's four side cells taken; its corners free.
  auto walled = [&](std::vector<Place> b) {
    // A cell the row already uses is skipped, or Put would replace that item: with the dragged A_1
    // on {3, 2}, only the other three sides get an A_3.
    for (Vector2Int c : {Vector2Int{3, 2}, Vector2Int{5, 2}, Vector2Int{4, 1}, Vector2Int{4, 3}}) {
      bool taken = false;
      for (auto& p : b) taken |= p.cell == c;
      if (!taken) b.push_back({c, "A_3"});
    }
    return b;
  };
  // The spare cells show two different searches. A push takes a side cell: {3, 2} on the left when
  // free, while at {7, 8} the left is taken and the right is outside, so it lands on {7, 7}. With
  // all four sides taken it becomes a swap. A split expects the corner {3, 1} although {3, 2} is
  // free too. In both, the dragged item's own cell counts as free: one walled push returns {3, 2},
  // and the full-board split returns O.
  const std::vector<DropCase> cases = {
      {"own cell", {{O, "A_1"}}, O, DropKind::FlyBack},
      {"off the board", {{O, "A_1"}}, {9, 9}, DropKind::FlyBack},
      {"dragged from a cell the board lacks", {{{9, 9}, "A_1", offBoard}}, E, DropKind::Ignore},
      {"dragged item unknown", {{O, "Gone"}}, E, DropKind::Ignore},
      {"empty cell", {{O, "A_1"}}, {5, 5}, DropKind::Move},
      {"target unknown to the catalogue", {{O, "A_1"}, {E, "Gone"}}, E, DropKind::RemoveStale},
      {"two of a kind", {{O, "A_1"}, {E, "A_1"}}, E, DropKind::Merge, "A_2"},
      {"onto a locked twin", {{O, "A_1"}, {E, "A_1", locked}}, E, DropKind::Merge, "A_2"},
      {"output from a loot pool", {{O, "L_1"}, {E, "L_1"}}, E, DropKind::Merge, "Loot_any"},
      {"output the catalogue lacks", {{O, "X_1"}, {E, "X_1"}}, E, DropKind::FlyBack},
      {"chain's end marked mergeable makes nothing", {{O, "A_3"}, {E, "A_3"}}, E, DropKind::FlyBack},
      {"boxed twin", {{O, "A_1"}, {E, "A_1", boxed}}, E, DropKind::FlyBack},
      {"bubbled twin is pushed, not merged",
       {{O, "A_1"}, {E, "A_1", bubbled}},
       E,
       DropKind::Push,
       "",
       Vector2Int{3, 2}},
      {"an item that does not merge", {{O, "N_1"}, {E, "N_1"}}, E, DropKind::Push, "", Vector2Int{3, 2}},
      {"swallowed", {{O, "A_1"}, {E, "Eater"}}, E, DropKind::Swallow},
      {"swallower full of it", {{O, "A_1"}, {E, "Eater", swallowedFull}}, E, DropKind::Push, "", Vector2Int{3, 2}},
      {"swallower does not eat it", {{O, "A_2"}, {E, "Eater"}}, E, DropKind::Push, "", Vector2Int{3, 2}},
      {"cleaner on a locked item", {{O, "Broom"}, {E, "A_2", locked}}, E, DropKind::Clean},
      {"cleaner on a free item pushes it", {{O, "Broom"}, {E, "A_2"}}, E, DropKind::Push, "", Vector2Int{3, 2}},
      {"cleaner on a boxed item", {{O, "Broom"}, {E, "A_2", boxed}}, E, DropKind::FlyBack},
      {"universal upgrades", {{O, "Star"}, {E, "A_1"}}, E, DropKind::Universal, "A_2"},
      {"universal on a locked item upgrades it", {{O, "Star"}, {E, "A_1", locked}}, E, DropKind::Universal, "A_2"},
      {"universal on a chain's end", {{O, "Star"}, {E, "A_3"}}, E, DropKind::Push, "", Vector2Int{3, 2}},
      {"universal spares savings pots", {{O, "Star"}, {E, "PiggyBank_1"}}, E, DropKind::Push, "", Vector2Int{3, 2}},
      {"universal spares order boxes", {{O, "Star"}, {E, "Task_1"}}, E, DropKind::Push, "", Vector2Int{3, 2}},
      {"split makes two of the level below", {{O, "Saw"}, {E, "A_2"}}, E, DropKind::Split, "A_1", Vector2Int{3, 1}},
      {"split on a full board lands the second on the freed cell",
       [&] {
         // The other 54 of the 56 cells get an A_3, so the saw's own cell is the one place left
         // for the second piece.
         std::vector<Place> b{{O, "Saw"}, {E, "A_2"}};
         for (int x = 1; x <= 7; ++x)
           for (int y = 1; y <= 8; ++y)
             if (Vector2Int{x, y} != O && Vector2Int{x, y} != E) b.push_back({{x, y}, "A_3"});
         return b;
       }(),
       E, DropKind::Split, "A_1", O},
      {"split on a first level pushes", {{O, "Saw"}, {E, "A_1"}}, E, DropKind::Push, "", Vector2Int{3, 2}},
      {"split when the level below does not merge", {{O, "Saw"}, {E, "S_2"}}, E, DropKind::Push, "", Vector2Int{3, 2}},
      {"split on a locked item", {{O, "Saw"}, {E, "A_2", locked}}, E, DropKind::FlyBack},
      {"push to the first free side cell", {{O, "A_1"}, {E, "A_2"}}, E, DropKind::Push, "", Vector2Int{3, 2}},
      {"push never to a corner", walled({{O, "A_1"}, {E, "A_2"}}), E, DropKind::Swap},
      {"push onto the freed cell beside", walled({{{3, 2}, "A_1"}, {E, "A_2"}}), E, DropKind::Push, "",
       Vector2Int{3, 2}},
      {"push at the board's edge",
       {{O, "A_1"}, {{7, 8}, "A_2"}, {{6, 8}, "A_3"}},
       {7, 8},
       DropKind::Push,
       "",
       Vector2Int{7, 7}},
      {"locked item of another kind", {{O, "A_1"}, {E, "A_2", locked}}, E, DropKind::FlyBack},
      {"boxed item of another kind", {{O, "A_1"}, {E, "A_2", boxed}}, E, DropKind::FlyBack},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // One map serves all rows, so items of the row before must go first or they would block cells
    // this row expects to be free.
    map->itemDataDict.clear();
    std::shared_ptr<MergeItemData> dragged;
    for (const auto& p : c.board) {
      auto r = Put(p.name, p.cell);
      r->IsLocked = p.mark == locked;
      r->IsInBox = p.mark == boxed;
      r->IsInBubble = p.mark == bubbled;
      // The eater wants two A_1, so two feedings fill it. The assertion stops the test if one is
      // refused, since the row would then ask about an eater with room left.
      if (p.mark == swallowedFull)
        for (int i = 0; i < 2; ++i) ASSERT_TRUE(r->SwallowMergeItem("A_1"));
      // The shared pointer r keeps the record alive after the erase, so the drag starts from an
      // item whose position the board does not hold.
      if (p.mark == offBoard) map->itemDataDict.erase(p.cell);
      if (!dragged) dragged = r;
    }
    const std::string before = Snapshot();
    const DropOutcome drop = DecideDrop(*map, *dragged, c.to, bounds);
    EXPECT_STREQ(DropKindName(drop.kind), DropKindName(c.kind));
    EXPECT_EQ(drop.made, c.made);
    // Presence is compared on its own, because the next check is skipped when either side has no
    // cell.
    EXPECT_EQ(drop.spare.has_value(), c.spare.has_value());
    if (drop.spare && c.spare) EXPECT_EQ(drop.spare->ToString(), c.spare->ToString());
    EXPECT_EQ(drop.from, dragged->GridPos);
    EXPECT_EQ(drop.to, c.to);
    // Asking is free: no record, count or swallow is touched.
    EXPECT_EQ(Snapshot(), before);
  }
}

// The swallow question asked many times over leaves the eater as hungry as it was.
TEST_F(DropOutcomeTest, AskingAboutASwallowRecordsNone) {
  auto eater = Put("Eater", {4, 2});
  auto food = Put("A_1", {2, 2});
  // Five questions exceed the two A_1 the eater can take, so if asking counted as eating, a later
  // answer would no longer be a swallow.
  for (int i = 0; i < 5; ++i) EXPECT_EQ(DecideDrop(*map, *food, {4, 2}, bounds).kind, DropKind::Swallow);
  EXPECT_EQ(eater->swallowCount, 0);
  EXPECT_EQ((*eater->swallowedItemDic)["A_1"], 0);
  // Two are eaten; then the eater is full, closes and the next drop is a push.
  EXPECT_TRUE(eater->SwallowMergeItem("A_1"));
  EXPECT_EQ(DecideDrop(*map, *food, {4, 2}, bounds).kind, DropKind::Swallow);
  EXPECT_TRUE(eater->SwallowMergeItem("A_1"));
  EXPECT_FALSE(eater->canSwallow);
  EXPECT_EQ(DecideDrop(*map, *food, {4, 2}, bounds).kind, DropKind::Push);
}

}  // namespace
}  // namespace kastel::test
