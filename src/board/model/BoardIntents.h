#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "board/model/DropOutcome.h"
#include "board/model/MergeLevelManager.h"
#include "core/GridPos.h"
#include "game/Currencies.h"
#include "game/CurrencyID.h"

class MergeItemData;
class MergeMapData;
class RewardBoxManager;
class StoreManager;

// What the player's other board actions do: selling and its undo, unlocking, clearing a cool-down,
// a tap on the selected item, a drop from the bottom storage, moves into and out of the storage and
// its order; and what the board does by itself: bubbles and boosters running out and automatic
// production; and the purchases of storage cells and taking the reward box's item onto the board. Each
// is decided from the board data and the wallet alone, changing nothing, so the
// rules read as tables; one apply moves the money through `Currencies::Pay`, changes the records and
// saves the board in the same frame, and the views only show what was applied.

// --- selling -------------------------------------------------------------------------------------

enum class SellKind : uint8_t {
  Ignore,      // nothing selected
  ClearStale,  // the item is gone from the catalogue: its cell is cleared, nothing is paid
  Confirm,     // needed by an order or rarer than plain: the confirmation asks first
  Sell,        // sold now for `coins`
};

struct SellDecision {
  SellKind kind = SellKind::Ignore;
  Vector2Int cell;
  int32_t coins = 0;
};

// `orderMarked`: the item's view shows an order or daily-task mark; `confirmed`: the confirmation
// already asked.
SellDecision DecideSell(const MergeItemData* selected, bool orderMarked, bool confirmed);

enum class UndoSaleKind : uint8_t {
  Ignore,          // no sale to undo
  Forget,          // the sold item is gone from the catalogue: the undo is dropped
  NotEnoughCoins,  // the coins were spent since: the sale stays
  ToCell,          // back on `cell`: its own when still free, else the nearest free one
  ToRewardBox,     // the board is full: into the reward box
};

struct UndoSaleDecision {
  UndoSaleKind kind = UndoSaleKind::Ignore;
  Vector2Int cell;
  int32_t coins = 0;
};

// `nearestFree` finds the free cell nearest to a cell, or none on a full board.
UndoSaleDecision DecideUndoSale(const MergeMapData& map, const MergeItemData* sold, int32_t coinsHeld,
                                const std::function<std::optional<Vector2Int>(Vector2Int)>& nearestFree);

// --- unlocking -----------------------------------------------------------------------------------

enum class UnlockPay : uint8_t { Gems, Needles };

enum class UnlockKind : uint8_t {
  Ignore,        // nothing to unlock with this currency
  NoBubbleView,  // a bubble pops through its view; without one nothing would be given for the price
  NotEnough,     // the wallet does not cover the price
  WatchAd,       // too few needles, and an advert gives one
  NoAd,          // too few needles and no advert
  PopBubble,
  OpenPack,  // a locked item opens
};

struct UnlockDecision {
  UnlockKind kind = UnlockKind::Ignore;
  CurrencyID currency = CurrencyID::NONE;
  int32_t price = 0;
  std::string reason;
};

// A bubble costs a fifth of its gem price in needles, rounded up, at least one.
int32_t NeedlePrice(int32_t bubbleUnlockCost);

// `held` is what the wallet holds of the paying currency; `adOffered` that the needle advert is on
// offer; `board` and `levelIndex` name the spend.
UnlockDecision DecideUnlock(const MergeItemData* selected, UnlockPay pay, int32_t held, bool adOffered,
                            MergeLevelType board, int32_t levelIndex);

enum class ClearCooldownKind : uint8_t { Ignore, NotEnough, Clear };

struct ClearCooldownDecision {
  ClearCooldownKind kind = ClearCooldownKind::Ignore;
  int32_t price = 0;
};

ClearCooldownDecision DecideClearCooldown(const MergeItemData* selected, int32_t price, int32_t gemsHeld);

// --- a tap on the selected item ------------------------------------------------------------------

enum class TapKind : uint8_t {
  Ignore,          // no record, definition or view
  Eliminate,       // a tap that does nothing but its sound
  Produce,         // one output, by `step`
  Collect,         // a pickup: its reward, and it leaves
  StartBooster,    // a booster starts
  UseTimeBooster,  // every free item's cool-down is shortened and the booster leaves
};

// Which count of the producer one output takes.
enum class ProduceStep : uint8_t { Infinite, Finite, Boxed, ModelSwitch, SwallowC };

// How the tap finds the producer used up afterwards (`None`: it never is).
enum class UsedUpRule : uint8_t { None, Finite, Boxed, ModelSwitch, SwallowF };

struct TapDecision {
  TapKind kind = TapKind::Ignore;
  ProduceStep step = ProduceStep::Infinite;
  bool lockedOutput = false;
  UsedUpRule usedUp = UsedUpRule::None;
  // The item bar is redrawn after the output while the producer stays.
  bool refreshBar = false;
};

TapDecision DecideTap(const MergeItemData* tapped, bool hasView);

// --- a drop from the bottom storage --------------------------------------------------------------

enum class StoreDropKind : uint8_t {
  ReturnToSlot,  // off the board, onto a boxed item, or onto a locked item of another kind
  Place,         // onto an empty cell
  Merge,         // onto its twin, locked or not
  Swap,          // onto another free item: that one goes into the storage in its place
};

struct StoreDropDecision {
  StoreDropKind kind = StoreDropKind::ReturnToSlot;
  Vector2Int to;
  bool targetLocked = false;
};

StoreDropDecision DecideStoreDrop(const MergeMapData& map, const MergeItemData& stored, Vector2Int to);

// --- moving between the board and the storage ----------------------------------------------------

enum class ToStoreKind : uint8_t {
  TopStore,  // the top storage keeps this kind of item
  Store,     // into the bottom storage, at `index` (-1: at its end)
  Full,      // the bottom storage has no open cell: the item flies back
};

struct ToStoreDecision {
  ToStoreKind kind = ToStoreKind::Full;
  int32_t index = -1;
};

// `topStoreKeeps`: the top storage takes this item; `capacity`: the bottom storage's open cells;
// `index`: the storage cell the drop landed before.
ToStoreDecision DecideMoveToStore(const MergeMapData& map, bool topStoreKeeps, int32_t capacity, int32_t index);

enum class StoreShelf : uint8_t { Bottom, Top };

enum class FromStoreKind : uint8_t {
  Ignore,      // the record is not on that shelf
  NoRoom,      // no free cell: it stays
  Place,       // onto `cell`
  ClearStale,  // the catalogue no longer knows it: it leaves the storage and is not placed
};

struct FromStoreDecision {
  FromStoreKind kind = FromStoreKind::Ignore;
  StoreShelf shelf = StoreShelf::Bottom;
  Vector2Int cell;
};

// `freeCell`: the free cell the item would go to, none on a full board.
FromStoreDecision DecideTakeFromStore(const MergeMapData& map, const MergeItemData* stored, StoreShelf shelf,
                                      std::optional<Vector2Int> freeCell);

enum class StoreReorderKind : uint8_t {
  Ignore,  // not a stored item, or dropped beside every cell: it flies back
  Swap,    // onto another stored item's cell: the two change places
  ToEnd,   // onto an open cell: it moves behind the last stored item
};

struct StoreReorderDecision {
  StoreReorderKind kind = StoreReorderKind::Ignore;
  int32_t from = -1, to = -1;
};

// `to`: the storage cell the item was dropped on, -1 for none.
StoreReorderDecision DecideStoreReorder(const MergeMapData& map, int32_t from, int32_t to);

// --- bubbles -------------------------------------------------------------------------------------

enum class BubbleEndKind : uint8_t {
  Stay,         // neither popped nor run out, or no longer on the board
  ToCell,       // what comes out goes onto `cell`
  ToRewardBox,  // no free cell: what comes out goes into the reward box
  Vanish,       // run out with nothing to leave behind
};

struct BubbleEndDecision {
  BubbleEndKind kind = BubbleEndKind::Stay;
  std::string item;
  Vector2Int cell;
};

// A bubble ends when popped (its own item comes out) or when its time has run out (what it leaves
// behind, when it leaves anything). A floating bubble's item goes to `freeCell`, or to the reward
// box on a full board; a bubble standing on a cell leaves it on that cell.
BubbleEndDecision DecideBubbleEnd(const MergeMapData& map, const MergeItemData& bubble, bool popped,
                                  std::optional<Vector2Int> freeCell);

// --- boosters ------------------------------------------------------------------------------------

enum class BoosterEndKind : uint8_t {
  Stay,         // still running, or not a booster
  Leave,        // run out: it leaves the board
  LeaveBehind,  // run out: it leaves `item` on its cell
};

struct BoosterEndDecision {
  BoosterEndKind kind = BoosterEndKind::Stay;
  std::string item;
  Vector2Int cell;
};

// A booster whose time has run out leaves; one that is no longer on its cell leaves nothing behind,
// so it never puts an item over another.
BoosterEndDecision DecideBoosterEnd(const MergeMapData& map, const MergeItemData& booster);

// --- automatic production ------------------------------------------------------------------------

enum class AutoSpawnKind : uint8_t {
  Ignore,    // not a free automatic producer
  Recharge,  // no automatic charge left: only its charge dates move on
  NoRoom,    // no empty cell around it: it waits
  Spawn,     // one output onto `cell`
};

struct AutoSpawnDecision {
  AutoSpawnKind kind = AutoSpawnKind::Ignore;
  std::string item;
  Vector2Int cell;
  // The output takes one energy when the wallet holds one; without it the producer still makes it.
  bool payEnergy = false;
  // A feeder that has made all it was fed for leaves after this output.
  bool leavesWhenSpent = false;
};

// `freeCell`: the empty cell around the producer, none when it has no room (or not looked for yet:
// a view looks for room only when the answer is `NoRoom`); `energyHeld`: the
// wallet's energy; `revoking`: a sale of it is waiting to be undone.
AutoSpawnDecision DecideAutoSpawn(const MergeItemData& producer, std::optional<Vector2Int> freeCell, int32_t energyHeld,
                                  bool revoking);

// --- storage cells -------------------------------------------------------------------------------

enum class StoreCellPay : uint8_t { Gems, Coins };

enum class BuyStoreCellKind : uint8_t {
  AtMaximum,  // every cell is bought (with gems: too few are left for a whole pack)
  NotEnough,  // the wallet does not cover the price
  Buy,        // `cells` more cells for `price` (0: a coin cell the price table lacks)
};

struct BuyStoreCellDecision {
  BuyStoreCellKind kind = BuyStoreCellKind::AtMaximum;
  StoreCellPay pay = StoreCellPay::Coins;
  CurrencyID currency = CurrencyID::NONE;
  int32_t price = 0;
  int32_t cells = 0;
};

// A pack of cells costs 50 gems, then 150, then 200 each.
int32_t StoreCellGemPrice(int32_t packsBought);
// The coin price of the next cell, 0 when the table has none.
int32_t StoreCellCoinPrice(const StoreManager& store);

// `held` is what the wallet holds of the paying currency.
BuyStoreCellDecision DecideBuyStoreCell(const StoreManager& store, StoreCellPay pay, int32_t held);

// --- the reward box ------------------------------------------------------------------------------

enum class RewardBoxTakeKind : uint8_t {
  Empty,      // nothing waits in the box
  NotAnItem,  // the next name is no board item: it could never be placed, so it leaves the box
  NoRoom,     // no empty cell near the box: it waits
  Place,      // the next item goes onto `cell`
};

struct RewardBoxTakeDecision {
  RewardBoxTakeKind kind = RewardBoxTakeKind::Empty;
  std::string item;
  Vector2Int cell;
};

// `freeCell`: the empty cell near the box, none on a full board (or not looked for); `map` is the
// board in play, none before a board is loaded.
RewardBoxTakeDecision DecideTakeFromRewardBox(const MergeMapData* map, const RewardBoxManager& box,
                                              MergeLevelType board, std::optional<Vector2Int> freeCell);

const char* SellKindName(SellKind kind);
const char* UndoSaleKindName(UndoSaleKind kind);
const char* UnlockKindName(UnlockKind kind);
const char* TapKindName(TapKind kind);
const char* StoreDropKindName(StoreDropKind kind);
const char* ToStoreKindName(ToStoreKind kind);
const char* FromStoreKindName(FromStoreKind kind);
const char* StoreReorderKindName(StoreReorderKind kind);
const char* BubbleEndKindName(BubbleEndKind kind);
const char* BoosterEndKindName(BoosterEndKind kind);
const char* AutoSpawnKindName(AutoSpawnKind kind);
const char* BuyStoreCellKindName(BuyStoreCellKind kind);
const char* RewardBoxTakeKindName(RewardBoxTakeKind kind);

// --- applying ------------------------------------------------------------------------------------

// The board in play's cells, storage, top storage and bubbles, saved in this frame: the one save
// every board action ends with.
void SaveCurrentBoard();

// Each apply returns why the money was refused (`None` when applied), moves nothing on a refusal and
// saves the board before it returns. `map` is the board in play.
struct BoardIntents {
  // The record leaves its cell (through `takeOffView`, which also returns its view, when given) and the
  // coins are credited.
  static bool ApplySale(MergeMapData& map, const std::shared_ptr<MergeItemData>& sold, const SellDecision& sale,
                        const std::function<void()>& takeOffView);
  // The coins are paid back; the record returns to the decided cell (`showBack` gives it a view
  // first) or to the reward box.
  static SpendRefusal ApplyUndoSale(MergeMapData& map, const std::shared_ptr<MergeItemData>& sold,
                                    const UndoSaleDecision& undo, const std::function<void()>& showBack);
  // The price is paid and the bubble pops or the lock opens; `openAround` opens the boxes next to an
  // opened lock before the save.
  static SpendRefusal ApplyUnlock(MergeMapData& map, MergeItemData& record, const UnlockDecision& unlock,
                                  const std::function<void()>& openAround);
  static SpendRefusal ApplyClearCooldown(MergeItemData& record, const ClearCooldownDecision& clear);
  // The record leaves its cell for the decided storage; false (nothing moved) when it is full.
  static bool ApplyMoveToStore(MergeMapData& map, const std::shared_ptr<MergeItemData>& record,
                               const ToStoreDecision& move);
  // The record leaves its shelf for the decided cell (a stale one only leaves); false when nothing moved.
  static bool ApplyTakeFromStore(MergeMapData& map, const std::shared_ptr<MergeItemData>& stored,
                                 const FromStoreDecision& take);
  static bool ApplyStoreReorder(MergeMapData& map, const StoreReorderDecision& reorder);
  // The bubble leaves the board; `place` puts what came out on the decided cell (the view's new item)
  // before the save, and the reward box takes it when the board is full.
  static bool ApplyBubbleEnd(MergeMapData& map, const std::shared_ptr<MergeItemData>& bubble,
                             const BubbleEndDecision& end, const std::function<void()>& place);
  // The booster leaves its cell; `takeOff` takes its view off and puts down what it leaves before
  // the save.
  static bool ApplyBoosterEnd(MergeMapData& map, const std::shared_ptr<MergeItemData>& booster,
                              const BoosterEndDecision& end, const std::function<void()>& takeOff);
  // `putOut` puts the output on the decided cell (the view's new item); the producer counts it, the
  // energy is paid through `Currencies::Pay`, and a spent feeder leaves its cell (`takeOff` takes its
  // view off and puts down what it leaves) before the save. A recharge only moves the charge dates,
  // which the board's next save keeps, and saves nothing. Returns whether the producer left.
  static bool ApplyAutoSpawn(MergeMapData& map, const std::shared_ptr<MergeItemData>& producer,
                             const AutoSpawnDecision& spawn, const std::function<void()>& putOut,
                             const std::function<void()>& takeOff);
  // The price is paid and the cells are unlocked and saved with the storage's counts.
  static SpendRefusal ApplyBuyStoreCell(StoreManager& store, const BuyStoreCellDecision& buy);
  // `place` puts the item on the decided cell (the view's flight); once it stands there its entry
  // leaves the box, and the board and the box are saved together. A name that is no item only
  // leaves the box. Returns whether the entry left.
  static bool ApplyTakeFromRewardBox(MergeMapData* map, RewardBoxManager& box, MergeLevelType board,
                                     const RewardBoxTakeDecision& take, const std::function<void()>& place);
};
