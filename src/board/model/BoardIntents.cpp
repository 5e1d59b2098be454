// The rules of the player's board actions other than a drop on the board, and of what the board
// does by itself (bubbles and boosters running out, automatic production), and the one place each is
// applied and saved.
//
// Sections:
//   selling - a sale and its undo
//   unlocking - a bubble or a lock bought open, a cool-down cleared
//   a tap on the selected item - what the tap makes or uses
//   a drop from the bottom storage - onto the board
//   moving between the board and the storage - a drag into it, a tap out of it, its order
//   bubbles - popped or run out
//   boosters - run out
//   automatic production - a producer's own output
//   storage cells - buying more with gems or coins
//   the reward box - its next item onto the board
//   names - the decisions' names for tests and logs
//   applying - payments, changes and the board's save
#include "board/model/BoardIntents.h"

#include <algorithm>
#include <cmath>

#include "board/model/BoardServices.h"
#include "board/model/MergeItemData.h"
#include "board/model/MergeItemDefinition.h"
#include "board/model/MergeMapData.h"
#include "board/model/RewardBoxManager.h"
#include "board/model/StoreManager.h"
#include "core/ExtensionTool.h"
#include "core/MergeRewardItem.h"

using C = MergeItemCategoryType;

namespace {
// Compares record identity, not position alone: a record whose GridPos now holds another item, or
// none, does not stand there. The applying methods ask this before clearing a cell, so a record
// held since an earlier change cannot wipe out its successor. The record must not be null.
bool StandsOn(const MergeMapData& map, const std::shared_ptr<MergeItemData>& record) {
  auto it = map.itemDataDict.find(record->GridPos);
  return it != map.itemDataDict.end() && it->second == record;
}
}  // namespace

// --- selling -------------------------------------------------------------------------------------

SellDecision DecideSell(const MergeItemData* selected, bool orderMarked, bool confirmed) {
  // With nothing selected the decision goes back as constructed, and ApplySale refuses whatever is
  // neither Sell nor ClearStale.
  SellDecision out;
  if (!selected) return out;
  out.cell = selected->GridPos;
  if (!selected->Definition) {
    // The confirmation sells only what it showed; a stale record is cleared from the bar alone.
    if (!confirmed) out.kind = SellKind::ClearStale;
    return out;
  }
  // The coins are filled in for Confirm too, so the question can show the amount that a confirmed
  // call will then sell for.
  out.coins = selected->Definition->SellValue;
  const bool rare = selected->Definition->RarityType > ItemRarityType::Simple;
  // An unmarked Simple item sells at once. One that is order-marked or above Simple gives Confirm
  // first, and the same call with confirmed set gives Sell.
  out.kind = !confirmed && (orderMarked || rare) ? SellKind::Confirm : SellKind::Sell;
  return out;
}

// Works out where a sold item would return and what that costs, changing nothing; ApplyUndoSale
// carries it out. The nearestFree callback is asked only when the item's old cell is occupied.
UndoSaleDecision DecideUndoSale(const MergeMapData& map, const MergeItemData* sold, int32_t coinsHeld,
                                const std::function<std::optional<Vector2Int>(Vector2Int)>& nearestFree) {
  UndoSaleDecision out;
  if (!sold) return out;
  // From here on there is a sale to answer for. If its record has no definition, its value is
  // unknown and Forget is the answer.
  out.kind = UndoSaleKind::Forget;
  if (!sold->Definition) return out;
  out.coins = sold->Definition->SellValue;
  // The undo costs the same SellValue that the sale paid. An item sold for 5 with 3 coins now held
  // gives NotEnoughCoins, before a cell is looked for.
  if (coinsHeld < out.coins) {
    out.kind = UndoSaleKind::NotEnoughCoins;
    return out;
  }
  // The sold item's cell may have been filled since: that item stays, and the sold one comes back to
  // the nearest free cell, or to the reward box when the board is full.
  auto it = map.itemDataDict.find(sold->GridPos);
  // A cell can be in the dictionary with a null record, and that counts as empty. Testing for the
  // key alone would send the item elsewhere for no reason.
  const bool filled = it != map.itemDataDict.end() && it->second;
  std::optional<Vector2Int> cell = sold->GridPos;
  // A missing callback is treated like a full board, which leads to the reward box.
  if (filled) cell = nearestFree ? nearestFree(sold->GridPos) : std::nullopt;
  out.kind = cell ? UndoSaleKind::ToCell : UndoSaleKind::ToRewardBox;
  if (cell) out.cell = *cell;
  return out;
}

// --- unlocking -----------------------------------------------------------------------------------

int32_t NeedlePrice(int32_t bubbleUnlockCost) {
  // Dividing by 5.0 keeps the fraction for ceil to round up; an integer division would drop it
  // first. A cost of 10 gives 2 needles, 12 gives 2.4 and so 3, and a cost of 0 is raised to 1
  // below.
  int32_t p = static_cast<int32_t>(std::ceil(bubbleUnlockCost / 5.0));
  return std::max(p, 1);
}

// The held amount must be in the currency that pay names, because it is compared directly with
// that currency's price. The ad flag, board and level index matter for needles alone.
UnlockDecision DecideUnlock(const MergeItemData* selected, UnlockPay pay, int32_t held, bool adOffered,
                            MergeLevelType board, int32_t levelIndex) {
  UnlockDecision out;
  if (!selected || !selected->Definition) return out;
  const MergeItemDefinition& def = *selected->Definition;
  if (pay == UnlockPay::Gems) {
    // The bubble is tested before the lock, so a record that is both is priced and popped as a
    // bubble. One that is neither has nothing to buy.
    if (selected->IsInBubble)
      out.price = def.BubbleUnlockCost;
    else if (selected->IsLocked)
      out.price = def.UnLockCost;
    else
      return out;
    out.currency = CurrencyID::Gems;
    out.reason = "unlock";
    // A bubble without its view is reported before the gems are counted, so no payment can be
    // taken for it. A price of 0 passes the next test whatever is held.
    if (selected->IsInBubble && !selected->BubbleGO)
      out.kind = UnlockKind::NoBubbleView;
    else if (out.price > 0 && held < out.price)
      out.kind = UnlockKind::NotEnough;
    else
      out.kind = selected->IsInBubble ? UnlockKind::PopBubble : UnlockKind::OpenPack;
    return out;
  }
  // Needles pop bubbles and do not open locks, so a locked item outside a bubble leaves the
  // decision as constructed.
  if (!selected->IsInBubble) return out;
  out.currency = CurrencyID::Needle;
  out.price = NeedlePrice(def.BubbleUnlockCost);
  // The payment reason names where the needles went: level index 12 on the main line gives "Lv12",
  // other boards give their type name.
  out.reason = board == MergeLevelType::mainLine ? "Lv" + std::to_string(levelIndex) : MergeLevelTypeName(board);
  // Unlike with gems, the shortage is looked at before the view, so a player short of needles is
  // led to the ad question even when the bubble has no view. NeedlePrice is at least 1, so there
  // is no free case here.
  if (held >= out.price)
    out.kind = selected->BubbleGO ? UnlockKind::PopBubble : UnlockKind::NoBubbleView;
  else
    out.kind = adOffered ? UnlockKind::WatchAd : UnlockKind::NoAd;
  return out;
}

ClearCooldownDecision DecideClearCooldown(const MergeItemData* selected, int32_t price, int32_t gemsHeld) {
  ClearCooldownDecision out;
  if (!selected) return out;
  out.price = price;
  // Holding exactly the price is enough, and a price of 0 gives Clear even with no gems.
  out.kind = gemsHeld < price ? ClearCooldownKind::NotEnough : ClearCooldownKind::Clear;
  return out;
}

// --- a tap on the selected item ------------------------------------------------------------------

TapDecision DecideTap(const MergeItemData* tapped, bool hasView) {
  TapDecision out;
  if (!tapped || !tapped->Definition || !hasView) return out;
  // Eliminate is the answer for a visible, defined item until a case below replaces it. It stays
  // for an item that is not free, for a producer that cannot produce now, and for categories the
  // switch does not list.
  out.kind = TapKind::Eliminate;
  if (!tapped->IsFree()) return out;
  const bool canProduce = tapped->CanSpawnItem_ByContainer();
  // Sets the four fields of a producing tap together: the step that makes the output, the rule for
  // a spent producer, and whether the bar is refreshed.
  auto produce = [&](ProduceStep step, UsedUpRule usedUp, bool refresh) {
    out.kind = TapKind::Produce;
    out.step = step;
    out.usedUp = usedUp;
    out.refreshBar = refresh;
  };
  switch (tapped->Category()) {
    case C::container:
      if (canProduce) produce(ProduceStep::Infinite, UsedUpRule::None, true);
      break;
    case C::consumable:
      out.kind = TapKind::Collect;
      break;
    case C::finiteContainer:
    case C::wake:
    case C::taskBox:
      if (canProduce) produce(ProduceStep::Finite, UsedUpRule::Finite, false);
      // Used up or not, a spent one leaves even when this tap made nothing.
      out.usedUp = UsedUpRule::Finite;
      break;
    case C::boxed:
      if (canProduce) produce(ProduceStep::Boxed, UsedUpRule::Boxed, true);
      // Marks the output as locked just when this tap really produces, so an empty boxed item does
      // not claim it.
      out.lockedOutput = canProduce;
      break;
    case C::dualSkills:
      // This category goes by its own two counters instead of canProduce. With 0 uses remaining
      // and 1 full charge counted it still produces; with both at 0 the tap falls back to
      // Eliminate.
      if (tapped->chargeRemainUseTimes > 0 || tapped->totalChargedCount >= 1)
        produce(ProduceStep::Infinite, UsedUpRule::None, true);
      break;
    case C::modelSwitch:
      if (canProduce) produce(ProduceStep::ModelSwitch, UsedUpRule::ModelSwitch, false);
      break;
    case C::booster:
      out.kind = TapKind::StartBooster;
      break;
    case C::timeBoster:
      out.kind = TapKind::UseTimeBooster;
      break;
    case C::swallowC:
      if (canProduce) produce(ProduceStep::SwallowC, UsedUpRule::None, true);
      break;
    case C::swallowF:
      // Shares the Finite step with the finite containers but has its own used-up rule, which is
      // set only when the tap produces.
      if (canProduce) produce(ProduceStep::Finite, UsedUpRule::SwallowF, false);
      break;
    default:
      break;
  }
  return out;
}

// --- a drop from the bottom storage --------------------------------------------------------------

StoreDropDecision DecideStoreDrop(const MergeMapData& map, const MergeItemData& stored, Vector2Int to) {
  StoreDropDecision out;
  out.to = to;
  // A drop outside the board's grid leaves the kind as constructed, with the target cell recorded
  // all the same.
  if (!map.gridDataDict.count(to)) return out;
  auto it = map.itemDataDict.find(to);
  // A key with a null record is as free as a missing key; the check also protects the dereference
  // below.
  if (it == map.itemDataDict.end() || !it->second) {
    out.kind = StoreDropKind::Place;
    return out;
  }
  const MergeItemData& target = *it->second;
  // Recorded before the box test, so the caller learns of the lock even when the drop is refused.
  out.targetLocked = target.IsLocked;
  if (target.IsInBox) return out;
  // Merging is tried before swapping. A locked target can therefore take a matching item if both
  // records allow a merge, but it cannot be swapped away; a boxed target has already been refused.
  if (stored.PrefabName == target.PrefabName && stored.CanMerge() && target.CanMerge())
    out.kind = StoreDropKind::Merge;
  else if (!target.IsLocked)
    out.kind = StoreDropKind::Swap;
  return out;
}

// --- moving between the board and the storage ----------------------------------------------------

ToStoreDecision DecideMoveToStore(const MergeMapData& map, bool topStoreKeeps, int32_t capacity, int32_t index) {
  ToStoreDecision out;
  // The top store is chosen without looking at the capacity. The bottom storage needs a cell to
  // spare: 4 records with a capacity of 5 fit, 5 do not.
  if (topStoreKeeps) {
    out.kind = ToStoreKind::TopStore;
  } else if (static_cast<int32_t>(map.storePackList.size()) < capacity) {
    out.kind = ToStoreKind::Store;
    out.index = index;
  }
  return out;
}

FromStoreDecision DecideTakeFromStore(const MergeMapData& map, const MergeItemData* stored, StoreShelf shelf,
                                      std::optional<Vector2Int> freeCell) {
  FromStoreDecision out;
  out.shelf = shelf;
  const auto& list = shelf == StoreShelf::Bottom ? map.storePackList : map.topStorePackList;
  // The record must still be on the named shelf, matched by identity. A second tap on a record
  // already taken out finds nothing and cannot place it twice.
  const bool onShelf =
      stored && std::any_of(list.begin(), list.end(), [&](const auto& record) { return record.get() == stored; });
  if (!onShelf) return out;
  // A record without a definition is cleared from the shelf whether or not the board has room,
  // since nothing will be placed.
  if (!stored->Definition) {
    out.kind = FromStoreKind::ClearStale;
    return out;
  }
  out.kind = FromStoreKind::NoRoom;
  // The proposed cell is checked again against the grid and the items, because placing a record on
  // an occupied cell would replace the one there.
  if (!freeCell || !map.gridDataDict.count(*freeCell)) return out;
  auto it = map.itemDataDict.find(*freeCell);
  if (it != map.itemDataDict.end() && it->second) return out;
  out.kind = FromStoreKind::Place;
  out.cell = *freeCell;
  return out;
}

StoreReorderDecision DecideStoreReorder(const MergeMapData& map, int32_t from, int32_t to) {
  StoreReorderDecision out;
  const int32_t stored = static_cast<int32_t>(map.storePackList.size());
  // A target past the end is allowed and means the end, while a source must exist. An empty
  // storage is refused here, so the last index below cannot become -1.
  if (from < 0 || from >= stored || to < 0) return out;
  out.from = from;
  // With 3 stored, moving 0 to 1 is a Swap; moving 0 to 7 is clamped to index 2 and becomes ToEnd,
  // which shifts the others instead of exchanging two.
  out.to = to < stored ? to : stored - 1;
  out.kind = to < stored ? StoreReorderKind::Swap : StoreReorderKind::ToEnd;
  return out;
}

// --- bubbles -------------------------------------------------------------------------------------

BubbleEndDecision DecideBubbleEnd(const MergeMapData& map, const MergeItemData& bubble, bool popped,
                                  std::optional<Vector2Int> freeCell) {
  BubbleEndDecision out;
  auto onCell = map.itemDataDict.find(bubble.GridPos);
  // A bubble is held either on a cell or in the floating list. A record found in neither has
  // already ended, so a late timer or tap does nothing.
  const bool standing = onCell != map.itemDataDict.end() && onCell->second.get() == &bubble;
  const bool floating = std::any_of(map.bubbleDataList.begin(), map.bubbleDataList.end(),
                                    [&](const auto& record) { return record.get() == &bubble; });
  if (!standing && !floating) return out;
  // A standing record may have been opened since its timer began, and it must not then run out as
  // a bubble.
  if (standing && (!bubble.IsInBubble || bubble.IsInBox)) return out;
  // Popping needs no waiting; without it the bubble's time must have passed.
  if (!popped && !ExtensionTool::IsDateSmallerThanNow(bubble.bubbleDieTime)) return out;
  // A popped bubble yields the item it holds, an expired one the output its definition names. An
  // expired bubble with no definition or no output leaves the name empty and vanishes.
  if (popped)
    out.item = bubble.PrefabName;
  else if (bubble.Definition)
    out.item = bubble.Definition->BubbleDieOutputPrefab;
  if (out.item.empty()) {
    out.kind = BubbleEndKind::Vanish;
    return out;
  }
  // A standing bubble frees its own cell, so its item goes there and the caller's cell is ignored.
  // A floating one needs the caller's cell, or its item goes to the reward box.
  if (standing) freeCell = bubble.GridPos;
  out.kind = freeCell ? BubbleEndKind::ToCell : BubbleEndKind::ToRewardBox;
  if (freeCell) out.cell = *freeCell;
  return out;
}

// --- boosters ------------------------------------------------------------------------------------

BoosterEndDecision DecideBoosterEnd(const MergeMapData& map, const MergeItemData& booster) {
  BoosterEndDecision out;
  if (!booster.CheckBoosterDie()) return out;
  out.kind = BoosterEndKind::Leave;
  auto it = map.itemDataDict.find(booster.GridPos);
  const bool standing = it != map.itemDataDict.end() && it->second.get() == &booster;
  // An item is left behind only by a booster that still stands on its cell. Otherwise the cell may
  // belong to something else, and the booster just leaves.
  if (standing && booster.Definition->IsSpawnPrefabWithDie()) {
    out.kind = BoosterEndKind::LeaveBehind;
    out.item = booster.Definition->DieCreatePrefab;
    out.cell = booster.GridPos;
  }
  return out;
}

// --- automatic production ------------------------------------------------------------------------

AutoSpawnDecision DecideAutoSpawn(const MergeItemData& producer, std::optional<Vector2Int> freeCell, int32_t energyHeld,
                                  bool revoking) {
  AutoSpawnDecision out;
  if (!producer.Definition || !producer.IsFree() || revoking) return out;
  const MergeItemDefinition& def = *producer.Definition;
  const C category = def.CategoryType;
  // Of all categories three produce by themselves, and swallowZ does so only after it has stopped
  // swallowing.
  if (!(category == C::produced || category == C::dualSkills || (category == C::swallowZ && !producer.canSwallow)))
    return out;
  // Recharging is decided before the output and the room are looked at, so a full board does not
  // hold it up. No uses remaining and no charge counted gives Recharge; one counted charge is
  // enough to go on.
  if (producer.chargeRemainUseTimes_Auto <= 0 && producer.totalChargedCount_Auto < 1) {
    out.kind = AutoSpawnKind::Recharge;
    return out;
  }
  if (def.autoSpawnPrefab.empty()) return out;
  out.kind = AutoSpawnKind::NoRoom;
  if (!freeCell) return out;
  out.kind = AutoSpawnKind::Spawn;
  out.item = def.autoSpawnPrefab;
  out.cell = *freeCell;
  // Energy is not a condition for producing. A producer that needs it pays 1 when at least 1 is
  // held, and with 0 held the item comes without payment.
  out.payEnergy = def.NeedEnergy && energyHeld >= 1;
  out.leavesWhenSpent = category == C::swallowZ;
  return out;
}

// --- storage cells -------------------------------------------------------------------------------

int32_t StoreCellGemPrice(int32_t packsBought) {
  // The first pack costs 50, the second 150 and later ones 200; a negative count is priced like
  // the first.
  return packsBought <= 0 ? 50 : packsBought == 1 ? 150 : 200;
}

int32_t StoreCellCoinPrice(const StoreManager& store) {
  auto& prices = StorageDefinition::TotalDefinitionsDict();
  // The table is keyed by the number of the cell being bought, one above the present count: a
  // count of 6 looks up 7. A missing entry gives 0, which DecideBuyStoreCell turns into a free
  // cell.
  auto it = prices.find(store.maxFreeStoreGridCount + 1);
  return it == prices.end() ? 0 : it->second;
}

BuyStoreCellDecision DecideBuyStoreCell(const StoreManager& store, StoreCellPay pay, int32_t held) {
  BuyStoreCellDecision out;
  out.pay = pay;
  // The cells left decide both ways of paying. Currency, cells and price are filled in before a
  // refusal, so the decision still describes the offer.
  const int32_t left = StorageDefinition::MaxGridNum() - store.curGridNumWithoutBP();
  if (pay == StoreCellPay::Gems) {
    out.currency = CurrencyID::Gems;
    out.cells = store.addGridNumByGemOnce;
    out.price = StoreCellGemPrice(store.buyGridByGemIndex);
    // A pack is sold only while more than a pack is left, as its button shows.
    if (left <= store.addGridNumByGemOnce) return out;
  } else {
    out.currency = CurrencyID::Coins;
    out.cells = 1;
    out.price = StoreCellCoinPrice(store);
    // Coins buy one cell at a time, so they can reach the very last cell, which gems cannot.
    if (left <= 0) return out;
    // A cell the price table lacks has always been given free.
    if (out.price <= 0) {
      out.price = 0;
      out.kind = BuyStoreCellKind::Buy;
      return out;
    }
  }
  out.kind = held < out.price ? BuyStoreCellKind::NotEnough : BuyStoreCellKind::Buy;
  return out;
}

// --- the reward box ------------------------------------------------------------------------------

RewardBoxTakeDecision DecideTakeFromRewardBox(const MergeMapData* map, const RewardBoxManager& box,
                                              MergeLevelType board, std::optional<Vector2Int> freeCell) {
  RewardBoxTakeDecision out;
  // This reads the next item's name and leaves the box as it is; ApplyTakeFromRewardBox removes
  // the entry later. When the box gives nothing, the decision stays as constructed.
  if (!box.TrySpawnItem(board, out.item)) return out;
  // An unknown name is recognised before the room is checked, so it can be cleared even when the
  // board is full or absent.
  if (!MergeItemDefinition::Find(out.item)) {
    out.kind = RewardBoxTakeKind::NotAnItem;
    return out;
  }
  out.kind = RewardBoxTakeKind::NoRoom;
  if (!map || !freeCell || !map->gridDataDict.count(*freeCell)) return out;
  auto it = map->itemDataDict.find(*freeCell);
  if (it != map->itemDataDict.end() && it->second) return out;
  out.kind = RewardBoxTakeKind::Place;
  out.cell = *freeCell;
  return out;
}

// --- names ---------------------------------------------------------------------------------------

const char* SellKindName(SellKind kind) {
  // The enum value is the index, here and in the functions below. The names must follow the order
  // of the enum and cover each of its values, or a lookup gives the wrong name or reads past the
  // array.
  static const char* const names[] = {"ignore", "clear stale", "confirm", "sell"};
  return names[static_cast<size_t>(kind)];
}
const char* UndoSaleKindName(UndoSaleKind kind) {
  static const char* const names[] = {"ignore", "forget", "not enough coins", "to cell", "to reward box"};
  return names[static_cast<size_t>(kind)];
}
const char* UnlockKindName(UnlockKind kind) {
  static const char* const names[] = {"ignore", "no bubble view", "not enough", "watch ad",
                                      "no ad",  "pop bubble",     "open pack"};
  return names[static_cast<size_t>(kind)];
}
const char* TapKindName(TapKind kind) {
  static const char* const names[] = {"ignore", "eliminate", "produce", "collect", "start booster", "time booster"};
  return names[static_cast<size_t>(kind)];
}
const char* StoreDropKindName(StoreDropKind kind) {
  static const char* const names[] = {"return to slot", "place", "merge", "swap"};
  return names[static_cast<size_t>(kind)];
}

const char* ToStoreKindName(ToStoreKind kind) {
  static const char* const names[] = {"top store", "store", "full"};
  return names[static_cast<size_t>(kind)];
}
const char* FromStoreKindName(FromStoreKind kind) {
  static const char* const names[] = {"ignore", "no room", "place", "clear stale"};
  return names[static_cast<size_t>(kind)];
}
const char* StoreReorderKindName(StoreReorderKind kind) {
  static const char* const names[] = {"ignore", "swap", "to end"};
  return names[static_cast<size_t>(kind)];
}
const char* BubbleEndKindName(BubbleEndKind kind) {
  static const char* const names[] = {"stay", "to cell", "to reward box", "vanish"};
  return names[static_cast<size_t>(kind)];
}
const char* BoosterEndKindName(BoosterEndKind kind) {
  static const char* const names[] = {"stay", "leave", "leave behind"};
  return names[static_cast<size_t>(kind)];
}
const char* AutoSpawnKindName(AutoSpawnKind kind) {
  static const char* const names[] = {"ignore", "recharge", "no room", "spawn"};
  return names[static_cast<size_t>(kind)];
}
const char* BuyStoreCellKindName(BuyStoreCellKind kind) {
  static const char* const names[] = {"at maximum", "no price", "not enough", "buy"};
  return names[static_cast<size_t>(kind)];
}
const char* RewardBoxTakeKindName(RewardBoxTakeKind kind) {
  static const char* const names[] = {"empty", "not an item", "no room", "place"};
  return names[static_cast<size_t>(kind)];
}

// --- applying ------------------------------------------------------------------------------------

void SaveCurrentBoard() {
  // Saves the level manager's current map, not the one handed to an applying method, so the two
  // must be the same for a change to be kept. Board, both storages and bubbles are saved together
  // because one action can move a record between them. Without a current map nothing is saved.
  if (MergeMapData* map = MergeLevelManager::Instance().CurrentMapData) {
    map->SaveLevelData();
    map->SaveLevelStorePackData();
    map->SaveLevelTopStorePackData();
    map->SaveBubbleData();
  }
}

bool BoardIntents::ApplySale(MergeMapData& map, const std::shared_ptr<MergeItemData>& sold, const SellDecision& sale,
                             const std::function<void()>& takeOffView) {
  // Confirm is refused here: the caller has to ask the player and decide again with confirmed set.
  if (!sold || (sale.kind != SellKind::Sell && sale.kind != SellKind::ClearStale)) return false;
  // When a view callback is given for a sale, it must take the record off the map as well, because
  // this branch does not. A stale record does not use the callback.
  if (sale.kind == SellKind::Sell && takeOffView) {
    takeOffView();
  } else {
    // Only the record standing on that cell is taken off; a stale selection removes nothing else.
    if (StandsOn(map, sold)) map.ChangeItemData(sold->GridPos, nullptr);
    map.AddOrRemoveItemData();
  }
  // Clearing a stale record pays nothing.
  if (sale.kind == SellKind::Sell) Currencies::Add(CurrencyID::Coins, sale.coins, "sell", true);
  SaveCurrentBoard();
  return true;
}

SpendRefusal BoardIntents::ApplyUndoSale(MergeMapData& map, const std::shared_ptr<MergeItemData>& sold,
                                         const UndoSaleDecision& undo, const std::function<void()>& showBack) {
  if (!sold) return SpendRefusal::NothingToPay;
  if (undo.kind == UndoSaleKind::NotEnoughCoins) {
    Currencies::NotEnoughCoinsOrGems(CurrencyID::Coins);
    return SpendRefusal::NotEnough;
  }
  if (undo.kind != UndoSaleKind::ToCell && undo.kind != UndoSaleKind::ToRewardBox) return SpendRefusal::NothingToPay;
  // The sale is undone only when the coins come back; a refused payment leaves it as it was.
  if (SpendRefusal refused = Currencies::Pay(CurrencyID::Coins, undo.coins, "revoke"); refused != SpendRefusal::None)
    return refused;
  // The box receives a new entry made from the prefab name, so the sold record's own state does
  // not come back with it.
  if (undo.kind == UndoSaleKind::ToRewardBox) {
    RewardBoxManager::Instance().AddRewardItem(MergeLevelManager::Instance().CurrentLevelType,
                                               MergeRewardItem(sold->PrefabName, 1), true);
    SaveCurrentBoard();
    return SpendRefusal::None;
  }
  // The position is set before the view is shown because the cell may differ from the one sold
  // from. The callback runs before the map holds the record, so it must not look for it there.
  sold->SetData_GridPos(undo.cell);
  if (showBack) showBack();
  map.ChangeItemData(undo.cell, sold);
  SaveCurrentBoard();
  map.AddOrRemoveItemData();
  return SpendRefusal::None;
}

SpendRefusal BoardIntents::ApplyUnlock(MergeMapData& map, MergeItemData& record, const UnlockDecision& unlock,
                                       const std::function<void()>& openAround) {
  if (unlock.kind == UnlockKind::NotEnough) {
    Currencies::NotEnoughCoinsOrGems(unlock.currency);
    return SpendRefusal::NotEnough;
  }
  // A missing view and both ad answers end here without a charge. The caller tells them apart by
  // the decision's kind, since the result is the same.
  if (unlock.kind != UnlockKind::PopBubble && unlock.kind != UnlockKind::OpenPack) return SpendRefusal::NothingToPay;
  // The record is changed only after the payment has gone through, and a price of 0 skips the
  // payment altogether.
  if (unlock.price > 0)
    if (SpendRefusal refused = Currencies::Pay(unlock.currency, unlock.price, unlock.reason);
        refused != SpendRefusal::None)
      return refused;
  if (unlock.kind == UnlockKind::PopBubble) {
    record.SetData_OpenBubble();
    BoardServices::UpdateAchievement(7, 1);
  } else {
    record.SetData_OpenPack();
    // Opening a lock also opens its surroundings, before the save, so that both are stored
    // together. Popping a bubble does not call this.
    if (openAround) openAround();
  }
  SaveCurrentBoard();
  map.AddOrRemoveItemData();
  return SpendRefusal::None;
}

SpendRefusal BoardIntents::ApplyClearCooldown(MergeItemData& record, const ClearCooldownDecision& clear) {
  if (clear.kind == ClearCooldownKind::NotEnough) {
    Currencies::NotEnoughCoinsOrGems(CurrencyID::Gems);
    return SpendRefusal::NotEnough;
  }
  if (clear.kind != ClearCooldownKind::Clear) return SpendRefusal::NothingToPay;
  // As with unlocking, a refused payment returns before the cool-down is touched, and a free
  // clearing does not go through payment.
  if (clear.price > 0)
    if (SpendRefusal refused = Currencies::Pay(CurrencyID::Gems, clear.price, "unlock"); refused != SpendRefusal::None)
      return refused;
  record.ClearCD();
  BoardServices::UpdateAchievement(8, 1);
  SaveCurrentBoard();
  return SpendRefusal::None;
}

bool BoardIntents::ApplyMoveToStore(MergeMapData& map, const std::shared_ptr<MergeItemData>& record,
                                    const ToStoreDecision& move) {
  if (!record || move.kind == ToStoreKind::Full) return false;
  // The record leaves its cell before it joins a shelf, so the save cannot hold it in both places.
  // A record that no longer stands there is just added.
  if (StandsOn(map, record)) map.ChangeItemData(record->GridPos, nullptr);
  if (move.kind == ToStoreKind::TopStore)
    map.AddToTopStorePackList(record);
  else
    map.AddToStorePackList(record, move.index);
  SaveCurrentBoard();
  return true;
}

bool BoardIntents::ApplyTakeFromStore(MergeMapData& map, const std::shared_ptr<MergeItemData>& stored,
                                      const FromStoreDecision& take) {
  if (!stored || (take.kind != FromStoreKind::Place && take.kind != FromStoreKind::ClearStale)) return false;
  // Taken off its shelf first, for a stale record too; that one is then dropped, while Place goes
  // on to put it on the board.
  if (take.shelf == StoreShelf::Bottom)
    map.RemoveStorePackList(stored);
  else
    map.RemoveTopStorePackList(stored);
  if (take.kind == FromStoreKind::Place) map.ChangeItemData(take.cell, stored);
  SaveCurrentBoard();
  return true;
}

bool BoardIntents::ApplyStoreReorder(MergeMapData& map, const StoreReorderDecision& reorder) {
  auto& list = map.storePackList;
  const int32_t stored = static_cast<int32_t>(list.size());
  // The list may have shrunk since the decision, so the upper bounds are checked again. Negative
  // indexes are kept out by DecideStoreReorder.
  if (reorder.kind == StoreReorderKind::Ignore || reorder.from >= stored || reorder.to >= stored) return false;
  if (reorder.kind == StoreReorderKind::Swap) {
    std::swap(list[reorder.from], list[reorder.to]);
  } else {
    // The copied pointer keeps the record alive through the erase. From A, B, C, moving index 0 to
    // the end gives B, C, A, while swapping 0 and 2 gives C, B, A.
    auto record = list[reorder.from];
    list.erase(list.begin() + reorder.from);
    list.push_back(record);
  }
  SaveCurrentBoard();
  return true;
}

bool BoardIntents::ApplyBubbleEnd(MergeMapData& map, const std::shared_ptr<MergeItemData>& bubble,
                                  const BubbleEndDecision& end, const std::function<void()>& place) {
  if (!bubble || end.kind == BubbleEndKind::Stay) return false;
  // The bubble is removed before place runs, because a standing bubble's item goes onto the same
  // cell and must find it empty.
  if (StandsOn(map, bubble))
    map.ChangeItemData(bubble->GridPos, nullptr);
  else
    map.RemoveDataFromBubbleList(bubble);
  if (end.kind == BubbleEndKind::ToCell && place) place();
  if (end.kind == BubbleEndKind::ToRewardBox)
    RewardBoxManager::Instance().AddRewardItem(MergeLevelManager::Instance().CurrentLevelType,
                                               MergeRewardItem(end.item, 1), false);
  SaveCurrentBoard();
  return true;
}

bool BoardIntents::ApplyBoosterEnd(MergeMapData& map, const std::shared_ptr<MergeItemData>& booster,
                                   const BoosterEndDecision& end, const std::function<void()>& takeOff) {
  if (!booster || end.kind == BoosterEndKind::Stay) return false;
  // Leave and LeaveBehind take the same path. The item left behind is not placed here, so the
  // callback or the caller has to do it, and the cell is already cleared when the callback runs.
  if (StandsOn(map, booster)) map.ChangeItemData(booster->GridPos, nullptr);
  map.AddOrRemoveItemData();
  if (takeOff) takeOff();
  SaveCurrentBoard();
  return true;
}

bool BoardIntents::ApplyAutoSpawn(MergeMapData& map, const std::shared_ptr<MergeItemData>& producer,
                                  const AutoSpawnDecision& spawn, const std::function<void()>& putOut,
                                  const std::function<void()>& takeOff) {
  // The result tells whether the producer left the board, not whether it made something: an
  // ordinary spawn returns false too.
  if (!producer || spawn.kind == AutoSpawnKind::Ignore || spawn.kind == AutoSpawnKind::NoRoom) return false;
  if (spawn.kind == AutoSpawnKind::Recharge) {
    // A recharge touches the producer alone and returns without saving the board.
    producer->TryRefreshChargeDate_ByAutoContainer();
    return false;
  }
  // The item is put out first and then counted against the producer, so the callback sees the
  // counters as they were before this item.
  if (putOut) putOut();
  producer->SpawnOneItem_ByAutoContainer();
  const MergeLevelType board = MergeLevelManager::Instance().CurrentLevelType;
  // The energy is paid after the item is out and the result is not looked at, so a refused payment
  // does not take the item back.
  if (spawn.payEnergy && board != MergeLevelType::none) {
    const std::string reason = board == MergeLevelType::mainLine ? "Lv" + std::to_string(BoardServices::CurLevelIndex())
                                                                 : std::string(MergeLevelTypeName(board));
    Currencies::Pay(CurrencyID::Energy, 1, reason);
  }
  // Asked after the count above, so the item just made can be the one that finishes the producer.
  const bool left = spawn.leavesWhenSpent && producer->IsSpawnFinish_BySwallowZ();
  if (left) {
    if (StandsOn(map, producer)) map.ChangeItemData(producer->GridPos, nullptr);
    map.AddOrRemoveItemData();
    if (takeOff) takeOff();
  }
  SaveCurrentBoard();
  return left;
}

SpendRefusal BoardIntents::ApplyBuyStoreCell(StoreManager& store, const BuyStoreCellDecision& buy) {
  if (buy.kind == BuyStoreCellKind::NotEnough) {
    Currencies::NotEnoughCoinsOrGems(buy.currency);
    return SpendRefusal::NotEnough;
  }
  if (buy.kind != BuyStoreCellKind::Buy) return SpendRefusal::NothingToPay;
  // The free cell that the coin decision allows comes through with a price of 0 and skips payment.
  // A refused payment leaves the storage as it was.
  if (buy.price > 0)
    if (SpendRefusal refused = Currencies::Pay(buy.currency, buy.price, "unlockStore"); refused != SpendRefusal::None)
      return refused;
  // The way of paying selects the unlock; the decision's cell count is not passed on, so the store
  // applies its own number.
  if (buy.pay == StoreCellPay::Gems)
    store.UnlockStoreGridByGem();
  else
    store.UnlockStoreGridByCoin();
  return SpendRefusal::None;
}

bool BoardIntents::ApplyTakeFromRewardBox(MergeMapData* map, RewardBoxManager& box, MergeLevelType board,
                                          const RewardBoxTakeDecision& take, const std::function<void()>& place) {
  // Dropping an unknown entry counts as handled and needs no map. Left in place, it would be
  // offered again and hold up the entries behind it.
  if (take.kind == RewardBoxTakeKind::NotAnItem) {
    box.TryDestroyItemAndSaveData(board, take.item);
    return true;
  }
  if (!map || take.kind != RewardBoxTakeKind::Place) return false;
  if (place) place();
  // The entry leaves the box only once its item really stands on the board.
  auto it = map->itemDataDict.find(take.cell);
  // Place reports no result, so the cell itself is checked for an item of the expected name. If it
  // is missing or different, the entry stays in the box for another try.
  if (it == map->itemDataDict.end() || !it->second || it->second->PrefabName != take.item) return false;
  box.TryDestroyItemAndSaveData(board, take.item);
  SaveCurrentBoard();
  return true;
}
