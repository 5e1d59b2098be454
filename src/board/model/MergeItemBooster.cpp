// Boosters, neighbour scans and swallowing of an item record.
#include "board/model/BoardServices.h"
#include "board/model/LootTable.h"
#include "board/model/MergeItemData.h"
#include "board/model/MergeLevelManager.h"
#include "board/model/MergeMapData.h"

using C = MergeItemCategoryType;

namespace {
engine::DateTimeOffset Now() {
  return BoardServices::UtcNow();
}
}  // namespace

// Without a definition the duration is 0, so the booster counts as over at once.
void MergeItemData::StartUpBooster() {
  int32_t s = Definition ? Definition->SpeedUpSenconds : 0;
  boosterDieTime = Now().AddSeconds(s);
}

bool MergeItemData::CheckBoosterDie() const {
  if (!Definition || Definition->CategoryType != C::booster || !IsFree()) return false;
  // MaxDate means the booster was never started, so it cannot die. The end moment itself already
  // counts as dead.
  return !(boosterDieTime == MaxDate()) && !(boosterDieTime > Now());
}

// Picks the date that the item's category counts down to. The result points into this record, so
// ReduceCDTime and ResetCDTime change the countdown by writing through it. Null means the category
// has no countdown to speed up; a finiteContainer has one only during its opening delay.
MergeItemData::Date* MergeItemData::CountdownDate() {
  if (!Definition) return nullptr;
  switch (Definition->CategoryType) {
    case C::container:
    case C::boxed:
    case C::wake:
    case C::dualSkills:
      return &ChargeFinishDate;
    case C::finiteContainer:
      return IsInOpenDelay() ? &boxOpenDelayEndTime : nullptr;
    case C::produced:
    case C::swallowZ:
      return &ChargeFinishDate_Auto;
    default:
      return nullptr;
  }
}

void MergeItemData::ReduceCDTime() {
  // The mark makes the halving happen once per countdown. Without it each booster check would
  // halve the rest again.
  if (ISReduceCD || !IsInCD()) return;
  Date* end = CountdownDate();
  if (!end) return;
  auto now = Now();
  *end = now.Add(engine::TimeSpan((*end - now).Ticks() / 2));
  // With 60 seconds left the end moves to 30 seconds from now, and the mark records that
  // ResetCDTime has to undo it.
  ISReduceCD = true;
}

// The reverse of ReduceCDTime: 20 seconds left on a halved countdown become 40 again once no
// booster reaches the item.
void MergeItemData::ResetCDTime() {
  if (!ISReduceCD || !IsInCD()) return;
  Date* end = CountdownDate();
  if (end) {
    auto now = Now();
    *end = now.Add(engine::TimeSpan((*end - now).Ticks() * 2));
  }
  ISReduceCD = false;
}

// Works in two steps. First it settles the time since the last check, using the booster end found
// then; after that it scans the neighbours afresh and stores what the next call will settle. The
// result tells whether a live booster is next to the item now.
bool MergeItemData::CheckAffectByBooster() {
  if (!IsInCD()) {
    // The halved countdown is over: the mark goes with it, or the next countdown would be doubled.
    ISReduceCD = false;
    return false;
  }
  if (!IsFree()) return false;
  auto now = Now();
  bool influenced = !(boosterAffectEndTime == MinDate()) && !(boosterAffectLastCheckTime == MinDate()) &&
                    boosterAffectLastCheckTime < now;
  if (influenced) {
    // Only time under the booster counts. With the last check at second 0, now at 4 and the
    // booster ending at 10, the span is 4 seconds; had it ended at 3, the span would be 3.
    engine::TimeSpan span;
    if (boosterAffectEndTime > now)
      span = now - boosterAffectLastCheckTime;
    else if (boosterAffectEndTime > boosterAffectLastCheckTime)
      span = boosterAffectEndTime - boosterAffectLastCheckTime;
    if (span.TotalSeconds() > 0) tempCdSpeedUp += span.TotalSeconds() / 2;
    // Half of the span is credited, and small credits add up over calls until they exceed one
    // second. A 4 second span adds 2 and is spent at once; a 1 second span adds 0.5 and waits.
    if (tempCdSpeedUp > 1.0) {
      ClearCD(tempCdSpeedUp, true, false);
      tempCdSpeedUp = 0;
    }
    ReduceCDTime();
  } else {
    ResetCDTime();
  }
  // Cleared before the scan, so a booster that was moved away or has died leaves no trace.
  boosterAffectEndTime = MinDate();
  boosterAffectLastCheckTime = MinDate();
  std::vector<std::shared_ptr<MergeItemData>> around;
  CalculateAroundGridItem(around);
  for (auto& n : around) {
    if (!n->Definition || n->Definition->CategoryType != C::booster) continue;
    if (n->boosterDieTime == MaxDate() || !(n->boosterDieTime > now) || !(n->boosterDieTime > boosterAffectEndTime))
      continue;
    // The neighbour that lives longest wins. Several boosters do not add up.
    boosterAffectEndTime = n->boosterDieTime;
    boosterAffectLastCheckTime = now;
  }
  return !(boosterAffectEndTime == MinDate());
}

void MergeItemData::CalculateAroundAllGrid(std::vector<Vector2Int>& positions) const {
  positions.clear();
  MergeMapData* map = MergeLevelManager::Instance().CurrentMapData;
  if (!map) return;
  for (int32_t dy = -1; dy <= 1; ++dy)
    for (int32_t dx = -1; dx <= 1; ++dx) {
      if (dx == 0 && dy == 0) continue;
      Vector2Int p(GridPos.x + dx, GridPos.y + dy);
      // Only cells the map really has are kept, which handles board edges and holes: a corner of a
      // full rectangle gives 3 positions, an inner cell 8.
      if (map->gridDataDict.count(p)) positions.push_back(p);
    }
}

void MergeItemData::CalculateAroundGridItem(std::vector<std::shared_ptr<MergeItemData>>& items) const {
  items.clear();
  MergeMapData* map = MergeLevelManager::Instance().CurrentMapData;
  if (!map) return;
  std::vector<Vector2Int> positions;
  CalculateAroundAllGrid(positions);
  for (auto& p : positions) {
    auto it = map->itemDataDict.find(p);
    if (it != map->itemDataDict.end() && it->second) items.push_back(it->second);
  }
}

std::vector<Vector2Int> MergeItemData::CalculateEmptyGrid() const {
  std::vector<Vector2Int> positions, empty;
  CalculateAroundAllGrid(positions);
  std::vector<std::shared_ptr<MergeItemData>> items;
  CalculateAroundGridItem(items);
  for (auto& p : positions) {
    bool taken = false;
    for (auto& i : items) taken = taken || i->GridPos == p;
    if (!taken) empty.push_back(p);
  }
  return empty;
}

// The vector is replaced even on failure, so it is empty when this returns false.
bool MergeItemData::TryGetEmptyGridPosition(std::vector<Vector2Int>& positions) const {
  positions = CalculateEmptyGrid();
  return !positions.empty();
}

// Draws a new request for the swallowing categories: one dictionary with the wanted count per item
// name and one with the counts eaten so far, starting at 0. A pond that yields no name is left
// out, and a pond without a matching count wants 0, which accepts nothing and counts as filled.
void MergeItemData::ResetSwallowItem() {
  if (!Definition) return;
  C c = Definition->CategoryType;
  if (c != C::swallowC && c != C::swallowZ && c != C::swallowF) return;
  curSwallowItemDic = std::make_shared<SwallowDic>();
  swallowedItemDic = std::make_shared<SwallowDic>();
  auto& ponds = Definition->swallowPondIdList;
  for (size_t i = 0; i < ponds.size(); ++i) {
    std::string name = MergeRewardItemPool::FindSwallowPrefabFromPool(ponds[i], this);
    if (name.empty()) continue;
    (*curSwallowItemDic)[name] = i < Definition->swallowCountList.size() ? Definition->swallowCountList[i] : 0;
    (*swallowedItemDic)[name] = 0;
  }
}

bool MergeItemData::CanSwallowMergeItem(const std::string& name) const {
  if (!curSwallowItemDic || !swallowedItemDic) return false;
  auto want = curSwallowItemDic->find(name);
  if (want == curSwallowItemDic->end()) return false;
  auto had = swallowedItemDic->find(name);
  // Strictly less, so an item is refused once its wanted count is reached: with 2 wanted, the
  // third is turned away.
  return had == swallowedItemDic->end() || had->second < want->second;
}

bool MergeItemData::SwallowMergeItem(const std::string& name) {
  if (!CanSwallowMergeItem(name)) return false;
  ++(*swallowedItemDic)[name];
  ++swallowCount;
  if (!IsFullSwallow()) return true;
  // The request is complete. swallowZ and swallowC draw a new one below and start to produce; the
  // other categories keep the filled dictionaries, so CanSwallowMergeItem refuses further items.
  canSwallow = false;
  if (!Definition) return true;
  switch (Definition->CategoryType) {
    case C::swallowZ:
      ResetSwallowItem();
      autoSpawnCount = 0;
      chargeRemainUseTimes_Auto = 0;
      totalChargedCount_Auto = 1;
      // One automatic charge is granted, and it becomes due after a full interval.
      ChargeFinishDate_Auto = Now().AddSeconds(IntervalAuto());
      break;
    case C::swallowC:
      ResetSwallowItem();
      chargeRemainUseTimes = 0;
      totalChargedCount = Definition->TotalChargeCount;
      break;
    default:
      break;
  }
  return true;
}

bool MergeItemData::IsFullSwallow() const {
  // No request at all counts as full, and so does an empty one.
  if (!curSwallowItemDic) return true;
  for (auto& [name, want] : *curSwallowItemDic) {
    if (!swallowedItemDic) return false;
    auto it = swallowedItemDic->find(name);
    if (it == swallowedItemDic->end() || it->second < want) return false;
  }
  return true;
}
