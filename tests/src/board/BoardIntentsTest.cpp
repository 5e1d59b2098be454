// The board's other intents on the board data and the wallet alone: what selling, undoing a sale,
// unlocking, a tap on the selected item and a drop from the storage would do; that asking changes
// nothing; and that an apply either pays, changes and saves in one step or, refused, moves nothing.
//
// Sections:
//   tables - what each intent on the board decides
//   storage - moves between the board and the storage, and its order
//   bubbles - a bubble popped or run out
//   boosters - a booster run out
//   production - automatic production
//   storage cells and the reward box - buying cells, the box's item onto the board
//   applying - payments and the board's save
#include <optional>

#include "BoardTestSupport.h"
#include "board/model/BoardIntents.h"
#include "board/model/RewardBoxManager.h"
#include "board/model/StoreManager.h"
#include "game/Currencies.h"
#include "sdk/SaveUtils.h"

namespace kastel::test {
namespace {

// The intents come in pairs: a Decide function reads the data and returns a decision, and an Apply
// function carries that decision out, with callbacks for what the view would do. The table tests
// compare a Snapshot from before and after each Decide; the saving tests read the stored text
// after each Apply.
class BoardIntentsTest : public BoardTest {
 protected:
  void SetUp() override {
    BoardTest::SetUp();
    // One item for each category the tables need. A_1 has both Can Merge and a Default Output; A_2
    // and B_1 have neither, which the drop table relies on. Sale values, unlock costs and what an
    // item leaves behind aren't here: tests set them on the shared definitions through Def.
    LoadCatalogue(R"({
      "1":{"PrefabName":"A_1","Level":1,"Categories":"simple","Can Select":"x","Can Move":"x","Can Merge":"x",)"
                  R"("Default Output":"A_2","Key - Chain":"C/A"},
      "2":{"PrefabName":"A_2","Level":2,"Categories":"simple","Can Select":"x","Can Move":"x","Key - Chain":"C/A"},
      "3":{"PrefabName":"B_1","Level":1,"Categories":"simple","Can Select":"x","Can Move":"x"},
      "10":{"PrefabName":"Pot","Categories":"container","CreateCount":3,"LoopTime":2,"LoopCD":100},
      "11":{"PrefabName":"Chest","Categories":"finiteContainer","CreateCount":2,"LoopTime":1},
      "12":{"PrefabName":"Shut","Categories":"finiteContainer","BoxOpenTime":60,"CreateCount":2,"LoopTime":1},
      "13":{"PrefabName":"Sleepy","Categories":"wake","CreateCount":2,"LoopTime":1,"LoopCD":30},
      "14":{"PrefabName":"Crate","Categories":"boxed","CreateCount":2,"LoopTime":1,"LoopCD":30},
      "15":{"PrefabName":"Switch","Categories":"modelSwitch","Pond":"A;B","CreateCount":"2;3","Parameters":50},
      "16":{"PrefabName":"Dual","Categories":"dualSkills","CreateCount":2,"LoopTime":1,"LoopCD":30},
      "17":{"PrefabName":"Coin","Categories":"consumable"},
      "18":{"PrefabName":"Boost","Categories":"booster"},
      "19":{"PrefabName":"Clock","Categories":"timeBoster"},
      "20":{"PrefabName":"EatC","Categories":"swallowC","EatenProps":"A_1,1","Pond":"A_2","CreateCount":1,)"
                  R"("LoopTime":1},
      "21":{"PrefabName":"EatF","Categories":"swallowF","EatenProps":"A_1,1","Pond":"A_2","CreateCount":1,)"
                  R"("LoopTime":1},
      "22":{"PrefabName":"Star","Categories":"universal","Can Select":"x","Can Move":"x"},
      "23":{"PrefabName":"Tree","Categories":"produced","CreateCount":2,"LoopTime":3,"LoopCD":100,)"
                  R"("AutomaticOutput":"A_1","NeedEnergy":"x"},
      "24":{"PrefabName":"EatZ","Categories":"swallowZ","EatenProps":"A_1,1","CreateCount":1,"LoopTime":1,)"
                  R"("AutomaticOutput":"A_1"}
    })");
    map = PlayBoard();
    Currencies::Init();
  }

  // Overwrites whatever record stands on the cell. The booster table uses this on purpose, to put
  // another item where the booster was.
  std::shared_ptr<MergeItemData> Put(const std::string& name, Vector2Int cell) {
    auto r = Item(name, cell);
    if (!r->Definition) r->PrefabName = name;  // a record the catalogue no longer knows
    map->itemDataDict[cell] = r;
    return r;
  }
  // A producer as a layout would place it: full of charges.
  std::shared_ptr<MergeItemData> Full(const std::string& name, Vector2Int cell) {
    auto r = Put(name, cell);
    r->totalChargedCount = Def(name)->TotalChargeCount;
    return r;
  }
  // The board in memory as text. Equal texts before and after a Decide show that asking changed
  // nothing.
  std::string Snapshot() const { return BoardSnapshot(*map); }
  // What the save holds, as opposed to the map in memory, or an empty string if the board was
  // never saved. It changes when something saves, not when the map is edited.
  std::string SavedBoard() const { return SaveUtils::GetString(MergeMapData::LevelDataKey(map->LevelName), ""); }

  // Set by SetUp for each test and not deleted here.
  MergeMapData* map = nullptr;
};

// --- tables --------------------------------------------------------------------------------------

TEST_F(BoardIntentsTest, SellAsATable) {
  struct Case {
    const char* what;
    const char* item;  // none: nothing selected
    int32_t rarity;
    bool marked, confirmed;
    SellKind kind;
    int32_t coins;
  };
  // Selling needs a plain item or a confirmation: an order's mark or a rarity of 2 leads to
  // Confirm, which already carries the 3 coins for the question. For a record with no definition
  // the confirmed flag decides between ClearStale and Ignore.
  const Case cases[] = {
      {"nothing selected", nullptr, 0, false, false, SellKind::Ignore, 0},
      {"a plain item sells at once", "A_1", 0, false, false, SellKind::Sell, 3},
      {"an order's item asks first", "A_1", 0, true, false, SellKind::Confirm, 3},
      {"a rare item asks first", "A_1", 2, false, false, SellKind::Confirm, 3},
      {"confirmed, a rare one sells", "A_1", 2, true, true, SellKind::Sell, 3},
      {"a stale record is cleared", "Gone", 0, false, false, SellKind::ClearStale, 0},
      {"a stale record the popup showed is not", "Gone", 0, false, true, SellKind::Ignore, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    map->itemDataDict.clear();
    std::shared_ptr<MergeItemData> r;
    if (c.item) {
      r = Put(c.item, {2, 2});
      // A name the catalogue lacks has no definition to set a price or rarity on.
      if (r->Definition) {
        r->Definition->SellValue = 3;
        r->Definition->RarityType = static_cast<ItemRarityType>(c.rarity);
      }
    }
    // Also taken with an empty board in the first case, where the intent gets a null record.
    const std::string before = Snapshot();
    const SellDecision sale = DecideSell(r.get(), c.marked, c.confirmed);
    EXPECT_STREQ(SellKindName(sale.kind), SellKindName(c.kind));
    EXPECT_EQ(sale.coins, c.coins);
    EXPECT_EQ(Snapshot(), before);
  }
  // The definition is shared by every A_1 record, and the last A_1 row left it rare.
  Def("A_1")->RarityType = ItemRarityType::Simple;
}

TEST_F(BoardIntentsTest, UndoSaleAsATable) {
  struct Case {
    const char* what;
    bool stale, cellTaken, boardFull;
    int32_t coins;
    UndoSaleKind kind;
    Vector2Int cell;
  };
  // own is the cell the sold item came from. near is the answer of the test's own nearest-cell
  // search, so a result of {2, 2} proves that the search was used.
  const Vector2Int own{3, 3}, near{2, 2};
  // Undoing costs the 3 coins the sale brought: with 10 it goes through, with 2 it is NotEnough
  // even though the cell is free. Only a taken cell brings in the search, and a search without a
  // result leads to the reward box.
  const Case cases[] = {
      {"back to its own cell", false, false, false, 10, UndoSaleKind::ToCell, own},
      {"its cell taken: the nearest free one", false, true, false, 10, UndoSaleKind::ToCell, near},
      {"its cell taken, board full: the reward box", false, true, true, 10, UndoSaleKind::ToRewardBox, {}},
      {"the coins were spent", false, false, false, 2, UndoSaleKind::NotEnoughCoins, {}},
      {"a stale record is forgotten", true, false, false, 10, UndoSaleKind::Forget, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    map->itemDataDict.clear();
    // Made with Item and not Put, so the sold record knows its cell but isn't on the board, as
    // after a sale.
    auto sold = Item(c.stale ? "Gone" : "A_1", own);
    if (sold->Definition) sold->Definition->SellValue = 3;
    if (c.cellTaken) Put("B_1", own);
    // Stands in for the search for a free cell. No value means the board is full.
    auto nearest = [&](Vector2Int) -> std::optional<Vector2Int> {
      if (c.boardFull) return std::nullopt;
      return near;
    };
    const std::string before = Snapshot();
    const UndoSaleDecision undo = DecideUndoSale(*map, sold.get(), c.coins, nearest);
    EXPECT_STREQ(UndoSaleKindName(undo.kind), UndoSaleKindName(c.kind));
    if (c.kind == UndoSaleKind::ToCell) EXPECT_EQ(undo.cell.ToString(), c.cell.ToString());
    EXPECT_EQ(Snapshot(), before);
  }
  // With no record the answer is Ignore, and the missing search function must not be called.
  EXPECT_EQ(DecideUndoSale(*map, nullptr, 10, nullptr).kind, UndoSaleKind::Ignore);
}

TEST_F(BoardIntentsTest, UnlockAsATable) {
  // bubble and bubbleNoView differ in whether the record has a view object attached, which popping
  // requires.
  enum State : uint8_t { free, locked, bubble, bubbleNoView };
  struct Case {
    const char* what;
    State state;
    UnlockPay pay;
    // The amount held of whichever currency pay names, so the same column means gems in some rows
    // and needles in others.
    int32_t held;
    bool ad;
    MergeLevelType board;
    UnlockKind kind;
    int32_t price;
    const char* reason;
  };
  // Holding exactly the price is enough: 30 gems open the lock and 29 don't; 3 needles pop the
  // bubble and 2 don't. Short of needles, the advert flag chooses between WatchAd and NoAd. The
  // price is filled in even when the payment can't be made, so that it can be shown.
  const Case cases[] = {
      {"a free item has nothing to unlock", free, UnlockPay::Gems, 100, false, MergeLevelType::mainLine,
       UnlockKind::Ignore, 0, ""},
      {"a lock for gems", locked, UnlockPay::Gems, 30, false, MergeLevelType::mainLine, UnlockKind::OpenPack, 30,
       "unlock"},
      {"a lock without the gems", locked, UnlockPay::Gems, 29, false, MergeLevelType::mainLine, UnlockKind::NotEnough,
       30, "unlock"},
      {"a bubble for gems", bubble, UnlockPay::Gems, 12, false, MergeLevelType::mainLine, UnlockKind::PopBubble, 12,
       "unlock"},
      {"a bubble without its view", bubbleNoView, UnlockPay::Gems, 100, false, MergeLevelType::mainLine,
       UnlockKind::NoBubbleView, 12, "unlock"},
      {"a bubble for needles on the main board", bubble, UnlockPay::Needles, 3, false, MergeLevelType::mainLine,
       UnlockKind::PopBubble, 3, "Lv4"},
      {"a bubble for needles on a side board", bubble, UnlockPay::Needles, 3, false, MergeLevelType::halloween,
       UnlockKind::PopBubble, 3, "halloween"},
      {"too few needles, an advert", bubble, UnlockPay::Needles, 2, true, MergeLevelType::mainLine, UnlockKind::WatchAd,
       3, "Lv4"},
      {"too few needles, no advert", bubble, UnlockPay::Needles, 2, false, MergeLevelType::mainLine, UnlockKind::NoAd,
       3, "Lv4"},
      {"needles open no lock", locked, UnlockPay::Needles, 100, false, MergeLevelType::mainLine, UnlockKind::Ignore, 0,
       ""},
      {"needles, a bubble without its view", bubbleNoView, UnlockPay::Needles, 3, false, MergeLevelType::mainLine,
       UnlockKind::NoBubbleView, 3, "Lv4"},
  };
  // 30 is the gem price of the lock and 12 that of the bubble. With a bubble price of 12 the table
  // expects 3 needles.
  Def("A_2")->UnLockCost = 30;
  Def("A_2")->BubbleUnlockCost = 12;
  // A stand-in bubble view: the decision only asks whether one exists.
  auto* view = engine::GameObject::Create("bubble")->AddComponent<BubbleItemBase>();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    map->itemDataDict.clear();
    auto r = Put("A_2", {4, 4});
    r->IsLocked = c.state == locked;
    r->IsInBubble = c.state == bubble || c.state == bubbleNoView;
    // The one state that gets a view. bubbleNoView is in a bubble as well but skips this step.
    if (c.state == bubble) r->SetData_BubbleGO(view);
    const std::string before = Snapshot();
    // The last argument, 4, comes back in the reason as Lv4 on the main board. A side board gives
    // its own name instead, as the halloween row shows.
    const UnlockDecision unlock = DecideUnlock(r.get(), c.pay, c.held, c.ad, c.board, 4);
    EXPECT_STREQ(UnlockKindName(unlock.kind), UnlockKindName(c.kind));
    EXPECT_EQ(unlock.price, c.price);
    EXPECT_EQ(unlock.reason, c.reason);
    // Ignore asks for no payment, so its currency isn't checked.
    if (c.kind != UnlockKind::Ignore)
      EXPECT_EQ(unlock.currency, c.pay == UnlockPay::Gems ? CurrencyID::Gems : CurrencyID::Needle);
    EXPECT_EQ(Snapshot(), before);
  }
  // A free bubble (no gem price) still costs a needle.
  Def("A_2")->BubbleUnlockCost = 0;
  auto r = Put("A_2", {4, 4});
  r->IsInBubble = true;
  // Zero needles are held, so this looks at the price alone and not at whether it could be paid.
  EXPECT_EQ(DecideUnlock(r.get(), UnlockPay::Needles, 0, false, MergeLevelType::mainLine, 1).price, 1);
}

// The free first clear comes in as a price of 0: it never asks for gems.
TEST_F(BoardIntentsTest, ClearCooldownAsATable) {
  struct Case {
    bool selected;
    int32_t price, gems;
    ClearCooldownKind kind;
  };
  // 10 gems against a price of 10 are enough and 9 are not. A price of 0 passes with an empty
  // wallet, and with nothing selected the wallet doesn't matter.
  const Case cases[] = {{true, 10, 10, ClearCooldownKind::Clear},
                        {true, 10, 9, ClearCooldownKind::NotEnough},
                        {true, 0, 0, ClearCooldownKind::Clear},
                        {false, 10, 100, ClearCooldownKind::Ignore}};
  auto pot = Full("Pot", {3, 3});
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.price) + " for " + std::to_string(c.gems));
    // An unselected case passes a null record. Its price isn't checked, as there is nothing to pay
    // for.
    const ClearCooldownDecision clear = DecideClearCooldown(c.selected ? pot.get() : nullptr, c.price, c.gems);
    EXPECT_EQ(clear.kind, c.kind);
    if (c.selected) EXPECT_EQ(clear.price, c.price);
  }
}

TEST_F(BoardIntentsTest, TapOnTheSelectedItemAsATable) {
  // step and usedUp say how an item is produced and which rule applies once it is used up.
  // lockedOutput marks an output that comes out locked, and refresh whether the bar has to be
  // redrawn.
  struct Case {
    const char* item;
    const char* state;  // "", "locked", "spent" (no charge left), "shut" (box not opened), "asleep"
    TapKind kind;
    ProduceStep step;
    UsedUpRule usedUp;
    bool locked, refresh;
  };
  using K = TapKind;
  using S = ProduceStep;
  using U = UsedUpRule;
  // Rows that produce nothing expect step Infinite, so there the value has no meaning and kind has
  // to be read first. usedUp can still be set: a spent Chest answers Eliminate and keeps the
  // Finite rule.
  const Case cases[] = {
      {"Pot", "", K::Produce, S::Infinite, U::None, false, true},
      {"Pot", "spent", K::Eliminate, S::Infinite, U::None, false, false},
      {"Pot", "locked", K::Eliminate, S::Infinite, U::None, false, false},
      {"Chest", "", K::Produce, S::Finite, U::Finite, false, false},
      {"Chest", "spent", K::Eliminate, S::Infinite, U::Finite, false, false},
      {"Shut", "shut", K::Eliminate, S::Infinite, U::Finite, false, false},
      {"Sleepy", "", K::Produce, S::Finite, U::Finite, false, false},
      {"Sleepy", "asleep", K::Eliminate, S::Infinite, U::Finite, false, false},
      {"Crate", "", K::Produce, S::Boxed, U::Boxed, true, true},
      {"Crate", "spent", K::Eliminate, S::Infinite, U::None, false, false},
      {"Switch", "", K::Produce, S::ModelSwitch, U::ModelSwitch, false, false},
      {"Dual", "", K::Produce, S::Infinite, U::None, false, true},
      {"Dual", "spent", K::Eliminate, S::Infinite, U::None, false, false},
      {"Coin", "", K::Collect, S::Infinite, U::None, false, false},
      {"Boost", "", K::StartBooster, S::Infinite, U::None, false, false},
      {"Clock", "", K::UseTimeBooster, S::Infinite, U::None, false, false},
      {"EatC", "", K::Produce, S::SwallowC, U::None, false, true},
      {"EatC", "hungry", K::Eliminate, S::Infinite, U::None, false, false},
      {"EatF", "", K::Produce, S::Finite, U::SwallowF, false, false},
      {"A_1", "", K::Eliminate, S::Infinite, U::None, false, false},
      {"Star", "", K::Eliminate, S::Infinite, U::None, false, false},
  };
  for (const Case& c : cases) {
    const std::string state = c.state;
    SCOPED_TRACE(std::string(c.item) + " " + state);
    map->itemDataDict.clear();
    auto r = Full(c.item, {3, 3});
    // The state word is turned into fields here. Nothing handles shut: the item Shut has a
    // BoxOpenTime of 60 and the test never opens it.
    r->IsLocked = state == "locked";
    // hungry, which the column's comment doesn't list, is a swallower still waiting for its food.
    r->canSwallow = state == "hungry";
    // A finish date one second in the past means that charging is over. asleep puts it 30 seconds
    // ahead, so the item can't produce yet.
    r->ChargeFinishDate = state == "asleep" ? Now().AddSeconds(30) : Now().AddSeconds(-1);
    // Full has just filled the charges, so spent has to empty both counters. spawnCount goes to
    // 99, far above the CreateCount of 2 or 3 in the catalogue, for items judged by how many they
    // have made.
    if (state == "spent") {
      r->totalChargedCount = 0;
      r->chargeRemainUseTimes = 0;
      r->spawnCount = 99;
    }
    const std::string before = Snapshot();
    // The second argument says whether the item has a view.
    const TapDecision tap = DecideTap(r.get(), true);
    EXPECT_STREQ(TapKindName(tap.kind), TapKindName(c.kind));
    EXPECT_EQ(tap.step, c.step);
    EXPECT_EQ(tap.usedUp, c.usedUp);
    EXPECT_EQ(tap.lockedOutput, c.locked);
    EXPECT_EQ(tap.refreshBar, c.refresh);
    EXPECT_EQ(Snapshot(), before);
  }
  auto pot = Full("Pot", {3, 3});
  // With a view this same full Pot produces, as the first row of the table shows, so the missing
  // view alone makes the difference.
  EXPECT_EQ(DecideTap(pot.get(), false).kind, TapKind::Ignore) << "an item without a view";
  EXPECT_EQ(DecideTap(nullptr, true).kind, TapKind::Ignore);
}

TEST_F(BoardIntentsTest, DropFromTheStorageAsATable) {
  // A lock and a box act differently: a locked twin still merges, while a boxed one sends the item
  // back to its slot.
  enum Mark : uint8_t { plain, locked, boxed };
  struct Case {
    const char* what;
    const char* target;  // none: an empty cell
    Mark mark;
    Vector2Int to;
    StoreDropKind kind;
  };
  const Vector2Int E{4, 4};
  // The order of the rules shows here: a twin that can merge comes first, then a swap if the
  // target is neither locked nor boxed, and otherwise the item returns to its slot. {9, 9} lies
  // off the board.
  const Case cases[] = {
      {"an empty cell", nullptr, plain, E, StoreDropKind::Place},
      {"off the board", nullptr, plain, {9, 9}, StoreDropKind::ReturnToSlot},
      {"onto its twin", "A_1", plain, E, StoreDropKind::Merge},
      {"onto its locked twin", "A_1", locked, E, StoreDropKind::Merge},
      {"onto its boxed twin", "A_1", boxed, E, StoreDropKind::ReturnToSlot},
      {"onto another item: they swap", "B_1", plain, E, StoreDropKind::Swap},
      {"onto another locked item", "B_1", locked, E, StoreDropKind::ReturnToSlot},
      {"onto another boxed item", "B_1", boxed, E, StoreDropKind::ReturnToSlot},
      {"onto a twin that does not merge", "A_2", plain, E, StoreDropKind::Swap},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    map->itemDataDict.clear();
    // The stored item is an A_2 just for the row whose target is an A_2. That makes the two twins,
    // and they swap because A_2 has nothing to merge into.
    auto stored = Item(c.target && std::string(c.target) == "A_2" ? "A_2" : "A_1", {0, 0});
    if (c.target) {
      auto t = Put(c.target, E);
      t->IsLocked = c.mark == locked;
      t->IsInBox = c.mark == boxed;
    }
    const std::string before = Snapshot();
    const StoreDropDecision drop = DecideStoreDrop(*map, *stored, c.to);
    EXPECT_STREQ(StoreDropKindName(drop.kind), StoreDropKindName(c.kind));
    // Reported for each target, whatever the decision, so the caller can tell a merge onto a
    // locked twin from a plain one.
    EXPECT_EQ(drop.targetLocked, c.mark == locked);
    EXPECT_EQ(Snapshot(), before);
  }
}

// --- storage -------------------------------------------------------------------------------------

TEST_F(BoardIntentsTest, MovesBetweenTheBoardAndTheStorageAsATable) {
  struct ToCase {
    const char* what;
    bool topKeeps;
    int32_t stored, capacity;
    ToStoreKind kind;
  };
  // There is room while stored is below capacity: 1 of 2 still fits, 2 of 2 and 0 of 0 don't.
  // topKeeps is looked at before the count, so a full storage doesn't stop it.
  const ToCase toCases[] = {
      {"an open cell", false, 0, 2, ToStoreKind::Store},
      {"the last open cell", false, 1, 2, ToStoreKind::Store},
      {"a full storage", false, 2, 2, ToStoreKind::Full},
      {"no storage at all", false, 0, 0, ToStoreKind::Full},
      {"the top storage keeps it, full or not", true, 2, 2, ToStoreKind::TopStore},
  };
  for (const ToCase& c : toCases) {
    SCOPED_TRACE(c.what);
    map->storePackList.clear();
    for (int32_t i = 0; i < c.stored; ++i) map->storePackList.push_back(Item("B_1", {0, 0}));
    // 1 is the slot asked for, and a Store decision has to carry it on unchanged.
    const ToStoreDecision move = DecideMoveToStore(*map, c.topKeeps, c.capacity, 1);
    EXPECT_STREQ(ToStoreKindName(move.kind), ToStoreKindName(c.kind));
    if (c.kind == ToStoreKind::Store) EXPECT_EQ(move.index, 1);
    EXPECT_EQ(static_cast<int32_t>(map->storePackList.size()), c.stored);
  }

  // The list the record is really in. shelf in the case is where the caller says it is, and the
  // two differ in the row for the wrong shelf.
  enum Where : uint8_t { bottom, top, nowhere };
  struct FromCase {
    const char* what;
    const char* item;
    Where where;
    StoreShelf shelf;
    std::optional<Vector2Int> freeCell;
    FromStoreKind kind;
  };
  const Vector2Int E{1, 1};
  // The free cell comes from the caller and is checked again: {2, 2} is taken by the B_1 put there
  // below and {9, 9} is off the board, so both give NoRoom, the same as having no cell at all.
  const FromCase fromCases[] = {
      {"onto the free cell", "A_1", bottom, StoreShelf::Bottom, E, FromStoreKind::Place},
      {"from the top storage", "A_1", top, StoreShelf::Top, E, FromStoreKind::Place},
      {"a full board", "A_1", bottom, StoreShelf::Bottom, std::nullopt, FromStoreKind::NoRoom},
      {"the cell is taken", "A_1", bottom, StoreShelf::Bottom, Vector2Int{2, 2}, FromStoreKind::NoRoom},
      {"off the board", "A_1", bottom, StoreShelf::Bottom, Vector2Int{9, 9}, FromStoreKind::NoRoom},
      {"not on that shelf", "A_1", top, StoreShelf::Bottom, E, FromStoreKind::Ignore},
      {"not stored at all", "A_1", nowhere, StoreShelf::Bottom, E, FromStoreKind::Ignore},
      {"a stale record only leaves", "Gone", bottom, StoreShelf::Bottom, E, FromStoreKind::ClearStale},
  };
  for (const FromCase& c : fromCases) {
    SCOPED_TRACE(c.what);
    map->itemDataDict.clear();
    map->storePackList.clear();
    map->topStorePackList.clear();
    Put("B_1", {2, 2});
    auto stored = Item(c.item, {0, 0});
    // The missing item needs its name set by hand, as in Put, because there is no definition to
    // take it from.
    if (!stored->Definition) stored->PrefabName = c.item;
    if (c.where == bottom) map->storePackList.push_back(stored);
    if (c.where == top) map->topStorePackList.push_back(stored);
    const std::string before = Snapshot();
    const FromStoreDecision take = DecideTakeFromStore(*map, stored.get(), c.shelf, c.freeCell);
    EXPECT_STREQ(FromStoreKindName(take.kind), FromStoreKindName(c.kind));
    if (c.kind == FromStoreKind::Place) EXPECT_EQ(take.cell.ToString(), E.ToString());
    EXPECT_EQ(Snapshot(), before);
    // Deciding must leave the record in its list: one record over both shelves, or none for the
    // row that stores it nowhere.
    EXPECT_EQ(map->storePackList.size() + map->topStorePackList.size(), c.where == nowhere ? 0u : 1u);
  }
}

// Into the storage and back: each move leaves the saved board and the saved storage agreeing.
TEST_F(BoardIntentsTest, StorageMovesAreSavedWithTheBoard) {
  auto item = Put("A_1", {3, 3});
  SaveCurrentBoard();
  // The storage is saved under a key of its own, so a move is complete when both texts have
  // changed.
  auto savedStore = [&] { return SaveUtils::GetString(MergeMapData::StoreDataKey(map->LevelName), ""); };
  // A capacity of 0 makes the decision Full, and Apply answers false for a decision that moves
  // nothing.
  EXPECT_FALSE(BoardIntents::ApplyMoveToStore(*map, item, DecideMoveToStore(*map, false, 0, -1)));
  EXPECT_EQ(map->itemDataDict[Vector2Int(3, 3)], item) << "a full storage moves nothing";

  ASSERT_TRUE(BoardIntents::ApplyMoveToStore(*map, item, DecideMoveToStore(*map, false, 4, -1)));
  EXPECT_FALSE(map->itemDataDict.count({3, 3}));
  // The name is searched with its quotation marks, so a longer name that merely contains A_1 can't
  // match.
  EXPECT_EQ(SavedBoard().find("\"A_1\""), std::string::npos) << SavedBoard();
  EXPECT_NE(savedStore().find("A_1"), std::string::npos) << savedStore();

  // Taken out onto {1, 1} and not its old {3, 3}, so the cell must come from the decision and not
  // from the record.
  const FromStoreDecision take = DecideTakeFromStore(*map, item.get(), StoreShelf::Bottom, Vector2Int(1, 1));
  ASSERT_TRUE(BoardIntents::ApplyTakeFromStore(*map, item, take));
  EXPECT_EQ(map->itemDataDict[Vector2Int(1, 1)], item);
  EXPECT_TRUE(map->storePackList.empty());
  EXPECT_NE(SavedBoard().find("\"A_1\""), std::string::npos) << SavedBoard();
  EXPECT_EQ(savedStore().find("A_1"), std::string::npos) << savedStore();
}

// The storage panel's order: a drop on a stored item's cell swaps the two, one on an open cell moves
// the item behind the last, and the saved storage keeps that order.
TEST_F(BoardIntentsTest, StorageReorderAsATableAndSaved) {
  struct Case {
    const char* what;
    int32_t from, to;
    StoreReorderKind kind;
    const char* order;  // the storage afterwards
  };
  // Traced from A_2 A_1 B_1: moving 0 onto 2 swaps the ends into B_1 A_1 A_2, while moving 0 onto
  // the open cell 5 takes A_2 out and puts it last, giving A_1 B_1 A_2. -1 is no cell, and index 3
  // is past the last stored item.
  const Case cases[] = {
      {"onto another item", 0, 2, StoreReorderKind::Swap, "B_1 A_1 A_2"},
      {"onto itself", 1, 1, StoreReorderKind::Swap, "A_2 A_1 B_1"},
      {"onto an open cell", 0, 5, StoreReorderKind::ToEnd, "A_1 B_1 A_2"},
      {"the last onto an open cell", 2, 3, StoreReorderKind::ToEnd, "A_2 A_1 B_1"},
      {"beside every cell", 0, -1, StoreReorderKind::Ignore, "A_2 A_1 B_1"},
      {"not a stored item", 3, 0, StoreReorderKind::Ignore, "A_2 A_1 B_1"},
  };
  auto order = [&] {
    std::string out;
    for (auto& r : map->storePackList) out += (out.empty() ? "" : " ") + r->PrefabName;
    return out;
  };
  auto savedStore = [&] { return SaveUtils::GetString(MergeMapData::StoreDataKey(map->LevelName), ""); };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    map->storePackList = {Item("A_2", {0, 0}), Item("A_1", {0, 0}), Item("B_1", {0, 0})};
    SaveCurrentBoard();
    const std::string before = savedStore();
    const StoreReorderDecision reorder = DecideStoreReorder(*map, c.from, c.to);
    EXPECT_STREQ(StoreReorderKindName(reorder.kind), StoreReorderKindName(c.kind));
    EXPECT_EQ(order(), "A_2 A_1 B_1") << "deciding moves nothing";
    // Dropping an item onto itself counts as a Swap, so Apply answers true although the order
    // stays the same.
    EXPECT_EQ(BoardIntents::ApplyStoreReorder(*map, reorder), c.kind != StoreReorderKind::Ignore);
    EXPECT_EQ(order(), c.order);
    const std::string saved = savedStore();
    // The three names differ, so the position of the first and the last one in the saved text
    // shows the order they were written in.
    EXPECT_LT(saved.find(map->storePackList[0]->PrefabName), saved.find(map->storePackList[2]->PrefabName))
        << "saved in the new order: " << saved;
    if (c.kind == StoreReorderKind::Ignore) EXPECT_EQ(saved, before);
  }
}

// --- bubbles -------------------------------------------------------------------------------------

TEST_F(BoardIntentsTest, BubbleEndsAsATable) {
  // A bubble is either in the list of floating ones or stands on a cell. gone is in neither, as
  // after it has already ended.
  enum Where : uint8_t { floating, onCell, boxedOnCell, gone };
  struct Case {
    const char* what;
    Where where;
    bool popped, runOut, leaves;
    std::optional<Vector2Int> freeCell;
    BubbleEndKind kind;
    const char* item;
    Vector2Int cell;
  };
  const Vector2Int own{3, 3}, F{1, 1};
  using K = BubbleEndKind;
  // Popping gives the bubble's own item, A_2; running out gives what it leaves, B_1. A floating
  // bubble needs the free cell and otherwise goes to the reward box. One on a cell uses its own
  // cell, {3, 3}, even though {1, 1} is offered.
  const Case cases[] = {
      {"popped: its item comes out", floating, true, false, true, F, K::ToCell, "A_2", F},
      {"popped on a full board", floating, true, false, true, std::nullopt, K::ToRewardBox, "A_2", {}},
      {"run out: what it leaves comes out", floating, false, true, true, F, K::ToCell, "B_1", F},
      {"run out on a full board", floating, false, true, true, std::nullopt, K::ToRewardBox, "B_1", {}},
      {"run out, leaving nothing", floating, false, true, false, F, K::Vanish, "", {}},
      {"still floating", floating, false, false, true, F, K::Stay, "", {}},
      {"run out on a cell: left on that cell", onCell, false, true, true, F, K::ToCell, "B_1", own},
      {"run out on a cell, leaving nothing", onCell, false, true, false, F, K::Vanish, "", {}},
      {"a boxed one does not run out", boxedOnCell, false, true, true, F, K::Stay, "", {}},
      {"no longer on the board", gone, false, true, true, F, K::Stay, "", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    map->itemDataDict.clear();
    map->bubbleDataList.clear();
    // An empty name is how a definition says that nothing is left behind.
    Def("A_2")->BubbleDieOutputPrefab = c.leaves ? "B_1" : "";
    auto bubble = Item("A_2", own);
    bubble->IsInBubble = true;
    bubble->IsInBox = c.where == boxedOnCell;
    // One second past its time or a minute before it, so the time the test itself takes can't tip
    // the result.
    bubble->bubbleDieTime = c.runOut ? Now().AddSeconds(-1) : Now().AddSeconds(60);
    if (c.where == floating) map->bubbleDataList.push_back(bubble);
    // Both states stand on a cell, and IsInBox alone tells them apart. The boxed one is past its
    // time and still has to stay.
    if (c.where == onCell || c.where == boxedOnCell) map->itemDataDict[own] = bubble;
    const std::string before = Snapshot();
    const BubbleEndDecision end = DecideBubbleEnd(*map, *bubble, c.popped, c.freeCell);
    EXPECT_STREQ(BubbleEndKindName(end.kind), BubbleEndKindName(c.kind));
    EXPECT_EQ(end.item, c.item);
    if (c.kind == K::ToCell) EXPECT_EQ(end.cell.ToString(), c.cell.ToString());
    EXPECT_EQ(Snapshot(), before);
  }
  // The loop leaves its last value on the shared definition of A_2.
  Def("A_2")->BubbleDieOutputPrefab.clear();
}

// A bubble that runs out is gone from the saved bubbles in the same step; on a full board what it
// leaves is in the reward box, and nothing is put down twice.
TEST_F(BoardIntentsTest, ABubbleEndIsSavedWithWhatItLeaves) {
  Def("A_2")->BubbleDieOutputPrefab = "B_1";
  auto bubble = Item("A_2", {0, 0});
  bubble->IsInBubble = true;
  bubble->bubbleDieTime = Now().AddSeconds(-1);
  map->bubbleDataList.push_back(bubble);
  SaveCurrentBoard();
  auto savedBubbles = [&] { return SaveUtils::GetString(MergeMapData::BubbleDataKey(map->LevelName), ""); };
  ASSERT_NE(savedBubbles().find("A_2"), std::string::npos) << savedBubbles();
  // A reference to the box of the board in play, so box shows what Apply adds. The box belongs to
  // a single shared manager, so sizes are compared with boxed and not with fixed numbers.
  auto& box = RewardBoxManager::Instance().rewardItemDic[MergeLevelManager::Instance().CurrentLevelType];
  const size_t boxed = box.size();
  int placed = 0;
  // No free cell, so the output can't go onto the board. The callback that would place it must not
  // run, which placed counts.
  const BubbleEndDecision full = DecideBubbleEnd(*map, *bubble, false, std::nullopt);
  EXPECT_TRUE(BoardIntents::ApplyBubbleEnd(*map, bubble, full, [&] { ++placed; }));
  EXPECT_EQ(placed, 0);
  ASSERT_EQ(box.size(), boxed + 1);
  EXPECT_EQ(box.back(), "B_1");
  EXPECT_TRUE(map->bubbleDataList.empty());
  EXPECT_EQ(savedBubbles().find("A_2"), std::string::npos) << savedBubbles();
  // The record is no longer in the floating list, and that is enough to make a second ending do
  // nothing, though its time is still past.
  EXPECT_EQ(DecideBubbleEnd(*map, *bubble, false, std::nullopt).kind, BubbleEndKind::Stay) << "it ends once";

  // One standing on a cell leaves its output there, put down before the save.
  map->itemDataDict[Vector2Int(3, 3)] = bubble;
  // The record's own position and the key in the board's dictionary have to name the same cell.
  bubble->GridPos = {3, 3};
  const BubbleEndDecision onCell = DecideBubbleEnd(*map, *bubble, false, std::nullopt);
  // Apply takes the bubble off its cell, runs this callback and then saves. A save before the
  // callback would miss B_1, and a removal after it could take B_1 away again.
  EXPECT_TRUE(BoardIntents::ApplyBubbleEnd(*map, bubble, onCell, [&] {
    EXPECT_FALSE(map->itemDataDict.count({3, 3})) << "the bubble left its cell first";
    Put("B_1", onCell.cell);
  }));
  EXPECT_NE(SavedBoard().find("B_1"), std::string::npos) << SavedBoard();
  EXPECT_EQ(SavedBoard().find("A_2"), std::string::npos) << SavedBoard();
  // The output went onto the cell, so the box still holds just the one item from the first ending.
  EXPECT_EQ(box.size(), boxed + 1);
  Def("A_2")->BubbleDieOutputPrefab.clear();
}

// --- boosters ------------------------------------------------------------------------------------

TEST_F(BoardIntentsTest, BoosterEndsAsATable) {
  struct Case {
    const char* what;
    const char* item;
    const char* state;  // "running", "over", "unstarted", "locked", "moved" (over, not on its cell)
    const char* leaves;
    BoosterEndKind kind;
  };
  using K = BoosterEndKind;
  // A booster ends when its time is past, it isn't locked and it is a booster at all. Whether it
  // leaves something depends on two more things: a name in DieCreatePrefab, and the booster still
  // being the record on its cell.
  const Case cases[] = {
      {"still running", "Boost", "running", "B_1", K::Stay},
      {"never started", "Boost", "unstarted", "B_1", K::Stay},
      {"over, leaving nothing", "Boost", "over", "", K::Leave},
      {"over, leaving an item", "Boost", "over", "B_1", K::LeaveBehind},
      {"over but locked", "Boost", "locked", "B_1", K::Stay},
      {"over, no longer on its cell: nothing put over another", "Boost", "moved", "B_1", K::Leave},
      {"not a booster", "A_1", "over", "B_1", K::Stay},
  };
  for (const Case& c : cases) {
    const std::string state = c.state;
    SCOPED_TRACE(c.what);
    map->itemDataDict.clear();
    // Set on whichever item the row uses, A_1 included, so that the last row refuses because of
    // the category and not for want of an output.
    Def(c.item)->DieCreatePrefab = c.leaves;
    auto booster = Put(c.item, {3, 3});
    booster->IsLocked = state == "locked";
    // MaxDate marks a booster that was never started. The states over, locked and moved all share
    // a time one second past.
    booster->boosterDieTime = state == "running"     ? Now().AddSeconds(60)
                              : state == "unstarted" ? MergeItemData::MaxDate()
                                                     : Now().AddSeconds(-1);
    // Puts another record on the booster's cell while the booster still names {3, 3} as its own.
    // An output placed there would overwrite the B_1.
    if (state == "moved") Put("B_1", {3, 3});
    const std::string before = Snapshot();
    const BoosterEndDecision end = DecideBoosterEnd(*map, *booster);
    EXPECT_STREQ(BoosterEndKindName(end.kind), BoosterEndKindName(c.kind));
    if (c.kind == K::LeaveBehind) {
      EXPECT_EQ(end.item, c.leaves);
      EXPECT_EQ(end.cell.ToString(), Vector2Int(3, 3).ToString());
    }
    EXPECT_EQ(Snapshot(), before);
    // Cleared in each round, because the definitions outlive the row and the next one may use
    // another item.
    Def(c.item)->DieCreatePrefab.clear();
  }
}

TEST_F(BoardIntentsTest, ABoosterEndIsSavedWithWhatItLeaves) {
  Def("Boost")->DieCreatePrefab = "B_1";
  auto booster = Put("Boost", {3, 3});
  booster->boosterDieTime = Now().AddSeconds(-1);
  SaveCurrentBoard();
  ASSERT_NE(SavedBoard().find("Boost"), std::string::npos);
  // Decided once and used in the callback too, so the test places exactly the item and cell the
  // decision named.
  const BoosterEndDecision end = DecideBoosterEnd(*map, *booster);
  bool tookOff = false;
  // Runs after the booster has left its cell and before the board is saved, so the saved text
  // below has B_1 and no Boost.
  EXPECT_TRUE(BoardIntents::ApplyBoosterEnd(*map, booster, end, [&] {
    tookOff = true;
    EXPECT_FALSE(map->itemDataDict.count({3, 3})) << "the booster left its cell first";
    Put(end.item, end.cell);
  }));
  EXPECT_TRUE(tookOff);
  EXPECT_EQ(SavedBoard().find("Boost"), std::string::npos) << SavedBoard();
  EXPECT_NE(SavedBoard().find("B_1"), std::string::npos) << SavedBoard();
  // The booster's time is still past, so it ends again, but B_1 now stands on its cell and that
  // keeps a second output away.
  EXPECT_EQ(DecideBoosterEnd(*map, *booster).kind, BoosterEndKind::Leave) << "off the board, it leaves nothing again";
  Def("Boost")->DieCreatePrefab.clear();
}

// --- production ------------------------------------------------------------------------

TEST_F(BoardIntentsTest, AutomaticProductionAsATable) {
  // energy is what the player holds and pay whether the spawn takes some. leaves says that the
  // producer goes once it is used up, not that this output is its last.
  struct Case {
    const char* what;
    const char* item;
    const char* state;  // "", "spent" (no automatic charge), "locked", "hungry", "revoking", "full" (no room)
    int32_t energy;
    AutoSpawnKind kind;
    bool pay, leaves;
  };
  using K = AutoSpawnKind;
  // Energy doesn't stop production: with 5 the Tree pays, with 0 it makes its item for free. EatZ
  // has no NeedEnergy in the catalogue and so doesn't pay even with 5.
  const Case cases[] = {
      {"a producer makes one", "Tree", "", 5, K::Spawn, true, false},
      {"without energy it still makes one", "Tree", "", 0, K::Spawn, false, false},
      {"no room around it", "Tree", "full", 5, K::NoRoom, false, false},
      {"no charge left: it recharges", "Tree", "spent", 5, K::Recharge, false, false},
      {"a locked producer", "Tree", "locked", 5, K::Ignore, false, false},
      {"while a sale waits to be undone", "Tree", "revoking", 5, K::Ignore, false, false},
      {"a feeder still hungry", "EatZ", "hungry", 5, K::Ignore, false, false},
      {"a fed feeder makes one and may leave", "EatZ", "", 5, K::Spawn, false, true},
      {"a producer by taps only", "Pot", "", 5, K::Ignore, false, false},
  };
  for (const Case& c : cases) {
    const std::string state = c.state;
    SCOPED_TRACE(c.what);
    map->itemDataDict.clear();
    auto producer = Put(c.item, {3, 3});
    // Automatic production has counters of its own, apart from those for taps. With the total at
    // 0, a spent producer has no further charge to fall back on.
    producer->chargeRemainUseTimes_Auto = state == "spent" ? 0 : 2;
    producer->totalChargedCount_Auto = 0;
    producer->IsLocked = state == "locked";
    producer->canSwallow = state == "hungry";
    // The free cell next to the producer is found by the caller, and having no value means there
    // is none.
    const std::optional<Vector2Int> room = state == "full" ? std::nullopt : std::optional<Vector2Int>(Vector2Int(3, 4));
    const std::string before = Snapshot();
    const AutoSpawnDecision spawn = DecideAutoSpawn(*producer, room, c.energy, state == "revoking");
    EXPECT_STREQ(AutoSpawnKindName(spawn.kind), AutoSpawnKindName(c.kind));
    EXPECT_EQ(spawn.payEnergy, c.pay);
    EXPECT_EQ(spawn.leavesWhenSpent, c.leaves);
    if (c.kind == K::Spawn) {
      EXPECT_EQ(spawn.item, "A_1");
      EXPECT_EQ(spawn.cell.ToString(), Vector2Int(3, 4).ToString());
    }
    EXPECT_EQ(Snapshot(), before);
  }
}

// The output, the producer's count and the energy are saved together; a fed feeder that made its
// last leaves in the same save; a recharge saves nothing.
TEST_F(BoardIntentsTest, AutomaticProductionIsSavedWithItsEnergy) {
  Currencies::SetCurrencyAmount(CurrencyID::Energy, 5, "test");
  auto tree = Put("Tree", {3, 3});
  tree->chargeRemainUseTimes_Auto = 2;
  SaveCurrentBoard();
  const AutoSpawnDecision spawn = DecideAutoSpawn(*tree, Vector2Int(3, 4), Currencies::Energy(), false);
  ASSERT_EQ(spawn.kind, AutoSpawnKind::Spawn);
  int put = 0;
  // The result says whether the producer left the board. A Tree stays, so it is false although the
  // spawn succeeded.
  EXPECT_FALSE(BoardIntents::ApplyAutoSpawn(
      *map, tree, spawn, [&] { ++put, Put(spawn.item, spawn.cell); }, [&] { ADD_FAILURE() << "a tree stays"; }));
  EXPECT_EQ(put, 1);
  EXPECT_EQ(tree->chargeRemainUseTimes_Auto, 1);
  // Read from the save and not from the wallet: 5 less 1 for one output.
  EXPECT_EQ(SaveUtils::GetInt(Currencies::kEnergyKey), 4);
  EXPECT_NE(SavedBoard().find("\"A_1\""), std::string::npos) << SavedBoard();

  const std::string saved = SavedBoard();
  // Emptying the counter by hand makes the next decision a Recharge. Neither the saved board nor
  // the saved energy may change, since nothing is made.
  tree->chargeRemainUseTimes_Auto = 0;
  const AutoSpawnDecision recharge = DecideAutoSpawn(*tree, Vector2Int(3, 5), 5, false);
  ASSERT_EQ(recharge.kind, AutoSpawnKind::Recharge);
  EXPECT_FALSE(BoardIntents::ApplyAutoSpawn(
      *map, tree, recharge, [&] { ADD_FAILURE() << "nothing is made"; }, nullptr));
  EXPECT_EQ(SavedBoard(), saved);
  EXPECT_EQ(SaveUtils::GetInt(Currencies::kEnergyKey), 4);

  auto feeder = Put("EatZ", {5, 5});
  feeder->chargeRemainUseTimes_Auto = 1;
  // Puts the count one below the feeder's full total of outputs per charge times charges, so the
  // next output is its last and it has to leave.
  feeder->autoSpawnCount = Def("EatZ")->CanSpawnCountByOneCharge_Auto * Def("EatZ")->TotalChargeCount_Auto - 1;
  const AutoSpawnDecision last = DecideAutoSpawn(*feeder, Vector2Int(5, 6), 4, false);
  ASSERT_EQ(last.kind, AutoSpawnKind::Spawn);
  bool tookOff = false;
  // True this time, as the feeder left. It must be gone from its cell in the save that holds its
  // last output.
  EXPECT_TRUE(BoardIntents::ApplyAutoSpawn(
      *map, feeder, last, [&] { Put(last.item, last.cell); }, [&] { tookOff = true; }));
  EXPECT_TRUE(tookOff);
  EXPECT_FALSE(map->itemDataDict.count({5, 5}));
  EXPECT_EQ(SavedBoard().find("EatZ"), std::string::npos) << SavedBoard();
  EXPECT_EQ(SaveUtils::GetInt(Currencies::kEnergyKey), 4) << "a feeder takes no energy";
}

// --- storage cells and the reward box ------------------------------------------------------------

TEST_F(BoardIntentsTest, BuyingStorageCellsAsATableAndSaved) {
  // Loads the prices and the limit that the decisions below read.
  StorageDefinition::Init();
  // freeCells and gemPacks are the state before the purchase. The total is freeCells + 5 x
  // gemPacks, as each gem pack is worth five cells.
  struct Case {
    const char* what;
    StoreCellPay pay;
    int32_t freeCells, gemPacks, held;
    BuyStoreCellKind kind;
    int32_t price, cellsAfter, heldAfter;
  };
  // Starting at 5 cells, the first coin cell costs 50, so 120 coins become 70, and the next at 100
  // is out of reach. The third gem pack costs 200 and takes 6 + 5 x 2 = 16 cells to 21. A pack is
  // refused at 5 + 5 x 6 = 35 cells.
  const Case cases[] = {
      {"the first coin cell", StoreCellPay::Coins, 5, 0, 120, BuyStoreCellKind::Buy, 50, 6, 70},
      {"the second costs more", StoreCellPay::Coins, 6, 0, 70, BuyStoreCellKind::NotEnough, 100, 6, 70},
      {"every cell bought", StoreCellPay::Coins, 40, 0, 100000, BuyStoreCellKind::AtMaximum, 0, 40, 100000},
      {"the first gem pack", StoreCellPay::Gems, 5, 0, 60, BuyStoreCellKind::Buy, 50, 10, 10},
      {"the second pack", StoreCellPay::Gems, 5, 1, 100, BuyStoreCellKind::NotEnough, 150, 10, 100},
      {"later packs", StoreCellPay::Gems, 6, 2, 200, BuyStoreCellKind::Buy, 200, 21, 0},
      {"a pack is left at most", StoreCellPay::Gems, 5, 6, 1000, BuyStoreCellKind::AtMaximum, 200, 35, 1000},
  };
  StoreManager& store = StoreManager::Instance();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The manager is shared and keeps its counts between rows, so each row sets both and saves
    // them. The checks on the save below then have a known start.
    store.maxFreeStoreGridCount = c.freeCells;
    store.buyGridByGemIndex = c.gemPacks;
    store.SaveData();
    const CurrencyID currency = c.pay == StoreCellPay::Gems ? CurrencyID::Gems : CurrencyID::Coins;
    Currencies::SetCurrencyAmount(currency, c.held, "test");
    const BuyStoreCellDecision buy = DecideBuyStoreCell(store, c.pay, c.held);
    EXPECT_STREQ(BuyStoreCellKindName(buy.kind), BuyStoreCellKindName(c.kind));
    // At the maximum nothing is for sale, so the price in those two rows isn't compared.
    if (c.kind != BuyStoreCellKind::AtMaximum) EXPECT_EQ(buy.price, c.price);
    EXPECT_EQ(store.curGridNumWithoutBP(), c.freeCells + 5 * c.gemPacks) << "deciding buys nothing";
    const SpendRefusal refused = BoardIntents::ApplyBuyStoreCell(store, buy);
    // Reaching the maximum counts as a refusal too, so None means that cells were really bought.
    EXPECT_EQ(refused == SpendRefusal::None, c.kind == BuyStoreCellKind::Buy) << SpendRefusalName(refused);
    EXPECT_EQ(store.curGridNumWithoutBP(), c.cellsAfter);
    EXPECT_EQ(c.pay == StoreCellPay::Gems ? Currencies::Gems() : Currencies::Coins(), c.heldAfter);
    // The two counts are saved in different forms: the coin cells as text and the gem packs as a
    // number.
    EXPECT_EQ(SaveUtils::GetString("StoreUnlock", ""), std::to_string(store.maxFreeStoreGridCount));
    EXPECT_EQ(SaveUtils::GetInt("StoreUnlockByGem", 0), store.buyGridByGemIndex);
  }
  // A coin cell the price table lacks is given free, as it always was.
  StorageDefinition::MaxGridNum() = 45;
  // 40 cells was the limit in the table above. With the limit raised to 45, cell 41 is allowed but
  // has no price, so it costs 0 and the wallet must stay as it is.
  store.maxFreeStoreGridCount = 40;
  store.buyGridByGemIndex = 0;
  const int32_t coins = Currencies::Coins();
  const BuyStoreCellDecision unpriced = DecideBuyStoreCell(store, StoreCellPay::Coins, 0);
  EXPECT_EQ(unpriced.kind, BuyStoreCellKind::Buy);
  EXPECT_EQ(unpriced.price, 0);
  EXPECT_EQ(BoardIntents::ApplyBuyStoreCell(store, unpriced), SpendRefusal::None);
  EXPECT_EQ(store.maxFreeStoreGridCount, 41);
  EXPECT_EQ(Currencies::Coins(), coins);
  StorageDefinition::Init();
}

TEST_F(BoardIntentsTest, TakingTheRewardBoxItemAsATableAndSavedWithTheBoard) {
  // Whether the item's flight ends with a record on the board. Apply has to look at this after the
  // flight and can't take the landing for granted.
  enum Flight : uint8_t { lands, landsNowhere };
  struct Case {
    const char* what;
    std::vector<std::string> queue;
    std::optional<Vector2Int> freeCell;
    Flight flight;
    RewardBoxTakeKind kind;
    // Whether the first name leaves the queue, which is also what Apply returns.
    bool left;
    std::vector<std::string> queueAfter;
  };
  // A name that is no item is dropped, so it can't block the A_1 behind it. With no room the name
  // stays in the queue for a later try. A free cell that was taken in the meantime, or {0, 0} off
  // the board, counts as no room.
  const Case cases[] = {
      {"an empty box", {}, Vector2Int{2, 2}, lands, RewardBoxTakeKind::Empty, false, {}},
      {"a name that is no item", {"Gone", "A_1"}, Vector2Int{2, 2}, lands, RewardBoxTakeKind::NotAnItem, true, {"A_1"}},
      {"a full board", {"A_1"}, std::nullopt, lands, RewardBoxTakeKind::NoRoom, false, {"A_1"}},
      {"a cell taken since", {"A_1"}, Vector2Int{1, 1}, lands, RewardBoxTakeKind::NoRoom, false, {"A_1"}},
      {"a cell off the board", {"A_1"}, Vector2Int{0, 0}, lands, RewardBoxTakeKind::NoRoom, false, {"A_1"}},
      {"the next item", {"A_2", "B_1"}, Vector2Int{2, 2}, lands, RewardBoxTakeKind::Place, true, {"B_1"}},
      {"a flight that lands nowhere",
       {"A_2"},
       Vector2Int{2, 2},
       landsNowhere,
       RewardBoxTakeKind::Place,
       false,
       {"A_2"}},
  };
  RewardBoxManager& box = RewardBoxManager::Instance();
  const MergeLevelType board = MergeLevelType::mainLine;
  auto savedBox = [] { return SaveUtils::GetString(RewardBoxManager::kSaveKey, ""); };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    map->itemDataDict.clear();
    // Takes {1, 1}, the cell that one of the rows offers as free.
    Put("B_1", {1, 1});
    box.rewardItemDic[board] = c.queue;
    box.SaveData();
    SaveCurrentBoard();
    // Both saves are kept, since a take that fails has to leave the box and the board as they
    // were, one as much as the other.
    const std::string boardBefore = SavedBoard(), boxBefore = savedBox();
    const RewardBoxTakeDecision take = DecideTakeFromRewardBox(map, box, board, c.freeCell);
    EXPECT_STREQ(RewardBoxTakeKindName(take.kind), RewardBoxTakeKindName(c.kind));
    EXPECT_EQ(box.rewardItemDic[board], c.queue) << "deciding takes nothing";
    int flights = 0;
    // The callback plays the flight. For landsNowhere it puts nothing down; Apply must then keep
    // the name queued and answer false, or the item would be lost from both places.
    const bool left = BoardIntents::ApplyTakeFromRewardBox(map, box, board, take, [&] {
      ++flights;
      if (c.flight == lands) Put(take.item, take.cell);
    });
    EXPECT_EQ(left, c.left);
    EXPECT_EQ(flights, c.kind == RewardBoxTakeKind::Place ? 1 : 0);
    EXPECT_EQ(box.rewardItemDic[board], c.queueAfter);
    // The item moved from one save to the other, so both must show it. A name that was no item
    // changes the box alone, which is the last branch.
    if (c.kind == RewardBoxTakeKind::Place && c.left) {
      EXPECT_NE(SavedBoard().find(take.item), std::string::npos) << "the board is saved with the box: " << SavedBoard();
      EXPECT_EQ(savedBox(), RewardBoxManager::ToJson(box.rewardItemDic));
    } else if (!c.left) {
      EXPECT_EQ(savedBox(), boxBefore);
      EXPECT_EQ(SavedBoard(), boardBefore);
    } else {
      EXPECT_EQ(savedBox(), RewardBoxManager::ToJson(box.rewardItemDic));
    }
  }
  // With no board in play the answer is NoRoom, even though a free cell is given.
  EXPECT_EQ(DecideTakeFromRewardBox(nullptr, box, board, Vector2Int{2, 2}).kind, RewardBoxTakeKind::NoRoom)
      << "no board in play";
}

// --- applying ------------------------------------------------------------------------------------

// One way money leaves the wallet, and it says why it would not.
TEST_F(BoardIntentsTest, PayRefusesWithItsReasonAndMovesNothing) {
  Currencies::SetCurrencyAmount(CurrencyID::Gems, 10, "test");
  struct Case {
    CurrencyID currency;
    int32_t cost;
    SpendRefusal refusal;
    int32_t left;
  };
  // The rows run on one wallet in this order. The payment that succeeds is last, so each refusal
  // before it still finds all 10 gems. A cost of 0 and a negative cost have reasons of their own,
  // and paying exactly what is held is allowed.
  const Case cases[] = {{CurrencyID::Gems, 11, SpendRefusal::NotEnough, 10},
                        {CurrencyID::Gems, 0, SpendRefusal::NothingToPay, 10},
                        {CurrencyID::Gems, -5, SpendRefusal::BadAmount, 10},
                        {CurrencyID::NONE, 1, SpendRefusal::UnknownCurrency, 10},
                        {CurrencyID::Gems, 10, SpendRefusal::None, 0}};
  // The saved amount before the first try. It is what each refused payment has to leave in the
  // save.
  const int32_t saved = SaveUtils::GetInt(Currencies::kGemsKey);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.cost);
    EXPECT_STREQ(SpendRefusalName(Currencies::Pay(c.currency, c.cost, "test")), SpendRefusalName(c.refusal));
    EXPECT_EQ(Currencies::Gems(), c.left);
    const bool paid = c.refusal == SpendRefusal::None;
    EXPECT_EQ(SaveUtils::GetInt(Currencies::kGemsKey), paid ? c.left : saved) << "saved with the payment only";
  }
}

// An apply pays, changes the record and saves the board in one step; refused, it changes nothing.
TEST_F(BoardIntentsTest, AppliesSaveWithThePaymentOrChangeNothing) {
  auto lockedItem = Put("A_2", {4, 4});
  lockedItem->IsLocked = true;
  Def("A_2")->UnLockCost = 30;
  SaveCurrentBoard();
  Currencies::SetCurrencyAmount(CurrencyID::Gems, 20, "test");
  // The save with the lock in it. The word lock shows up for a locked record, and the check after
  // the unlock depends on that, so its presence is asserted here first.
  const std::string lockedSave = SavedBoard();
  ASSERT_NE(lockedSave.find("lock"), std::string::npos) << lockedSave;
  bool opened = false;
  UnlockDecision unlock = DecideUnlock(lockedItem.get(), UnlockPay::Gems, 20, false, MergeLevelType::mainLine, 1);
  // 20 gems against a price of 30: the decision already says NotEnough, and Apply returns that
  // reason without running the callback or saving.
  EXPECT_EQ(BoardIntents::ApplyUnlock(*map, *lockedItem, unlock, [&] { opened = true; }), SpendRefusal::NotEnough);
  EXPECT_TRUE(lockedItem->IsLocked);
  EXPECT_FALSE(opened);
  EXPECT_EQ(Currencies::Gems(), 20);
  EXPECT_EQ(SavedBoard(), lockedSave);

  Currencies::SetCurrencyAmount(CurrencyID::Gems, 50, "test");
  // Decided again, because the first decision holds the refusal from when there were 20 gems.
  unlock = DecideUnlock(lockedItem.get(), UnlockPay::Gems, 50, false, MergeLevelType::mainLine, 1);
  EXPECT_EQ(BoardIntents::ApplyUnlock(*map, *lockedItem, unlock, [&] { opened = true; }), SpendRefusal::None);
  EXPECT_FALSE(lockedItem->IsLocked);
  EXPECT_TRUE(opened) << "the boxes around open before the save";
  // 50 less the price of 30, read from the save.
  EXPECT_EQ(SaveUtils::GetInt(Currencies::kGemsKey), 20);
  EXPECT_EQ(SavedBoard().find("lock"), std::string::npos) << "saved as free: " << SavedBoard();

  // A sale credits and saves; its undo pays back and puts the record on its cell again.
  auto sold = Put("A_1", {2, 2});
  Def("A_1")->SellValue = 3;
  const int32_t coins = Currencies::Coins();
  // The callback may be null when nothing in the view has to follow.
  EXPECT_TRUE(BoardIntents::ApplySale(*map, sold, DecideSell(sold.get(), false, false), nullptr));
  EXPECT_FALSE(map->itemDataDict.count({2, 2}));
  EXPECT_EQ(SaveUtils::GetInt(Currencies::kCoinsKey), coins + 3);
  EXPECT_EQ(SavedBoard().find("\"A_1\""), std::string::npos) << SavedBoard();
  // No search function is needed, as the sold item's own cell {2, 2} is free again.
  const UndoSaleDecision undo = DecideUndoSale(*map, sold.get(), Currencies::Coins(), nullptr);
  ASSERT_EQ(undo.kind, UndoSaleKind::ToCell);
  EXPECT_EQ(BoardIntents::ApplyUndoSale(*map, sold, undo, nullptr), SpendRefusal::None);
  // The very same record returns, not a copy, so whatever it held before the sale is still there.
  EXPECT_EQ(map->itemDataDict[Vector2Int(2, 2)], sold);
  EXPECT_EQ(SaveUtils::GetInt(Currencies::kCoinsKey), coins);
  EXPECT_NE(SavedBoard().find("\"A_1\""), std::string::npos) << SavedBoard();

  // An undo the wallet can no longer pay leaves the sale as it was.
  EXPECT_TRUE(BoardIntents::ApplySale(*map, sold, DecideSell(sold.get(), false, false), nullptr));
  Currencies::SetCurrencyAmount(CurrencyID::Coins, 0, "test");
  // 0 coins can't return the 3 from the sale. The item stays sold and the wallet stays at 0
  // instead of going negative.
  const UndoSaleDecision broke = DecideUndoSale(*map, sold.get(), 0, nullptr);
  EXPECT_EQ(BoardIntents::ApplyUndoSale(*map, sold, broke, nullptr), SpendRefusal::NotEnough);
  EXPECT_FALSE(map->itemDataDict.count({2, 2}));
  EXPECT_EQ(Currencies::Coins(), 0);
}

}  // namespace
}  // namespace kastel::test
