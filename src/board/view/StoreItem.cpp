/*
 * Runs the cells of the bottom-store strip and the wanted-item cells of the info bar. InitItem
 * ties a strip cell to its record, slot index and parent, and the pointer handlers then share the
 * drag state of one gesture. A tap changes the map model first and the view only if that
 * succeeded. A drag is judged once: sideways movement goes to the scroll rect, while up or down
 * movement carries the cell itself and ends in a drop on the grid or in ReturnStartPos.
 * SwallowItem redraws itself from its record and item name whenever either is set after Start.
 */
#include "board/view/StoreItem.h"

#include "board/model/BoardIntents.h"
#include "board/model/MergeItemData.h"
#include "board/model/MergeMapData.h"
#include "board/view/BoardViewServices.h"
#include "board/view/MergeController.h"
#include "core/AssetSystem.h"
#include "engine/GameObject.h"
#include "engine/assets/Assets.h"
#include "engine/assets/Catalog.h"
#include "engine/prefab/Prefab.h"
#include "engine/render/Texture.h"
#include "engine/tween/Targets.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransformUtility.h"
#include "engine/ui/ScrollRect.h"

using engine::GameObject;
using engine::Transform;
using engine::Vector3;
namespace tw = engine::tween;

void StoreItem::Register() {
  // One lookup guards both registrations, so the two scripts must stay registered together.
  if (engine::ScriptRegistry::Find("StoreItem")) return;
  engine::ScriptRegistry::Register<StoreItem>("StoreItem");
  engine::ScriptRegistry::Register<SwallowItem>("SwallowItem")
      .Bind("_itemTrans", &SwallowItem::_itemTrans)
      .Bind("_itemCout", &SwallowItem::_itemCout)
      .Bind("_itemComplete", &SwallowItem::_itemComplete);
}

namespace {
// Resets the local transform after creation, so a mark sits at the given offset whatever pose its
// prefab was saved with. Returns null when the asset can't be instantiated.
GameObject* Mark(const std::string& asset, Transform* holder, Vector3 at) {
  GameObject* go = AssetSystem::Instance()->Instantiate(asset, holder);
  if (!go) return nullptr;
  go->transform()->set_localPosition(at);
  go->transform()->set_localEulerAngles(Vector3{0, 0, 0});
  go->transform()->set_localScale(Vector3{1, 1, 1});
  return go;
}
}  // namespace

void StoreItem::InitItem(int32_t index, const std::shared_ptr<MergeItemData>& record) {
  curIndex = index;
  Transform* p = transform()->parent();
  parentTrans = engine::Ref<Transform>(p);
  Transform* sv = p && p->parent() && p->parent()->parent() ? p->parent()->parent()->parent() : nullptr;
  scrollRect = engine::Ref<engine::ScrollRect>(sv ? sv->gameObject()->GetComponent<engine::ScrollRect>() : nullptr);
  mergeItemData = record;
  if (transform()->childCount() > 0) {
    Transform* holder = transform()->GetChild(0);
    CheckTaskIcon(record, holder);
    CheckMaxLevelIcon(record, holder);
  }
}

void StoreItem::CheckTaskIcon(const std::shared_ptr<MergeItemData>& s, Transform* holder) {
  // Old task marks go before the early return, so a cell given a null or non-free record also
  // loses its mark, and repeated calls don't stack them.
  for (auto& o : saveObj)
    if (o) engine::Object::Destroy(o.get());
  saveObj.clear();
  if (!s || !s->IsFree() || !holder) return;
  auto& hooks = BoardViewServices::Get();
  const char* mark = nullptr;
  // An order outranks a daily task: an item wanted by both gets the order mark alone.
  if (hooks.isOrderItem(s->PrefabName))
    mark = "ItemState_Task";
  else if (hooks.isDailyTaskItem(s->PrefabName))
    mark = "ItemState_DailyTask";
  if (mark)
    if (GameObject* go = Mark(mark, holder, Vector3{40, -40, 0})) saveObj.push_back(engine::Ref<GameObject>(go));
}

void StoreItem::CheckMaxLevelIcon(const std::shared_ptr<MergeItemData>& s, Transform* holder) {
  if (!s || !s->IsFree() || !holder) return;
  auto def = MergeItemDefinition::Find(s->PrefabName);
  // Placed at x -40 while the task mark sits at x 40, so both can show on one item.
  if (def && def->IsMaxLevel()) Mark("ItemState_MaxLevel", holder, Vector3{-40, -40, 0});
}

// Projects the pointer onto the plane of the current parent's rect. That parent changes once the
// cell is lifted to the drag panel. On false, out must not be used.
bool StoreItem::PointerWorld(const engine::PointerEventData& e, Vector3& out) const {
  Transform* parent = transform()->parent();
  auto* rect = parent ? parent->gameObject()->rectTransform() : nullptr;
  return rect &&
         engine::RectTransformUtility::ScreenPointToWorldPointInRectangle(rect, e.position, e.pressEventCamera(), out);
}

// An unset hook blocks nothing, and the hook is asked only while a tutorial runs. The three drag
// handlers check this, but a click does not.
bool StoreItem::TutorialBlocks() const {
  auto& f = BoardViewServices::Get().isTutorialClickStoreItem;
  return BoardServices::IsTutorialRunning() && f && f();
}

void StoreItem::OnPointerClick(engine::PointerEventData& e) {
  // canClick is false from the start of a drag to its end, so letting go of a dragged cell doesn't
  // also count as a tap.
  if (e.dragging || !canClick || !mergeItemData) return;
  MergeController* c = MergeController::Current();
  if (!c) return;
  Vector3 tipAt = scrollRect ? scrollRect->transform()->position() : transform()->position();
  MergeMapData* map = MergeController::Map();
  Vector2Int cell;
  if (!map || !c->TryGetNearEmptyGrid(Vector2Int{1, 1}, cell, tipAt)) return;
  // The local pointer keeps the record alive through the controller calls, whatever becomes of
  // this cell.
  std::shared_ptr<MergeItemData> s = mergeItemData;
  const FromStoreDecision take = DecideTakeFromStore(*map, s.get(), StoreShelf::Bottom, cell);
  if (!BoardIntents::ApplyTakeFromStore(*map, s, take)) return;
  // Only a Place decision creates a board item here; after any applied decision the record still
  // leaves the strip.
  if (take.kind == FromStoreKind::Place) c->CreateItem_ByClickStoreItem(s, transform()->position(), take.cell, true);
  c->RemoveItemFromStore(s);
}

void StoreItem::OnBeginDrag(engine::PointerEventData& e) {
  if (TutorialBlocks()) return;
  canClick = false;
  // The direction isn't known yet, so the scroll rect hears of every drag that gets this far.
  // OnEndDrag closes it in the same way.
  if (scrollRect) scrollRect->OnBeginDrag(e);
  startEventDataPos = Vector3{e.position.x, e.position.y, 0};
  Vector3 p;
  if (PointerWorld(e, p)) {
    // Keeping the gap between cell and pointer stops the cell from jumping to the pointer on the
    // first move.
    _offsetPos = transform()->position() - p;
    startWorldPos = transform()->position();
  }
}

void StoreItem::OnDrag(engine::PointerEventData& e) {
  if (TutorialBlocks()) return;
  // The first drag event is only counted, and the direction is judged on the second, when the
  // pointer has had time to move.
  if (dragCount == 0) {
    dragCount = 1;
    return;
  }
  if (dragCount == 1) {
    dragCount = 2;
    float dx = std::abs(e.position.x - startEventDataPos.x);
    float dy = std::abs(e.position.y - startEventDataPos.y);
    // From (100, 200) to (104, 230), dx is 4 and dy is 30, so the cell is lifted. Equal distances
    // count as sideways. The choice then holds for the rest of the gesture.
    moveVertical = dx < dy;
  }
  if (!moveVertical) {
    if (scrollRect) scrollRect->OnDrag(e);
    return;
  }
  MergeController* c = MergeController::Current();
  Vector3 p;
  if (!PointerWorld(e, p)) return;
  transform()->set_position(p + _offsetPos);
  // The cell moves to the drag panel once per gesture; ReturnStartPos clears the flag when it puts
  // the cell back.
  if (!hasSetParent && c && c->dragPanelTran) {
    transform()->SetParent(c->dragPanelTran.get(), true);
    hasSetParent = true;
  }
  Vector2Int cell;
  // The target grid cell comes from the pointer itself, not from the item's offset position. Over
  // the grid the item grows to 1.5; off it, the size and the hover effect are reset.
  if (c && c->ConvertLocalPositionToGrid(p, cell)) {
    c->MoveAboveMergeItem(this, cell);
    transform()->set_localScale(Vector3{1.5f, 1.5f, 1});
  } else {
    if (c) c->RefreshMergeAboveEffectClear();
    transform()->set_localScale(Vector3{1, 1, 1});
  }
}

void StoreItem::OnEndDrag(engine::PointerEventData& e) {
  if (TutorialBlocks()) return;
  if (scrollRect) scrollRect->OnEndDrag(e);
  dragCount = 0;
  if (moveVertical) {
    MergeController* c = MergeController::Current();
    Vector3 p;
    Vector2Int cell;
    // Without a controller, or with the pointer off the grid, the cell goes home. Otherwise the
    // controller decides what the drop does.
    if (c && PointerWorld(e, p) && c->ConvertLocalPositionToGrid(p, cell))
      c->TryMergeItemFromStore(this, cell);
    else
      ReturnStartPos();
  }
  canClick = true;
}

void StoreItem::ReturnStartPos() {
  transform()->set_position(startWorldPos);
  if (parentTrans) {
    transform()->SetParent(parentTrans.get(), true);
    // The index counts among the strip's children, so it can only be set after the cell is back
    // under its old parent.
    transform()->SetSiblingIndex(curIndex);
  }
  transform()->set_localScale(Vector3{0, 0, 0});
  if (auto* r = gameObject()->rectTransform()) {
    r->sizeDelta = engine::Vector2{0, 150};
    tw::Sequence s = tw::NewSequence();
    s.Append(tw::Scale(transform(), 1.0f, 0.4f));
    // Joined to the scale tween, so over the same 0.4 seconds the width grows from 0 to 120 while
    // the height stays 150.
    s.Join(tw::SizeDelta(r, engine::Vector2{120, 150}, 0.4f));
  }
  hasSetParent = false;
}

// ---------------------------------------------------------------------------------------------

void SwallowItem::Start() {
  hasStart = true;
  InitUI();
}

void SwallowItem::InitWithData(const std::shared_ptr<MergeItemData>& record, const std::string& name) {
  ItemData = record;
  _prefabName = name;
  // Data may arrive before Start. It is then only stored, and Start does the first drawing.
  if (hasStart) InitUI();
}

void SwallowItem::InitUI() {
  if (_itemObj) engine::Object::Destroy(_itemObj.get());
  _itemObj = engine::Ref<GameObject>();
  if (_itemTrans && !_prefabName.empty()) {
    // Board items are drawn from their sprite key; only a shipped layout is instantiated.
    GameObject* go = engine::assets::Loader::catalog().Find(_prefabName)
                         ? AssetSystem::Instance()->Instantiate(_prefabName, _itemTrans.get())
                         : nullptr;
    // Reached both when the name has no catalog entry and when instantiating a listed one failed.
    if (!go) {
      go = GameObject::CreateChild(_itemTrans.get(), _prefabName, true);
      go->AddComponent<engine::Image>()->sprite = engine::Sprites::Load(_prefabName);
      // The picture fills its holder: at its own size it would cover the block's label above.
      if (auto* rt = go->rectTransform()) {
        rt->anchorMin = engine::Vector2{0, 0};
        rt->anchorMax = engine::Vector2{1, 1};
        rt->set_offsetMin(engine::Vector2{0, 0});
        rt->set_offsetMax(engine::Vector2{0, 0});
      }
    }
    go->transform()->set_localPosition(Vector3{0, 0, 0});
    go->transform()->set_localScale(Vector3{1, 1, 1});
    _itemObj = engine::Ref<GameObject>(go);
  }
  auto setCount = [&](bool show, const std::string& text) {
    if (!_itemCout) return;
    _itemCout->gameObject()->SetActive(show);
    _itemCout->text = text;
  };
  auto done = [&](bool show) {
    if (_itemComplete) _itemComplete->SetActive(show);
  };
  // Without a wanted count for this item there is no progress to show, so a placeholder stands in
  // and the complete mark stays off.
  if (!ItemData || !ItemData->curSwallowItemDic || !ItemData->curSwallowItemDic->count(_prefabName)) {
    setCount(true, "-/-");
    done(false);
    return;
  }
  int32_t b = ItemData->curSwallowItemDic->at(_prefabName);
  int32_t a = 0;
  if (ItemData->swallowedItemDic)
    if (auto it = ItemData->swallowedItemDic->find(_prefabName); it != ItemData->swallowedItemDic->end())
      a = it->second;
  // With 5 wanted and 2 swallowed the text reads "2/5"; at 5 the text hides and the complete mark
  // shows. An item with no swallowed entry counts as 0.
  if (a < b) {
    setCount(true, std::to_string(a) + "/" + std::to_string(b));
    done(false);
  } else {
    setCount(false, "");
    done(true);
  }
}
