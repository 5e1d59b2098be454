// Drops on the board and from the bottom store, the merge itself and the merge-above effect.
#include <string>

#include "board/model/BoardIntents.h"
#include "board/model/DropOutcome.h"
#include "board/model/MergeActionSystem.h"
#include "board/model/MergeItemChain.h"
#include "board/model/MergeItemData.h"
#include "board/model/MergeLevelManager.h"
#include "board/model/MergeMapData.h"
#include "board/view/BoardViewServices.h"
#include "board/view/MergeController.h"
#include "board/view/MergeItem.h"
#include "board/view/StoreItem.h"
#include "board/view/UIEffectPicture.h"
#include "board/view/UIMergeBase.h"
#include "core/AssetSystem.h"
#include "core/AudioManager.h"
#include "core/LogUtils.h"
#include "engine/Debug.h"
#include "engine/GameObject.h"
#include "engine/Random.h"
#include "engine/anim/Particles.h"

using engine::GameObject;
using engine::Vector3;
using C = MergeItemCategoryType;

namespace {
// Takes a pointer to the member instead of the clip itself, so the clip is read after the clip set
// is known to exist.
void PlaySound(AudioClipSO::Entry AudioClipSO::*entry) {
  auto& so = AudioManager::audioClipSO();
  if (so) AudioManager::Instance()->PlayEffect((*so).*entry);
}

// Null covers three cases: no record, a record without a view, and a view that isn't a MergeItem.
MergeItem* ViewOf(const std::shared_ptr<MergeItemData>& r) {
  return r ? dynamic_cast<MergeItem*>(r->ItemGO.get()) : nullptr;
}

// A locked target plays its opening and leaves when it ends; a free one leaves at once.
void PoolTarget(MergeItem* view, bool wasLocked) {
  // ApplyStoreDrop passes on the result of ViewOf unchecked, so null has to be accepted here.
  if (!view) return;
  if (wasLocked)
    view->ShowLockedOpenEffect(true);
  else
    MergeController::Unspawn(view);
}
}  // namespace

// The destination comes from the record's GridPos, not from where the drag began. A caller that
// has taken the record off its cell must put it back first, as the failed merge in ApplyDrop does.
void MergeController::FlyBack(MergeItem* view) {
  if (!view || !view->ItemData) return;
  GameObject* floor = FloorOf(view->ItemData->GridPos);
  if (!floor) return;
  engine::Ref<MergeController> self(this);
  engine::Ref<GameObject> fl(floor);
  view->PlayTween_Flying(
      floor->transform()->position(),
      [self, fl] {
        if (!self || !fl) return;
        self->ShowWithTween_BoxSelected(fl->transform()->position(), {}, false, 0);
        self->RefreshMergeItemByChangeItem();
      },
      1);
}

// Deciding and applying are separate steps: DecideDrop picks the outcome, ApplyDrop carries it
// out, and its result says whether to save the board. Ignore ends here without even a flight back.
void MergeController::TryMergeItem(MergeItem* dragged, Vector2Int endCell) {
  MergeMapData* map = Map();
  if (!dragged || !dragged->ItemData || !map) return;
  const DropOutcome drop = DecideDrop(*map, *dragged->ItemData, endCell, BoardBounds{gridXCount, gridYCount});
  if (drop.kind == DropKind::Ignore) return;
  if (ApplyDrop(dragged, drop)) SaveBoard();
}

// Returns true when the board should be saved. The view, its record and the map are used without
// tests, so the caller must have checked them as TryMergeItem does.
bool MergeController::ApplyDrop(MergeItem* draggedView, const DropOutcome& drop) {
  MergeMapData* map = Map();
  // An owning copy, because the record is still needed after the map has let go of it and the view
  // has been unspawned.
  std::shared_ptr<MergeItemData> dragged = draggedView->ItemData;
  const Vector2Int fromCell = drop.from, toCell = drop.to;
  // A FlyBack aimed at an item goes on instead, through the target checks below, and reaches the
  // default case of the switch.
  if (drop.kind == DropKind::FlyBack && !drop.onItem) {
    FlyBack(draggedView);
    return false;
  }
  GameObject* floor = FloorOf(toCell);
  if (!floor) {
    FlyBack(draggedView);
    return false;
  }
  auto it = map->itemDataDict.find(toCell);
  std::shared_ptr<MergeItemData> target = it == map->itemDataDict.end() ? nullptr : it->second;
  if (drop.kind == DropKind::Move) {
    // The record leaves its old cell in the same step it takes the new one.
    map->ChangeItemData(fromCell, nullptr);
    map->ChangeItemData(toCell, dragged);
    engine::Ref<MergeController> self(this);
    engine::Ref<GameObject> fl(floor);
    draggedView->PlayTween_Flying(
        fl->transform()->position(),
        [self, fl] {
          if (self && fl) self->ShowWithTween_BoxSelected(fl->transform()->position(), {}, false, 0);
        },
        1);
    return true;
  }
  if (drop.kind == DropKind::RemoveStale) {
    // A record whose item the catalogue no longer knows: it can't be shown or used.
    engine::Debug::LogError("[MergeController][TryMergeItem] stale record removed at " + toCell.ToString() + ": " +
                            (target ? target->PrefabName : std::string()));
    // The dragged item goes home, yet the result is true because the map has lost a record and
    // must be saved.
    map->ChangeItemData(toCell, nullptr);
    FlyBack(draggedView);
    return true;
  }
  MergeItem* targetView = ViewOf(target);
  if (!targetView) {
    // A record without a view (an item this board does not show) is kept, never dropped silently.
    engine::Debug::LogWarning("[MergeController][TryMergeItem] target has no view at " + toCell.ToString() + ": " +
                              (target ? target->PrefabName : std::string()));
    FlyBack(draggedView);
    return false;
  }
  // A target that can't be interacted with at the moment blocks every outcome in the switch, swaps
  // and pushes included.
  if (!targetView->ItemData || !targetView->interactable()) {
    FlyBack(draggedView);
    return false;
  }

  switch (drop.kind) {
    case DropKind::Merge: {
      // Noted before the merge because PoolTarget needs the state the target had when the item was
      // dropped on it.
      const bool wasLocked = target->IsLocked;
      // The dragged item gives up its cell before the merge, so that cell no longer counts as
      // occupied when the merge looks for places for extra items.
      map->ChangeItemData(fromCell, nullptr);
      if (!MergeTwoItem(dragged, toCell, targetView->transform()->position())) {
        // A false result can also come after the new record was written, when its view could not
        // be spawned. So the cell decides: if the old target still stands there, the drop is
        // undone; if not, it is finished as a merge.
        auto now = map->itemDataDict.find(toCell);
        if (now != map->itemDataDict.end() && now->second == target) {
          // Nothing was made: both items stay as they were.
          map->ChangeItemData(fromCell, dragged);
          FlyBack(draggedView);
          return true;
        }
      }
      ++mergeNum;
      Unspawn(draggedView);
      PoolTarget(targetView, wasLocked);
      MergeActionSystem::OnMergeActionEvent(MergeActionType::Merge, {std::any(dragged->PrefabName)});
      return true;
    }
    case DropKind::Swallow: {
      // A refusal breaks out before the map has changed, so the dragged item simply flies back.
      if (!target->SwallowMergeItem(dragged->PrefabName)) break;
      draggedView->PlayTween_BeSwallow();
      engine::Ref<MergeItem> tr(targetView);
      // The target's devouring animation waits 0.65 seconds after the dragged item starts its own.
      // The target may be gone by then, hence the checked reference.
      targetView->Invoke(
          [tr] {
            if (tr) tr->PlayTween_Devour();
          },
          0.65f);
      SetCurrentSelectData(nullptr);
      map->ChangeItemData(fromCell, nullptr);
      map->AddOrRemoveItemData();
      MergeActionSystem::OnMergeActionEvent(MergeActionType::MapDataChange);
      return true;
    }
    // The target stays on its cell and is opened, while the dragged item is used up.
    case DropKind::Clean:
      target->SetData_OpenPack();
      if (uiMergeBase) uiMergeBase->ShowNewDiscoveryView(target->PrefabName);
      SetCurrentSelectData(nullptr);
      OpenNearBox(toCell);
      map->ChangeItemData(fromCell, nullptr);
      map->AddOrRemoveItemData();
      Unspawn(draggedView);
      return true;
    // The made item takes the target's cell and both originals go. It must be created before the
    // dragged record is removed, so that a failure can still end in a flight back.
    case DropKind::Universal: {
      const bool wasLocked = target->IsLocked;
      if (!CreateItem_InGridDirectly(drop.made, toCell, true, 0)) break;
      OpenNearBox(toCell);
      map->ChangeItemData(fromCell, nullptr);
      Unspawn(draggedView);
      PoolTarget(targetView, wasLocked);
      return true;
    }
    case DropKind::Split: {
      // Read while the target's view is still in place; the second copy starts its flight from
      // here.
      Vector3 from = targetView->transform()->position();
      if (!CreateItem_InGridDirectly(drop.made, toCell, true, 0)) break;
      map->ChangeItemData(fromCell, nullptr);
      Unspawn(draggedView);
      // A split gives two of the made item: one on the target's cell and one on the spare cell.
      // With no spare cell the player gets the tip and just the first.
      if (drop.spare)
        CreateItem_FlyToGrid(drop.made, from, *drop.spare, 0, false, false, false);
      else
        ShowNoRoomTip(toCell);
      Unspawn(targetView);
      return true;
    }
    case DropKind::Push:
    case DropKind::Swap:
      // Clearing the old cell has to come first. In a swap the target moves into that cell, and
      // clearing it afterwards would wipe the target out.
      map->ChangeItemData(fromCell, nullptr);
      map->ChangeItemData(toCell, dragged);
      // With a drag from (1,1) onto (2,1), Swap sends the target to (1,1). Push with a spare of
      // (3,1) sends it there and leaves (1,1) empty. Push therefore requires spare to be set.
      map->ChangeItemData(drop.kind == DropKind::Push ? *drop.spare : fromCell, target);
      draggedView->ReturnToSelfGridPos(true);
      targetView->ReturnToSelfGridPos(false);
      return true;
    default:
      break;
  }
  // The cases that break out of the switch have left the dragged record on its own cell, so there
  // is a place to fly back to.
  FlyBack(draggedView);
  return false;
}

// Adds up what two containers can still spawn, so that a merge doesn't lose it; any other pair
// gives 0. With 5 spawns per charge, 3 uses left and 1 charge make 8, no uses and 2 charges make
// 10, and the result is 18.
int32_t MergeController::ReturnMergeItemLeftSpawnCount(const MergeItemData& a, const MergeItemData& b) const {
  if (a.Category() != C::container || b.Category() != C::container) return 0;
  auto left = [](const MergeItemData& r) {
    int32_t per = r.Definition ? r.Definition->CanSpawnCountByOneCharge : 0;
    return r.chargeRemainUseTimes + r.totalChargedCount * per;
  };
  return left(a) + left(b);
}

// Creates the product on E, then the extras that come with it. Removing the dragged record and
// retiring the two old views is left to the caller. P is where extra items and the bubble appear.
bool MergeController::MergeTwoItem(const std::shared_ptr<MergeItemData>& d, Vector2Int E, Vector3 P) {
  MergeMapData* map = Map();
  if (!d || !d->Definition || !map) return false;
  const auto& def = *d->Definition;
  AudioManager::Instance()->PlayMergeSound(def.Level);
  int32_t carried = 0;
  auto e = map->itemDataDict.find(E);
  // This must happen before the product is created, because that replaces the record on E whose
  // leftover uses are counted here.
  if (e != map->itemDataDict.end() && e->second) carried = ReturnMergeItemLeftSpawnCount(*d, *e->second);
  if (!CreateItem_InGridDirectly(def.MergeOutputPrefab, E, true, carried)) return false;
  OpenNearBox(E);
  for (const auto& extra : def.fixedSpawnList) {
    for (int32_t i = 0; i < extra.num; ++i) {
      Vector2Int free;
      // The search runs again for each extra, and CreateItem_FlyToGrid records the item at once,
      // so the next search works on the updated map. An extra that finds no room is skipped with a
      // tip.
      if (TryGetNearEmptyGrid(E, free, true)) CreateItem_FlyToGrid(extra.name, P, free, 0, false, false, false);
    }
  }
  if (!BoardServices::IsTutorialRunning() && def.BubbleEqul > 0 && !def.MergeOutputPrefab.empty()) {
    int32_t roll = engine::Random::Range(0, 101);
    // The limit itself counts as a hit: with BubbleEqul at 10, a roll of 10 makes a bubble and 11
    // doesn't.
    if (roll <= def.BubbleEqul) CreateBubbleItem(def.MergeOutputPrefab, def.DieTime, P);
  }
  auto& hooks = BoardViewServices::Get();
  if (auto out = MergeItemDefinition::Find(def.MergeOutputPrefab);
      out && out->CategoryType == C::container && out->ChainObj && out->ChainObj->ChainSize - out->ChainPosition <= 1) {
    hooks.tryPlayInterstitial("mergeHeightLv");
  }
  TryKillMergeTween(*d);
  hooks.tryPlayInterstitial("waitTimeMerge");
  return true;
}

// Opens boxes on the four side neighbours, not the diagonal ones. The break sound plays once,
// however many open.
void MergeController::OpenNearBox(Vector2Int c) {
  MergeMapData* map = Map();
  if (!map) return;
  bool sounded = false;
  for (Vector2Int n :
       {Vector2Int{c.x + 1, c.y}, Vector2Int{c.x - 1, c.y}, Vector2Int{c.x, c.y + 1}, Vector2Int{c.x, c.y - 1}}) {
    auto it = map->itemDataDict.find(n);
    if (it == map->itemDataDict.end() || !it->second || !it->second->ItemGO || !it->second->IsInBox) continue;
    std::shared_ptr<MergeItemData> r = it->second;
    r->SetData_OpenBox();
    if (!sounded) {
      PlaySound(&AudioClipSO::Break_Box);
      sounded = true;
    }
    // Tested after opening, since an item can come out of its box still locked; such an item isn't
    // reported as a discovery.
    if (!r->IsLocked) BoardServices::TryNewDiscoveryItem(r->PrefabName);
  }
}

void MergeController::TryMergeItemFromStore(StoreItem* S, Vector2Int E) {
  MergeMapData* map = Map();
  if (!S || !map) return;
  // ApplyStoreDrop uses the floor without testing it and relies on this check.
  if (!S->mergeItemData || !FloorOf(E)) return S->ReturnStartPos();
  const StoreDropDecision drop = DecideStoreDrop(*map, *S->mergeItemData, E);
  if (ApplyStoreDrop(S, drop)) SaveBoard();
}

bool MergeController::ApplyStoreDrop(StoreItem* S, const StoreDropDecision& drop) {
  MergeMapData* map = Map();
  std::shared_ptr<MergeItemData> s = S->mergeItemData;
  const Vector2Int E = drop.to;
  GameObject* floor = FloorOf(E);
  auto it = map->itemDataDict.find(E);
  std::shared_ptr<MergeItemData> t = it == map->itemDataDict.end() ? nullptr : it->second;
  switch (drop.kind) {
    case StoreDropKind::Place:
      // The record is placed on the board first and then taken out of the store; both steps handle
      // the same record, not a copy.
      CreateItem_ByClickStoreItem(s, floor->transform()->position(), E, false);
      RemoveItemFromStore(s);
      return true;
    case StoreDropKind::Merge: {
      MergeItem* T = ViewOf(t);
      if (!MergeTwoItem(s, E, floor->transform()->position())) {
        auto now = map->itemDataDict.find(E);
        // The store hasn't been touched yet, so an item whose merge made nothing can go back to
        // its slot, and there is nothing to save.
        if (now != map->itemDataDict.end() && now->second == t) {
          S->ReturnStartPos();
          return false;
        }
      }
      RemoveItemFromStore(s);
      PoolTarget(T, drop.targetLocked);
      MergeActionSystem::OnMergeActionEvent(MergeActionType::Merge, {std::any(t->PrefabName)});
      RefreshMergeAboveEffectClear();
      return true;
    }
    case StoreDropKind::Swap: {
      MergeItem* T = ViewOf(t);
      CreateItem_ByClickStoreItem(s, floor->transform()->position(), E, false);
      if (T) Unspawn(T);
      int32_t index = -1;
      // This overload reports the slot that became free, and the board item goes into that same
      // slot: if s was at index 2, t is added at 2. It doesn't redraw the store, so one refresh
      // follows after both changes.
      RemoveItemFromStore(s, index);
      map->AddToStorePackList(t, index);
      RefreshBottomStore();
      return true;
    }
    case StoreDropKind::ReturnToSlot:
      break;
  }
  S->ReturnStartPos();
  return false;
}

void MergeController::RemoveItemFromStore(const std::shared_ptr<MergeItemData>& record) {
  if (MergeMapData* map = Map()) map->RemoveStorePackList(record);
  if (uiMergeBase) uiMergeBase->RefreshBottomStore(-1, true);
}

void MergeController::RemoveItemFromStore(const std::shared_ptr<MergeItemData>& record, int32_t& index) {
  // Stays at -1 when there is no map to remove from.
  index = -1;
  if (MergeMapData* map = Map()) index = map->RemoveStorePackListWithCount(record);
}

// ---------------------------------------------------------------------------------------------
// Merge-above effect

void MergeController::RefreshMergeAboveEffect(bool show, Vector3 pos) {
  // The effect is created on first use, kept inactive and then reused. If creation fails the
  // reference stays empty, so the next call tries again.
  if (!effect_MergeAboveObj) {
    GameObject* go = mergeEffectTran
                         ? AssetSystem::Instance()->Instantiate("Effect_MergeAboveOther", mergeEffectTran.get())
                         : nullptr;
    if (!go) return;
    go->SetActive(false);
    effect_MergeAboveObj = engine::Ref<GameObject>(go);
    effect_MergeAbove =
        engine::Ref<engine::anim::ParticleSystem>(go->GetComponentInChildren<engine::anim::ParticleSystem>(true));
  }
  GameObject* fx = effect_MergeAboveObj.get();
  // Moved on every call, even while already showing, so the effect can pass from one target to the
  // next without restarting.
  fx->transform()->set_position(pos);
  // The flag makes repeated calls harmless: playing and stopping happen just when the state
  // changes.
  if (show && !isShowAboveEffect) {
    fx->SetActive(true);
    UIEffectPicture::PlayAll(fx);
    isShowAboveEffect = true;
  } else if (!show && isShowAboveEffect) {
    if (effect_MergeAbove) {
      effect_MergeAbove->Stop(true, true);
      effect_MergeAbove->Clear();
    }
    fx->SetActive(false);
    isShowAboveEffect = false;
  }
}

void MergeController::RefreshMergeAboveEffectClear() {
  RefreshMergeAboveEffect(false, Vector3::zero());
}

void MergeController::MoveAboveMergeItem(MergeItem* D) {
  MergeMapData* map = Map();
  if (!D || !D->ItemData || !D->ItemData->CanMerge() || !map) return;
  Vector2Int cell;
  ConvertLocalPositionToGrid(D->transform()->position(), cell);
  auto it = map->itemDataDict.find(cell);
  if (it != map->itemDataDict.end() && it->second && it->second->ItemGO) {
    const auto& r = it->second;
    // The first test rules out the dragged item's own cell, where its record would otherwise match
    // itself.
    bool show = r != D->ItemData && r->CanMerge() && r->PrefabName == D->ItemData->PrefabName;
    RefreshMergeAboveEffect(show, r->ItemGO->transform()->position());
    return;
  }
  RefreshMergeAboveEffectClear();
}

void MergeController::MoveAboveMergeItem(StoreItem* S, Vector2Int E) {
  MergeMapData* map = Map();
  if (!S || !map || !map->gridDataDict.count(E) || !FloorOf(E)) return;
  auto it = map->itemDataDict.find(E);
  if (it == map->itemDataDict.end() || !it->second || it->second->IsInBox || !it->second->ItemGO) {
    RefreshMergeAboveEffectClear();
    return;
  }
  const auto& r = it->second;
  // No test for the same record is made here, as the dragged item comes from the store and not
  // from a cell.
  bool show = S->mergeItemData && r->PrefabName == S->mergeItemData->PrefabName && r->CanMerge();
  RefreshMergeAboveEffect(show, r->ItemGO->transform()->position());
}
