// The frame step (merge hint, counters), the order refresh, and the taps on the selected item.
#include <algorithm>
#include <cmath>

#include "board/model/BoardIntents.h"
#include "board/model/LootTable.h"
#include "board/model/MergeActionSystem.h"
#include "board/model/MergeItemData.h"
#include "board/model/MergeLevelManager.h"
#include "board/model/MergeMapData.h"
#include "board/view/BoardViewServices.h"
#include "board/view/MergeController.h"
#include "board/view/MergeItem.h"
#include "board/view/UIMergeBase.h"
#include "core/AudioManager.h"
#include "core/LogUtils.h"
#include "engine/Debug.h"
#include "engine/GameObject.h"
#include "engine/Time.h"
#include "game/Currencies.h"
#include "game/GameManager.h"
#include "sdk/AnalyticsUtils.h"
#include "ui/UISystem.h"

using engine::Vector3;
using C = MergeItemCategoryType;

namespace {
// Takes a pointer to member, so a caller names the clip and it is read only after the clip set is
// known to exist. With no clip set loaded the call is silent.
void Play(AudioClipSO::Entry AudioClipSO::*entry) {
  auto& so = AudioManager::audioClipSO();
  if (so) AudioManager::Instance()->PlayEffect((*so).*entry);
}
// Gives null for a null record and for a record whose ItemGO is unset or not a MergeItem, so one
// check by the caller covers every case.
MergeItem* ViewOf(const std::shared_ptr<MergeItemData>& r) {
  return r ? dynamic_cast<MergeItem*>(r->ItemGO.get()) : nullptr;
}
}  // namespace

BoardViewServices& BoardViewServices::Get() {
  static BoardViewServices s;
  return s;
}

// ---------------------------------------------------------------------------------------------
// Frame step

void MergeController::Update() {
  FrameStep(engine::Time::deltaTime);
}

// Drives two independent timers. The hint timer grows only while nothing is dragged and restarts
// from zero during a drag, so a scan comes at the earliest 3 seconds after the drop. The commit
// timer runs on regardless of drags.
void MergeController::FrameStep(float dt) {
  if (!hasItemDragging) {
    countDownTime += dt;
    if (countDownTime >= 3) {
      // Reset before the tutorial check, so a blocked scan waits another full 3 seconds instead of
      // being retried on each frame.
      countDownTime = 0;
      if (!BoardServices::IsTutorialRunning() && Map()) HintScan();
    }
  } else {
    countDownTime = 0;
  }
  commitCountDownTime -= dt;
  if (commitCountDownTime < 0) {
    // Adding the period instead of assigning it keeps the overshoot: at -0.02 the next wait is
    // 599.98 seconds.
    commitCountDownTime += 600;
    TryCommitMergeCount();
    TryCommitProduceCount();
  }
}

// Compares the mergeable items pairwise and bounces the best-ranked pair that shares a PrefabName.
// The list it fills outlives the scan, because TryKillMergeTween walks it later to stop the
// bounce.
void MergeController::HintScan() {
  MergeMapData* map = Map();
  hasFound = false;
  itemList.clear();
  if (!map) return;
  // Sized for a full board once, so later scans on an idle board allocate nothing.
  itemList.reserve(std::max(map->gridDataDict.size(), map->itemDataDict.size()));
  for (auto& [pos, r] : map->itemDataDict)
    if (r) itemList.push_back(r);
  int32_t best = 0;
  MergeItem* ba = nullptr;
  MergeItem* bb = nullptr;
  std::shared_ptr<MergeItemData> first;
  // Order marks are read once per view per scan, not once per pair.
  std::vector<int8_t>& task = hintTaskMarks_;
  // -1 stands for not asked yet. isTask replaces it with 0 or 1 on first use, which spares
  // repeated walks over the view's children.
  task.assign(itemList.size(), -1);
  auto isTask = [&](size_t i, MergeItem* v) {
    if (task[i] < 0) task[i] = v->IsTaskItem() ? 1 : 0;
    return task[i] == 1;
  };
  // 4 is the highest rank, so both loops stop as soon as it is reached.
  for (size_t i = 0; i < itemList.size() && best < 4; ++i) {
    const auto& a = itemList[i];
    if (!a->Definition || !a->CanMerge() || a->PrefabName.empty()) continue;
    MergeItem* va = ViewOf(a);
    if (!va) continue;
    // Starting after i tests each pair once and never pairs an item with itself.
    for (size_t j = i + 1; j < itemList.size(); ++j) {
      const auto& b = itemList[j];
      if (!b->Definition || !b->CanMerge() || a->PrefabName != b->PrefabName) continue;
      MergeItem* vb = ViewOf(b);
      if (!vb) continue;
      // Two locked items are no candidate; at least one of the pair has to be unlocked.
      if (a->IsLocked && b->IsLocked) continue;
      bool oneLocked = a->IsLocked != b->IsLocked;
      bool marked = isTask(i, va) || isTask(j, vb);
      // One locked and no order mark gives 4, both unlocked and unmarked 3, one locked with a mark
      // 2, both unlocked with a mark 1. A mark on either item counts for the pair.
      int32_t rank = oneLocked ? (marked ? 2 : 4) : (marked ? 1 : 3);
      // The strict comparison keeps the first pair found among equals, so ties follow the map's
      // iteration order.
      if (rank > best) {
        best = rank;
        ba = va;
        bb = vb;
        first = a;
      }
      if (best == 4) break;
    }
  }
  // Rank 1 is left out on purpose of the threshold: two unlocked items of which one carries an
  // order mark are never suggested, and hasFound stays false.
  if (best >= 2 && ba && bb) {
    ba->PlayTween_CanMerge();
    bb->PlayTween_CanMerge();
    Play(&AudioClipSO::merge_tips);
    hintItemData = first;
    hasFound = true;
  }
}

// Matches by PrefabName, not by record, so it stops the bounce on all items of that name from the
// last scan, not just on the two that were hinted. An item of another name leaves the hint
// running.
void MergeController::TryKillMergeTween(const MergeItemData& d) {
  if (!hintItemData || hintItemData->PrefabName != d.PrefabName) return;
  for (auto& r : itemList)
    if (r && r->PrefabName == d.PrefabName)
      if (MergeItem* v = ViewOf(r)) v->KillPlayTween_CanMerge();
}

// lastMergeNum is the total already reported, so only the growth is sent: 12 merges with 9
// reported records 3.
void MergeController::TryCommitMergeCount() {
  if (mergeNum != lastMergeNum) {
    AnalyticsUtil::recordCoreAction("merge", mergeNum - lastMergeNum);
    lastMergeNum = mergeNum;
  }
}

void MergeController::TryCommitProduceCount() {
  if (produceNum != lastProduceNum) {
    AnalyticsUtil::recordCoreAction("click", produceNum - lastProduceNum);
    lastProduceNum = produceNum;
  }
}

// Besides recording the growth it commits the action at once. Moving the reported totals up makes
// a second call send nothing.
void MergeController::CommitByQuitGame() {
  if (lastMergeNum < mergeNum) {
    AnalyticsUtil::recordCoreAction("merge", mergeNum - lastMergeNum);
    AnalyticsUtil::commitCoreAction("merge");
    lastMergeNum = mergeNum;
  }
  if (lastProduceNum < produceNum) {
    AnalyticsUtil::recordCoreAction("click", produceNum - lastProduceNum);
    AnalyticsUtil::commitCoreAction("click");
    lastProduceNum = produceNum;
  }
}

void MergeController::RefreshMergeItemByCompleteTask() {
  if (MergeMapData* map = Map())
    for (auto& [pos, r] : map->itemDataDict)
      if (MergeItem* v = ViewOf(r)) v->RefreshTaskCheckIcon();
  if (uiMergeBase) uiMergeBase->RefreshBottomStore(-1, true);
}

// Does nothing while the controller's object is inactive. Exceptions from the hook or the UI
// system end here and don't reach the caller.
void MergeController::HideMergeUI() {
  if (!gameObject()->activeInHierarchy()) return;
  try {
    BoardViewServices::Get().refreshDailyTaskRedPoint();
    if (uiMergeBase) UISystem::Instance()->HideUI(uiMergeBase.get());
  } catch (...) {
  }
}

// ---------------------------------------------------------------------------------------------
// Taps on the selected item

void MergeController::RemoveCell(const std::shared_ptr<MergeItemData>& d) {
  if (MergeMapData* map = Map()) {
    auto it = map->itemDataDict.find(d->GridPos);
    // The cell is cleared only if it still holds this very record. An item that has since taken
    // the position is left alone, and a repeated call has no effect.
    if (it != map->itemDataDict.end() && it->second == d) map->ChangeItemData(d->GridPos, nullptr);
  }
}

// Expects the cell to have been cleared by RemoveCell, because the leftover item is created at the
// same position.
void MergeController::EndUsedItem(const std::shared_ptr<MergeItemData>& d) {
  if (d->Definition && d->Definition->IsSpawnPrefabWithDie())
    CreateItem_InGridDirectly(d->Definition->DieCreatePrefab, d->GridPos, true, 0);
  HideWithTween_BoxSelected();
  SetCurrentSelectData(nullptr);
}

void MergeController::OnClickSelectItem(const std::shared_ptr<MergeItemData>& d) {
  MergeItem* V = ViewOf(d);
  const TapDecision tap = DecideTap(d.get(), V != nullptr);
  // ApplyTap uses the record and the view without null checks, so DecideTap has to answer Ignore
  // when one of them is missing.
  if (tap.kind == TapKind::Ignore) return;
  ApplyTap(V, d, tap);
  // A tap on a held item changes nothing to save.
  if (d->IsFree()) SaveBoard();
}

// Works in two stages. The first switch carries out the tap; collecting and the boosters return
// from there. Produce and Eliminate go on to the used-up check, which may take the item off the
// board.
void MergeController::ApplyTap(MergeItem* V, const std::shared_ptr<MergeItemData>& d, const TapDecision& tap) {
  MergeMapData* map = Map();
  switch (tap.kind) {
    case TapKind::Produce: {
      // Indexed by the numeric value of tap.step, so the order here must match that enum. A
      // swapped entry would use up the wrong kind of charge.
      static constexpr void (MergeItemData::*steps[])() = {
          &MergeItemData::SpawnOneItem_ByInfiniteContainer, &MergeItemData::SpawnOneItem_ByFiniteContainer,
          &MergeItemData::SpawnOneItem_ByBoxed, &MergeItemData::SpawnOneItem_ByModelSwitch,
          &MergeItemData::SpawnOneItem_BySwallowC};
      void (MergeItemData::*step)() = steps[static_cast<size_t>(tap.step)];
      Play(&AudioClipSO::Produce);
      // The callback holds its own reference to the record and runs only once an item has really
      // been created, so a failed attempt costs no charge.
      SpawnRandomItem_ByContainer(
          V, [d, step] { ((*d).*step)(); }, tap.lockedOutput);
      break;
    }
    case TapKind::Collect:
      Play(&AudioClipSO::Use_Coins);
      // The cell is emptied before the reward is given. If giving it throws, the error is logged
      // and the item is still gone, so it can't be collected twice.
      RemoveCell(d);
      try {
        // The pickup is credited to the board it was collected on.
        GameManager::Instance()->GiveRewardItem(
            d->Definition->Strength, "CollectOnMap", V->transform()->position(), true,
            static_cast<int32_t>(MergeLevelManager::Instance().CurrentLevelType), 0);
      } catch (const std::exception& e) {
        Torvel::LogUtils::LogErrorToSDK(std::string("[MergeController][OnClickSelectItem] give reward error:") +
                                        e.what());
      }
      // Has to follow the reward, which starts from the view's position.
      Unspawn(V);
      HideWithTween_BoxSelected();
      SetCurrentSelectData(nullptr);
      return;
    case TapKind::StartBooster:
      Play(&AudioClipSO::Tap_Eliminate);
      d->StartUpBooster();
      return;
    case TapKind::UseTimeBooster:
      Play(&AudioClipSO::Tap_Eliminate);
      UseTimeBooster();
      return;
    case TapKind::Eliminate:
      Play(&AudioClipSO::Tap_Eliminate);
      break;
    case TapKind::Ignore:
      return;
  }
  bool usedUp = false;
  switch (tap.usedUp) {
    case UsedUpRule::None:
      break;
    case UsedUpRule::Finite:
      usedUp = d->IsSpawnFinish_ByFiniteContainer();
      break;
    case UsedUpRule::Boxed:
      usedUp = d->IsSpawnFinish_ByBoxed();
      break;
    case UsedUpRule::ModelSwitch:
      usedUp = d->IsSpawnFinish_ByModelSwitch();
      break;
    case UsedUpRule::SwallowF:
      usedUp = d->IsSpawnFinish_BySwallowF();
      break;
  }
  // An item with charges left stays selected, and its info bar is redrawn only after a production
  // that asks for it.
  if (!usedUp) {
    if (tap.kind == TapKind::Produce && tap.refreshBar) RefreshSelectItemInfo();
    return;
  }
  RemoveCell(d);
  // A fed producer leaves without the board's item event.
  if (map && tap.usedUp != UsedUpRule::SwallowF) map->AddOrRemoveItemData();
  const C category = d->Category();
  // A spent finite producer plays its death effect instead of being unspawned here. The wake
  // category and the other rules return the view directly.
  if (tap.usedUp == UsedUpRule::Finite && category != C::wake) {
    V->ShowItemDeadEffect();
    Play(&AudioClipSO::Break_Initial);
  } else {
    Unspawn(V);
  }
  EndUsedItem(d);
}

// Returns false only when the drawn reward is unusable. True also covers the quiet exits, such as
// no energy or no free cell, so it doesn't prove that an item was made.
bool MergeController::SpawnRandomItem_ByContainer(MergeItem* V, const std::function<void()>& consume, bool locked) {
  std::shared_ptr<MergeItemData> s = currentSelectItemData;
  if (!s || !s->Definition || !V) return true;
  if (!s->IsFree()) return true;
  const auto& def = *s->Definition;
  // Energy is only checked here. It is paid after creation, so a full board costs the player
  // nothing.
  if (def.NeedEnergy && !CanAffordEnergy(true, 1)) return true;
  MergeRewardItem out;
  if (def.CategoryType == C::taskBox) {
    if (s->firstOpenTaskBoxPond.empty()) {
      engine::Debug::LogError("TaskBox_Pond_Err!");
      s->CheckFirstOpenTaskBoxPond();
    } else {
      const std::string& pond = s->firstOpenTaskBoxPond;
      // A name that starts with "Loot_" is looked up in the loot table; any other name must be an
      // item definition.
      bool known = pond.rfind("Loot_", 0) == 0 ? LootTable::LootTableDic().ContainsKey(pond)
                                               : MergeItemDefinition::Find(pond) != nullptr;
      if (!known) {
        engine::Debug::LogError("firstOpenTaskBoxPond数据出错" + pond);
        s->CheckFirstOpenTaskBoxPond();
      }
      // Reads the field again, so a pond replaced by the check above is the one drawn from.
      out = MergeRewardItemPool::FindItemFromPool(s->firstOpenTaskBoxPond, s.get());
    }
  } else if (def.CategoryType == C::modelSwitch) {
    out = MergeRewardItemPool::FindItemFromPool(s->modelSwitchChanged ? def.ModelSwitchPondID2 : def.ModelSwitchPondID1,
                                                s.get());
  } else {
    out = MergeRewardItemPool::FindItemFromPool(def.PondId, s.get());
  }
  if (!out.IsValidReward() || !out.IsRewardPrefab()) {
    engine::Debug::LogError("数据出错" + out.name);
    return false;
  }
  Vector2Int cell;
  // The search starts from the producer's own cell. Without a free one the drawn reward is
  // dropped, before any charge, energy or count has changed.
  if (!V->ItemData || !TryGetNearEmptyGrid(V->ItemData->GridPos, cell, true)) return true;
  CreateItem_FlyToGrid(out.name, V->transform()->position(), cell, 0, locked, false, false);
  if (consume) consume();
  if (def.NeedEnergy) SpendEnergy(1);
  ++produceNum;
  return true;
}

bool MergeController::CanAffordEnergy(bool showPopup, int32_t count) {
  bool ok = Currencies::CanAffordOrTip(CurrencyID::Energy, count);
  if (!ok && showPopup) BoardViewServices::Get().showEnergyPopup();
  return ok;
}

// The payment reason is "Lv" plus the level index on the main line, such as "Lv12", and the level
// type's name on other boards. With level type none, nothing is paid.
void MergeController::SpendEnergy(int32_t count) {
  auto& reg = MergeLevelManager::Instance();
  if (reg.CurrentLevelType == MergeLevelType::none) return;
  std::string reason = reg.CurrentLevelType == MergeLevelType::mainLine
                           ? "Lv" + std::to_string(BoardServices::CurLevelIndex())
                           : std::string(MergeLevelTypeName(reg.CurrentLevelType));
  Currencies::Pay(CurrencyID::Energy, count, reason);
}

void MergeController::UseTimeBooster() {
  // A local reference keeps the record alive after the selection is cleared below.
  std::shared_ptr<MergeItemData> d = currentSelectItemData;
  if (!d) return;
  ShowTimeBoosterEffect(d->GridPos);
  // Taken out first, so the booster is no longer among the map's items when the cooldowns are
  // cleared.
  RemoveCell(d);
  MergeMapData* map = Map();
  if (map) {
    map->AddOrRemoveItemData();
    map->ClearMapItemCD(d->Definition ? d->Definition->SpeedUpSenconds : 0);
  }
  if (MergeItem* v = ViewOf(d)) Unspawn(v);
  HideWithTween_BoxSelected();
  SetCurrentSelectData(nullptr);
  SaveBoard();
}

void MergeController::ShowTimeBoosterEffect(Vector2Int c) {
  MergeMapData* map = Map();
  if (!map) return;
  for (auto& [pos, r] : map->itemDataDict) {
    if (pos == c) continue;
    if (MergeItem* v = ViewOf(r)) {
      float dx = static_cast<float>(pos.x - c.x), dy = static_cast<float>(pos.y - c.y);
      // The delay grows with distance, so the bounce spreads outward: a direct neighbour starts at
      // 0 s, a diagonal one at about 0.04 s, one three cells away at 0.2 s. The centre is skipped
      // above; its delay would be negative.
      v->PlayTween_BoxExpand((std::sqrt(dx * dx + dy * dy) - 1) * 0.1f);
    }
  }
}
