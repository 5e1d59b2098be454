// Production, recharge and cool-down rules of an item record.
#include <cmath>

#include "board/model/BoardIntents.h"
#include "board/model/BoardServices.h"
#include "board/model/MergeItemData.h"
#include "board/model/MergeLevelManager.h"
#include "board/model/MergeMapData.h"
#include "engine/Debug.h"

using C = MergeItemCategoryType;

namespace {
engine::DateTimeOffset Now() {
  return BoardServices::UtcNow();
}
// Output is stored in two counters: whole charges in totalChargedCount, and the uses left of the
// charge already opened in chargeRemainUseTimes. Either one being positive means there is
// something to produce.
bool HasManual(const MergeItemData& d) {
  return d.chargeRemainUseTimes > 0 || d.totalChargedCount > 0;
}
// The same pair of counters for automatic production, which has its own stock and its own
// countdown.
bool HasAuto(const MergeItemData& d) {
  return d.chargeRemainUseTimes_Auto > 0 || d.totalChargedCount_Auto > 0;
}
}  // namespace

void MergeItemData::SaveBoardInPlay() {
  SaveCurrentBoard();
}

// An item without a view is normal here; the rules change its data all the same.
void MergeItemData::RefreshView() {
  if (auto* v = ItemGO.get()) v->RefreshAllStates();
}

// The clock is not consulted: once started, the delay lasts until boxOpenDelayEndTime is set back
// to MinDate, as both forms of ClearCD do. Reaching the end time does not by itself open the box.
bool MergeItemData::IsInOpenDelay() const {
  return boxOpenDelayStart && boxOpenDelayEndTime > MinDate();
}

// Cool-down means something different per category. Rechargeable kinds are in it when their stock
// is empty, even if no countdown is running; boxes while their opening delay lasts; wake items
// until their date has passed.
bool MergeItemData::IsInCD() const {
  if (!Definition) return false;
  switch (Definition->CategoryType) {
    case C::container:
    case C::dualSkills:
      return !HasManual(*this);
    case C::finiteContainer:
    case C::taskBox:
      return IsInOpenDelay();
    // Without a recharge interval an empty boxed item is finished rather than cooling down;
    // IsSpawnFinish_ByBoxed covers that case.
    case C::boxed:
      return Interval() > 0 && !HasManual(*this);
    case C::produced:
      return !HasAuto(*this);
    case C::wake:
      return ChargeFinishDate > Now();
    case C::swallowZ:
      return !canSwallow && !HasAuto(*this);
    default:
      return false;
  }
}

bool MergeItemData::CanSpawnItem_ByContainer() const {
  if (!Definition) return false;
  switch (Definition->CategoryType) {
    case C::finiteContainer:
    case C::taskBox:
      // A box that has an opening time gives nothing before its delay has been started, nor while
      // the delay lasts.
      if ((!boxOpenDelayStart && Definition->BoxOpenTime > 0) || IsInOpenDelay()) return false;
      return HasManual(*this);
    case C::container:
    case C::boxed:
      return HasManual(*this);
    case C::wake:
      return ChargeFinishDate > Now() ? false : HasManual(*this);
    case C::dualSkills:
      return HasManual(*this) || HasAuto(*this);
    case C::produced:
      return HasAuto(*this);
    case C::modelSwitch:
      return spawnCount <
             (modelSwitchChanged ? Definition->ModelSwitchSpawnCount2 : Definition->ModelSwitchSpawnCount1);
    // The swallow kinds alternate: while canSwallow is true they take items in and produce
    // nothing.
    case C::swallowC:
      return !canSwallow;
    case C::swallowZ:
      return !canSwallow && HasAuto(*this);
    case C::swallowF:
      return !canSwallow && HasManual(*this);
    default:
      return false;
  }
}

// Takes one use from the stock and keeps the recharge countdown going. The refresh comes first, so
// charges that fell due since the last call are counted before the stock is judged. With an empty
// stock nothing is taken, and just the view is refreshed.
void MergeItemData::SpawnOneItem_ByInfiniteContainer() {
  if (!Definition) return;
  TryRefreshChargeDate_ByInfiniteContainer();
  int32_t interval = Interval();
  if (chargeRemainUseTimes >= 1) {
    --chargeRemainUseTimes;
    ++spawnCount;
    // MaxDate marks that no countdown runs. With charges missing one has to run, or the stock
    // would never refill.
    if (ChargeFinishDate == MaxDate() && totalChargedCount < Definition->TotalChargeCount)
      ChargeFinishDate = Now().AddSeconds(interval);
  } else if (totalChargedCount > 0) {
    // Taking from a full stock starts the countdown. Below full one is already under way, and
    // restarting it would throw away the time waited.
    if (totalChargedCount == Definition->TotalChargeCount && interval > 0)
      ChargeFinishDate = Now().AddSeconds(interval);
    --totalChargedCount;
    // Opening a charge uses one of its uses at once: with 5 uses per charge and 2 charges stored,
    // 1 charge and 4 uses remain.
    chargeRemainUseTimes = chargeRemainUseTimes + Definition->CanSpawnCountByOneCharge - 1;
  }
  RefreshView();
}

// Credits a charge for each interval that has passed, also across a long absence. With 60 seconds
// per charge, none of 5 stored and a countdown that ended 130 seconds ago, the loop adds three
// charges and leaves 50 seconds to the next. Wake items are left out because their date says when
// they wake, not when a charge is due.
void MergeItemData::TryRefreshChargeDate_ByInfiniteContainer() {
  if (!Definition) return;
  int32_t interval = Interval();
  if (interval <= 0 || totalChargedCount >= Definition->TotalChargeCount || Definition->CategoryType == C::wake ||
      ChargeFinishDate == MaxDate() || ChargeFinishDate > Now())
    return;
  auto now = Now();
  while (!(ChargeFinishDate == MaxDate()) && !(ChargeFinishDate > now)) {
    ++totalChargedCount;
    if (totalChargedCount < Definition->TotalChargeCount) {
      ChargeFinishDate = ChargeFinishDate.AddSeconds(interval);
    } else {
      // A full stock is made of whole charges only, so the uses left of an opened charge are
      // dropped and the countdown stops.
      chargeRemainUseTimes = 0;
      ChargeFinishDate = MaxDate();
    }
  }
  // The countdown a booster halved is over; the next one starts unhalved.
  ISReduceCD = false;
  SaveBoardInPlay();
}

// Spends the stock without touching dates, so what is used up does not come back. The view is not
// refreshed here either.
void MergeItemData::SpawnOneItem_ByFiniteContainer() {
  if (!Definition) {
    engine::Debug::LogError("Definition == null");
    return;
  }
  if (chargeRemainUseTimes > 0) {
    --chargeRemainUseTimes;
  } else if (totalChargedCount > 0) {
    --totalChargedCount;
    chargeRemainUseTimes = chargeRemainUseTimes + Definition->CanSpawnCountByOneCharge - 1;
  }
}

void MergeItemData::SpawnOneItem_ByBoxed() {
  // The interval decides whether a boxed item refills or is used up for good.
  if (Interval() <= 0)
    SpawnOneItem_ByFiniteContainer();
  else
    SpawnOneItem_ByInfiniteContainer();
}

// Automatic counterpart of SpawnOneItem_ByInfiniteContainer, with separate counters and date.
// autoSpawnCount rises on both paths, since IsSpawnFinish_BySwallowZ compares it with the item's
// whole production.
void MergeItemData::SpawnOneItem_ByAutoContainer() {
  if (!Definition) return;
  TryRefreshChargeDate_ByAutoContainer();
  int32_t interval = IntervalAuto();
  if (chargeRemainUseTimes_Auto >= 1) {
    --chargeRemainUseTimes_Auto;
    ++autoSpawnCount;
    // The refresh above starts a missing countdown itself when the interval is positive, so with
    // output left this state means that the interval is zero or less.
    if (ChargeFinishDate_Auto == MaxDate() && totalChargedCount_Auto < Definition->TotalChargeCount_Auto) {
      engine::Debug::LogError("充能倒计时，未正常开始");
      ChargeFinishDate_Auto = Now().AddSeconds(interval);
    }
  } else if (totalChargedCount_Auto > 0) {
    if (totalChargedCount_Auto == Definition->TotalChargeCount_Auto && interval > 0)
      ChargeFinishDate_Auto = Now().AddSeconds(interval);
    --totalChargedCount_Auto;
    chargeRemainUseTimes_Auto = chargeRemainUseTimes_Auto + Definition->CanSpawnCountByOneCharge_Auto - 1;
    ++autoSpawnCount;
  }
  RefreshView();
}

void MergeItemData::TryRefreshChargeDate_ByAutoContainer() {
  if (!Definition) return;
  int32_t interval = IntervalAuto();
  if (interval <= 0 || totalChargedCount_Auto >= Definition->TotalChargeCount_Auto) return;
  auto now = Now();
  // Starts a countdown for an item that still has output but lacks charges and has none running.
  // An item with nothing left gets none here. A countdown started now ends in the future, so the
  // next check returns without saving.
  if ((totalChargedCount_Auto > 0 || (totalChargedCount_Auto == 0 && chargeRemainUseTimes_Auto > 0)) &&
      ChargeFinishDate_Auto == MaxDate())
    ChargeFinishDate_Auto = now.AddSeconds(interval);
  if (ChargeFinishDate_Auto == MaxDate() || ChargeFinishDate_Auto > now) return;
  while (!(ChargeFinishDate_Auto == MaxDate()) && !(ChargeFinishDate_Auto > now)) {
    ++totalChargedCount_Auto;
    if (totalChargedCount_Auto < Definition->TotalChargeCount_Auto) {
      ChargeFinishDate_Auto = ChargeFinishDate_Auto.AddSeconds(interval);
    } else {
      chargeRemainUseTimes_Auto = 0;
      ChargeFinishDate_Auto = MaxDate();
    }
  }
  ISReduceCD = false;
  SaveBoardInPlay();
}

// Spends one use and hands the item back to its swallowing phase once both counters are zero.
void MergeItemData::SpawnOneItem_BySwallowC() {
  if (!Definition) return;
  if (chargeRemainUseTimes > 0) {
    --chargeRemainUseTimes;
    ++spawnCount;
    if (chargeRemainUseTimes == 0 && totalChargedCount == 0) canSwallow = true;
  } else {
    if (totalChargedCount > 0) {
      --totalChargedCount;
      chargeRemainUseTimes = Definition->CanSpawnCountByOneCharge - 1;
    }
    // Checked again because opening the last charge can empty the stock at once: with one use per
    // charge, the remainder is 1 - 1 = 0.
    if (chargeRemainUseTimes == 0 && totalChargedCount == 0) canSwallow = true;
  }
}

// This kind has no charges; it counts what it has produced, and the limit for its present mode is
// applied when the count is read.
void MergeItemData::SpawnOneItem_ByModelSwitch() {
  if (!Definition) {
    engine::Debug::LogError("Definition == null");
    return;
  }
  ++spawnCount;
}

bool MergeItemData::IsSpawnFinish_ByFiniteContainer() const {
  return chargeRemainUseTimes <= 0 && totalChargedCount <= 0;
}

// With a recharge interval a boxed item is never finished, only waiting.
bool MergeItemData::IsSpawnFinish_ByBoxed() const {
  return Interval() <= 0 && !HasManual(*this);
}

// Compares lifetime output with everything the item can give: 4 uses per charge and 3 charges
// finish at 12. The product is formed in 64 bits so that large catalogue values can't overflow.
bool MergeItemData::IsSpawnFinish_BySwallowZ() const {
  if (!Definition) return false;
  return static_cast<int64_t>(autoSpawnCount) >=
         static_cast<int64_t>(Definition->CanSpawnCountByOneCharge_Auto) * Definition->TotalChargeCount_Auto;
}

bool MergeItemData::IsSpawnFinish_ByModelSwitch() const {
  if (!Definition) return false;
  return spawnCount >= (modelSwitchChanged ? Definition->ModelSwitchSpawnCount2 : Definition->ModelSwitchSpawnCount1);
}

// Starts the opening countdown once; a second call returns early and does not restart it. A task
// box settles its pond first, so the choice follows the level at which opening began and is part
// of the state saved below.
void MergeItemData::StartOpenDelay() {
  if (!Definition || boxOpenDelayStart) return;
  if (Definition->CategoryType == C::taskBox) CheckFirstOpenTaskBoxPond();
  boxOpenDelayStart = true;
  boxOpenDelayEndTime = Now().AddSeconds(Definition->BoxOpenTime);
  if (auto* v = ItemGO.get()) {
    v->StopBoxJumpTween();
    v->RefreshChargeAndClockState();
  }
  SaveBoardInPlay();
}

void MergeItemData::CheckFirstOpenTaskBoxPond() {
  if (!Definition) return;
  int32_t level = BoardServices::CurLevelIndex();
  // Takes the first entry, in dictionary order, whose level is at least the current one: with keys
  // 10, 20, 30 and level 12 it is the pond of 20. Above the last key the pond keeps its earlier
  // value.
  for (auto& [lv, pond] : Definition->taskBoxPondDict)
    if (lv >= level) {
      firstOpenTaskBoxPond = pond;
      return;
    }
}

// Moves an item from its first mode to its second, once, when its time has run out. The clock
// starts at the first call that finds the item free, since MinDate means not started. Nothing is
// saved or redrawn here.
void MergeItemData::CheckModelSwitch() {
  if (!Definition || !IsFree() || Definition->CategoryType != C::modelSwitch) return;
  auto now = Now();
  if (modelSwitchStartTime == MinDate()) modelSwitchStartTime = now;
  // Has to precede the sum below, because after the switch the start time is just the MaxDate
  // marker.
  if (modelSwitchChanged) return;
  if (!(modelSwitchStartTime.AddSeconds(Definition->ModelSwitchCDTime) > now)) {
    modelSwitchChanged = true;
    // The count restarts so that the second mode has its full limit.
    spawnCount = 0;
    modelSwitchStartTime = MaxDate();
  }
}

// Ends the cool-down at once. IsInCD is false without a definition, so the switch can use it
// unchecked.
void MergeItemData::ClearCD() {
  if (!IsInCD()) return;
  switch (Definition->CategoryType) {
    case C::container:
    case C::boxed:
    case C::dualSkills:
      // An empty stock is what puts these kinds in cool-down, so one charge must be added; moving
      // the date alone would not end it.
      ++totalChargedCount;
      ChargeFinishDate = Now();
      break;
    case C::wake:
      ChargeFinishDate = Now();
      break;
    case C::finiteContainer:
    case C::taskBox:
      // MinDate ends the delay while boxOpenDelayStart stays true, which is how an opened box
      // differs from one never started.
      if (IsInOpenDelay()) boxOpenDelayEndTime = MinDate();
      break;
    case C::produced:
    case C::swallowZ:
      // The automatic countdown is left as it is and goes on towards the next charge.
      ++totalChargedCount_Auto;
      break;
    default:
      break;
  }
  ISReduceCD = false;
  if (auto* v = ItemGO.get()) {
    v->PlayClearCDEffect();
    v->RefreshAllStates();
  }
  SaveBoardInPlay();
}

// Shortens a running countdown instead of ending it. For recharging kinds only the date moves; the
// charge is credited by the next refresh. When save is false, persisting the change is left to the
// caller.
void MergeItemData::ClearCD(double seconds, bool save, bool refresh) {
  if (!IsInCD()) return;
  auto now = Now();
  switch (Definition->CategoryType) {
    case C::container:
    case C::boxed:
    case C::wake:
    case C::dualSkills:
      ChargeFinishDate = ChargeFinishDate.AddSeconds(-seconds);
      // Stopping at now keeps a large cut from counting as extra intervals: with 30 seconds left
      // of 60, cutting 100 would leave a date 70 seconds past, worth two charges instead of one.
      if (ChargeFinishDate < now) ChargeFinishDate = now;
      break;
    case C::finiteContainer:
    case C::taskBox:
      if (IsInOpenDelay()) {
        boxOpenDelayEndTime = boxOpenDelayEndTime.AddSeconds(-seconds);
        if (!(boxOpenDelayEndTime > now)) {
          boxOpenDelayEndTime = MinDate();
          ISReduceCD = false;
        }
      }
      break;
    case C::produced:
    case C::swallowZ:
      ChargeFinishDate_Auto = ChargeFinishDate_Auto.AddSeconds(-seconds);
      if (ChargeFinishDate_Auto < now) ChargeFinishDate_Auto = now;
      break;
    default:
      break;
  }
  if (refresh) RefreshView();
  if (save) SaveBoardInPlay();
}

// Prices the remaining wait in proportion to the whole, rounded up: a full cost of 10 with 45 of
// 60 seconds left is 7.5, so 8. It may also write to the item, because an end date too far away is
// pulled in.
int32_t MergeItemData::GetClearCDCost() {
  if (!Definition) return 0;
  Date* end = nullptr;
  int32_t interval = 0;
  switch (Definition->CategoryType) {
    case C::container:
    case C::boxed:
    case C::wake:
    case C::dualSkills:
      end = &ChargeFinishDate;
      interval = Interval();
      break;
    case C::finiteContainer:
    case C::taskBox:
      if (!IsInOpenDelay()) return 0;
      end = &boxOpenDelayEndTime;
      interval = Definition->BoxOpenTime;
      break;
    case C::produced:
    case C::swallowZ:
      end = &ChargeFinishDate_Auto;
      interval = IntervalAuto();
      break;
    default:
      return 0;
  }
  // The markers mean no countdown; their distance from now does not fit a whole number of seconds.
  if (*end == MinDate() || *end == MaxDate()) return 0;
  auto now = Now();
  auto remainingOf = [&] {
    double s = std::trunc((*end - now).TotalSeconds());
    return s > INT32_MAX ? INT32_MAX : s < INT32_MIN ? INT32_MIN : static_cast<int32_t>(s);
  };
  int32_t remaining = remainingOf();
  // More time left than a whole interval can follow from a shorter interval in the catalogue or a
  // clock set back. The end date is then moved to one interval from now, so the cost can't exceed
  // the full price.
  if (static_cast<float>(remaining) > static_cast<float>(interval)) {
    *end = now.AddSeconds(interval);
    remaining = remainingOf();
  }
  if (remaining < 1 || interval <= 0) return 0;
  // 64-bit product: a large price factor times a long wait overflows 32 bits.
  int64_t product = static_cast<int64_t>(Definition->FinishChargeCost) * remaining;
  return static_cast<int32_t>(std::ceil(static_cast<float>(product) / static_cast<float>(interval)));
}

bool MergeItemData::CanMerge() const {
  return Definition && Definition->CanMerge && !IsInOpenDelay() && !IsInBubble && !IsInBox;
}
