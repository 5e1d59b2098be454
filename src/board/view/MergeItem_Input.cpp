// Taps and drags on an item view.
#include "board/model/BoardIntents.h"
#include "board/model/MergeItemData.h"
#include "board/model/MergeLevelManager.h"
#include "board/model/MergeMapData.h"
#include "board/model/StoreManager.h"
#include "board/view/BoardViewServices.h"
#include "board/view/MergeController.h"
#include "board/view/MergeItem.h"
#include "board/view/UIMergeBase.h"
#include "core/AudioManager.h"
#include "core/LogUtils.h"
#include "engine/GameObject.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransformUtility.h"
#include "ui/TextTipSystem.h"

using engine::GameObject;
using engine::Transform;
using engine::Vector3;

namespace {
// Taps and drags go on only while the map still has an entry at this item's cell, because a view
// can outlast its entry, as it does during ShowItemDeadEffect. Without a map the answer is false.
// Only the cell is checked, not whether the entry is this very item.
bool CellHasItem(const MergeItemData& d) {
  MergeMapData* map = MergeController::Map();
  return map && map->itemDataDict.count(d.GridPos) != 0;
}
}  // namespace

// The point is found on the plane of the current parent's rectangle, so the view has to be under
// the right parent first; OnEndDrag moves it to the map root before asking. With no parent or no
// rectangle it returns false and leaves out untouched.
bool MergeItem::PointerWorld(const engine::PointerEventData& e, Vector3& out) const {
  Transform* parent = transform()->parent();
  auto* rect = parent ? parent->gameObject()->rectTransform() : nullptr;
  if (!rect) return false;
  return engine::RectTransformUtility::ScreenPointToWorldPointInRectangle(rect, e.position, e.pressEventCamera(), out);
}

// Tests a box around the store's position, 3 units wide and 0.8 units high. With a unit of 100 and
// the store at (0, 0), a point at (140, 30) is over it and one at (0, 50) is not.
bool MergeItem::IsOverStore(Vector3 p) const {
  MergeController* c = mergeController.get();
  if (!c || !c->storeTrans) return false;
  Vector3 s = c->storeTrans->position();
  float unit = c->WorldUnit();
  return std::abs(p.x - s.x) <= 1.5f * unit && std::abs(p.y - s.y) <= 0.4f * unit;
}

// The first tap selects an item, and a tap on the item already selected goes to OnClickSelectItem
// instead. While a tutorial runs, only the item at ClickPos answers.
void MergeItem::OnPointerClick(engine::PointerEventData& e) {
  MergeController* c = mergeController.get();
  if (BoardServices::IsTutorialRunning() && ItemData && !(ItemData->GridPos == BoardViewServices::ClickPos())) return;
  if (e.dragging || !ItemData || ItemData->IsInBox || !ItemData->Definition || !uiMergeBase || !c) return;
  if (!CellHasItem(*ItemData)) {
    Torvel::LogUtils::LogErrorToSDK("[MergeItem][OnPointerClick] prefab data is null!!! prefabName：" +
                                    ItemData->PrefabName);
    return;
  }
  PlayTween_Selected();
  c->countDownTime = 0;
  // An item that can't be selected still bounces, but the tap clears the earlier selection.
  if (!ItemData->Definition->CanSelect) {
    c->SetCurrentSelectData(nullptr);
    return;
  }
  c->ShowWithTween_BoxSelected(transform()->position(), {}, true, 0);
  auto sel = c->currentSelectItemData;
  // Compared by cell and prefab name rather than by pointer, so a different data object for the
  // same item still counts as selected.
  if (sel && sel->GridPos == ItemData->GridPos && sel->PrefabName == ItemData->PrefabName) {
    c->OnClickSelectItem(ItemData);
    c->TryTweenTaskBack();
    return;
  }
  if (auto& so = AudioManager::audioClipSO()) AudioManager::Instance()->PlayEffect(so->Tap_Eliminate);
  c->SetCurrentSelectData(ItemData);
  c->TryTweenTaskBack();
}

// Claims the drag by storing the item's cell in CurDraggingPos; OnDrag and OnEndDrag act only
// while the two match. The value {0, 0} means no drag, so another one is refused until OnEndDrag
// clears it.
void MergeItem::OnBeginDrag(engine::PointerEventData&) {
  MergeController* c = mergeController.get();
  if (BoardServices::IsTutorialRunning() && ItemData && !(ItemData->GridPos == BoardViewServices::DragStartPos()))
    return;
  if (!ItemData || !ItemData->Definition || ItemData->IsLocked || ItemData->IsInBox || !uiMergeBase || !c) return;
  if (!CellHasItem(*ItemData)) {
    Torvel::LogUtils::LogErrorToSDK("[MergeItem][OnBeginDrag] prefab data is null!!! prefabName：" +
                                    ItemData->PrefabName);
    return;
  }
  if (!ItemData->Definition->CanMove || !(CurDraggingPos == Vector2Int{0, 0}) || !IsCanMove) return;
  CurDraggingPos = ItemData->GridPos;
  // Passing true keeps the world position, so the view doesn't jump when its parent changes.
  if (c->dragPanelTran) transform()->SetParent(c->dragPanelTran.get(), true);
  c->countDownTime = 0;
  c->hasItemDragging = true;
  c->HideWithTween_BoxSelected();
  c->SetCurrentSelectData(ItemData);
  c->TryTweenTaskBack();
}

void MergeItem::OnDrag(engine::PointerEventData& e) {
  MergeController* c = mergeController.get();
  if (!ItemData || !(ItemData->GridPos == CurDraggingPos) || CurDraggingPos == Vector2Int{0, 0}) return;
  if (BoardServices::IsTutorialRunning() && !(ItemData->GridPos == BoardViewServices::DragStartPos())) return;
  if (!ItemData->Definition || ItemData->IsLocked || ItemData->IsInBox || !uiMergeBase || !c ||
      !ItemData->Definition->CanMove)
    return;
  c->hasItemDragging = true;
  Vector3 p;
  if (PointerWorld(e, p)) transform()->set_position(p);
  c->MoveAboveMergeItem(this);
  // Over the store the view takes storeScale, and it gets localScale back on leaving. Bubbles keep
  // their size because OnEndDrag won't store them.
  if (MergeLevelManager::Instance().CurrentLevelType == MergeLevelType::mainLine && c->storeTrans &&
      !ItemData->IsInBubble)
    transform()->set_localScale(IsOverStore(transform()->position()) ? storeScale : localScale);
}

void MergeItem::OnEndDrag(engine::PointerEventData& e) {
  MergeController* c = mergeController.get();
  if (!ItemData || CurDraggingPos == Vector2Int{0, 0} || !(ItemData->GridPos == CurDraggingPos)) return;
  // Cleared ahead of the remaining checks, so an early exit below doesn't block the next drag.
  CurDraggingPos = Vector2Int{0, 0};
  const bool tutoring = BoardServices::IsTutorialRunning();
  const Vector2Int start = BoardViewServices::DragStartPos();
  if (tutoring && !(ItemData->GridPos == start)) return;
  if (!ItemData->Definition || ItemData->IsLocked || ItemData->IsInBox || !uiMergeBase || !c ||
      !ItemData->Definition->CanMove)
    return;
  c->hasItemDragging = false;
  if (c->mapRoot) transform()->SetParent(c->mapRoot.get(), true);
  Vector3 p = transform()->position();
  if (PointerWorld(e, p)) transform()->set_position(p);
  const bool tutorDrag = tutoring && !(start == Vector2Int{0, 0});
  const Vector2Int endCell = BoardViewServices::DragEndPos();
  // In a tutorial an end cell of {0, 0} stands for the store: a drag from {3, 4} with end {0, 0}
  // sets toStore, while end {5, 4} sets toCell. Outside a tutorial both stay false.
  const bool toCell = tutorDrag && !(endCell == Vector2Int{0, 0});
  const bool toStore = tutorDrag && !toCell;
  auto& hooks = BoardViewServices::Get();
  // Copied now because the catch below may run after Unspawn, when the item data may no longer be
  // there.
  std::string name = ItemData->Definition->PrefabName;
  try {
    Vector2Int cell;
    if (c->ConvertLocalPositionToGrid(p, cell)) {
      if (toStore) return ReturnToSelfGridPos(false);
      if (toCell) {
        if (!(endCell == cell)) return ReturnToSelfGridPos(false);
        if (hooks.goNextTutor) hooks.goNextTutor();
      }
      c->TryMergeItem(this, cell);
      c->RefreshMergeAboveEffect(false, p);
      return;
    }
    MergeMapData* map = MergeController::Map();
    if (MergeLevelManager::Instance().CurrentLevelType != MergeLevelType::mainLine || !c->storeTrans ||
        ItemData->IsInBubble || toCell || !map)
      return ReturnToSelfGridPos(false);
    uiMergeBase->RefreshStoreEffect(false);
    int32_t capacity = StoreManager::Instance().curMaxStoreGridCount();
    if (!IsOverStore(p)) return ReturnToSelfGridPos(false);
    std::shared_ptr<MergeItemData> d = ItemData;
    // Becomes the first slot whose x lies right of the drop: with slots at 10, 20 and 30, a drop
    // at 15 gives 1. It stays -1 when the drop is right of them all or the content isn't found.
    int32_t index = -1;
    if (Transform* content = c->storeTrans->Find("Scroll View/Viewport/Content"))
      for (int32_t i = 0; i < content->childCount(); ++i)
        if (content->GetChild(i)->position().x > p.x) {
          index = i;
          break;
        }
    const ToStoreDecision move =
        DecideMoveToStore(*map, StoreManager::Instance().CanMoveInTopStore(d->PrefabName), capacity, index);
    if (move.kind == ToStoreKind::TopStore) {
      c->SetCurrentSelectData(nullptr);
      BoardIntents::ApplyMoveToStore(*map, d, move);
      MergeController::Unspawn(this);
      return;
    }
    if (move.kind == ToStoreKind::Store) {
      if (toStore) {
        // A failing tutorial hook is swallowed here so that the item still reaches the store.
        try {
          if (hooks.goNextTutor) hooks.goNextTutor();
        } catch (...) {
        }
      }
      c->SetCurrentSelectData(nullptr);
      BoardIntents::ApplyMoveToStore(*map, d, move);
      // Read before Unspawn, since the view's own fields can't be relied on once it is handed
      // back.
      UIMergeBase* panel = uiMergeBase.get();
      MergeController::Unspawn(this);
      try {
        if (panel) panel->RefreshBottomStore(index, true);
      } catch (const std::exception& ex) {
        Torvel::LogUtils::LogErrorToSDK(std::string("[MergeItem][OnEndDrag] 5 error:") + ex.what());
      }
      return;
    }
    ReturnToSelfGridPos(false);
    if (tutorDrag) {
      if (hooks.forceEndTutor) hooks.forceEndTutor();
    } else {
      TextTipSystem::Instance()->ShowTip(p, BoardServices::Localize("Obj/code/Backpack/Text1"),
                                         TextTipColorType::Yellow);
      // OnDrag may have left the view at storeScale; this restores the size at once instead of
      // when the flight back lands.
      transform()->set_localScale(localScale);
    }
  } catch (const std::exception& ex) {
    Torvel::LogUtils::LogErrorToSDK("[MergeItem][OnEndDrag] 8 Error!" + name + ",error:" + ex.what());
  }
}
