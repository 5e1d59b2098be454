// Sections:
//   MergeGrid - a board cell
//   registration - the parts the board scene prefab binds
//   set-up and clean-up - the board and its items coming and going
//   coordinates - cells and positions
//   selection frame and merge flash - the pictures on the selected cell
//   relays to the panel - what the controller passes up

#include "board/view/MergeController.h"

#include <algorithm>
#include <cmath>

#include "board/model/BoardIntents.h"
#include "board/model/MapDefinition.h"
#include "board/model/MergeItemData.h"
#include "board/model/MergeLevelManager.h"
#include "board/model/MergeMapData.h"
#include "board/model/RewardBoxManager.h"
#include "board/view/BoardItemPools.h"
#include "board/view/BubbleItem.h"
#include "board/view/MergeItem.h"
#include "board/view/UIMergeBase.h"
#include "core/AddressableSystem.h"
#include "core/AssetSystem.h"
#include "core/ExtensionTool.h"
#include "core/LogUtils.h"
#include "engine/Debug.h"
#include "engine/GameObject.h"
#include "engine/anim/Particles.h"
#include "engine/prefab/Prefab.h"
#include "engine/render/Texture.h"
#include "engine/tween/Targets.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Layout.h"

using engine::GameObject;
using engine::Transform;
using engine::Vector3;
namespace tw = engine::tween;

// --- MergeGrid -----------------------------------------------------------------------------------

Vector2Int MergeGrid::gridPos() const {
  // Without data a floor reports (0, 0), which names no board cell because InitMapInfo counts
  // columns and rows from 1.
  return gridData ? gridData->GridPos : Vector2Int{0, 0};
}

void MergeGrid::SetAlpha(float alpha) {
  if (auto* g = gameObject()->GetComponent<engine::CanvasGroup>()) g->set_alpha(alpha);
}

void MergeGrid::SetSprite(std::shared_ptr<engine::Sprite> sprite) {
  if (auto* img = gameObject()->GetComponent<engine::Image>()) img->sprite = std::move(sprite);
}

// --- registration --------------------------------------------------------------------------------
// Registration: the board scene prefab binds the authored parts by name.

void MergeController::Register() {
  // MergeGrid stands for the whole set: once it is registered, repeat calls leave here, so neither
  // the controller nor the bubble is registered twice.
  if (engine::ScriptRegistry::Find("MergeGrid")) return;
  engine::ScriptRegistry::Register<MergeGrid>("MergeGrid");
  engine::ScriptRegistry::Register<MergeController>("MergeController")
      .Field("gridXCount", &MergeController::gridXCount)
      .Field("gridYCount", &MergeController::gridYCount)
      .Field("gridWidth", &MergeController::gridWidth)
      .Setter("saveGridDefaultSprite",
              [](MergeController& c, const nlohmann::json& v) {
                if (!v.is_string()) return false;
                c.saveGridDefaultSprite = engine::Sprites::Load(v.get<std::string>());
                return true;
              })
      .Setter("floorTemplate",
              [](MergeController& c, const nlohmann::json& v) {
                // Bound once the object exists: the template is found by this name under the board.
                if (!v.is_string()) return false;
                c.floorTemplateName = v.get<std::string>();
                return true;
              })
      .Bind("dragPanelTran", &MergeController::dragPanelTran)
      .Bind("mapRoot", &MergeController::mapRoot)
      .Bind("gridRoot", &MergeController::gridRoot)
      .Bind("bubbleRoot", &MergeController::bubbleRoot)
      .Bind("selectBox", &MergeController::selectBox)
      .Bind("mergeEffectTran", &MergeController::mergeEffectTran);
  BubbleItem::Register();
}

void MergeController::Awake() {
  // A list that is already filled is kept, so running this again cannot add a second template.
  if (gridprefabList.empty() && !floorTemplateName.empty()) {
    // Entry 1 is the floor template; entry 0 is unused, as in the authored list.
    for (Transform* t = transform(); t;) {
      Transform* found = nullptr;
      // The explicit stack searches depth first from the controller's own transform. The last
      // child pushed is visited first, so of two siblings with the template's name the later one
      // is taken.
      std::vector<Transform*> stack{t};
      while (!stack.empty() && !found) {
        Transform* cur = stack.back();
        stack.pop_back();
        if (cur->name() == floorTemplateName) found = cur;
        for (auto& c : cur->children()) stack.push_back(c->transform());
      }
      if (found)
        if (auto* g = found->gameObject()->GetComponent<MergeGrid>()) {
          gridprefabList.push_back(engine::Ref<MergeGrid>());
          gridprefabList.push_back(engine::Ref<MergeGrid>(g));
          // The template itself must not show as a cell. InitMapInfo therefore activates each
          // clone explicitly.
          found->gameObject()->SetActive(false);
        }
      break;
    }
  }
}

void MergeController::OnDestroy() {
  selectBoxSequence.Kill(false);
  // A controller set up later may already have taken this slot, and destroying the older one must
  // not clear it.
  if (CurrentController.get() == this) CurrentController = engine::Ref<MergeController>();
}

MergeMapData* MergeController::Map() {
  // The pointer is looked up on each call rather than kept, so it follows a change of board. It
  // can be null, which callers test for.
  return MergeLevelManager::Instance().CurrentMapData;
}

// Membership is decided by the map's own dictionary, not by gridXCount and gridYCount. A cell
// inside the rectangle that the map leaves out is no map cell.
bool MergeController::IsMapCell(Vector2Int cell) const {
  MergeMapData* map = Map();
  return map && map->gridDataDict.count(cell) != 0;
}

GameObject* MergeController::FloorOf(Vector2Int cell) const {
  MergeMapData* map = Map();
  if (!map) return nullptr;
  auto it = map->gridDataDict.find(cell);
  if (it == map->gridDataDict.end() || !it->second) return nullptr;
  // InitMapInfo fills this link, so a cell has no usable floor until the board has been set up.
  return it->second->GridGO.get();
}

float MergeController::WorldUnit() const {
  // One world unit of the phone layout is 100 reference pixels of the board's canvas.
  float scale = 1;
  if (Transform* t = mapRoot.get())
    if (auto* canvas = t->gameObject()->GetComponentInParent<engine::Canvas>())
      if (auto* root = canvas->rootCanvas()) scale = root->transform()->lossyScale().x;
  // A root scale of 0.5 gives 50. With no canvas, or a scale of zero or less, the factor falls
  // back to 1 and the result is 100, so a distance never collapses to zero or flips its sign.
  return 100.0f * (scale > 0 ? scale : 1.0f);
}

void MergeController::SaveBoard() {
  SaveCurrentBoard();
}

void MergeController::Unspawn(MergeItem* view) {
  if (view) BoardItemPools::Instance().UnspawnMergeItem(view, true);
}

void MergeController::Unspawn(BubbleItem* view) {
  if (view) BoardItemPools::Instance().UnspawnBubbleItem(view);
}

void MergeController::UnspawnMergeItem(MergeItemBase* view) {
  // The model only knows the base type. The cast turns null, or a view of another kind, into null,
  // and such a call does nothing.
  if (auto* v = dynamic_cast<MergeItem*>(view)) BoardItemPools::Instance().UnspawnMergeItem(v, true);
}

Vector3 MergeController::storeWorldPosition() {
  return storeTrans ? storeTrans->position() : Vector3::zero();
}

MergeItem* MergeController::SpawnView(const std::string& name) {
  if (!mapRoot) return nullptr;
  return BoardItemPools::Instance().SpawnMergeItem(name, mapRoot.get());
}

// --- set-up and clean-up -------------------------------------------------------------------------

void MergeController::SetMergeSystem(UIMergeBase* panel) {
  // This has to happen before anything that goes through Current(), which is why InitMapInfo calls
  // this method first.
  CurrentController = engine::Ref<MergeController>(this);
  uiMergeBase = engine::Ref<UIMergeBase>(panel);
}

// Sets the row count and floor visibility from the level type, then sizes both roots. It must run
// before floors are built or positions converted, since both read gridXCount and gridYCount.
void MergeController::CheckMapSize() {
  using T = MergeLevelType;
  switch (MergeLevelManager::Instance().CurrentLevelType) {
    case T::mainLine:
    case T::daily2:
    case T::branch_SpurLine4:
    case T::branch_SpurLine5:
    case T::branch_SpurLine6:
    case T::branch_SpurLine7:
    case T::branch_SpurLine8:
      gridYCount = 8;
      hideGrid = false;
      break;
    case T::dungeon1:
    case T::branch1:
    case T::halloween:
    case T::christmas:
    case T::lover:
    case T::branch_halloween:
    case T::branch_christmas:
    case T::daily5:
    case T::daily7:
    case T::thanksgiving:
    case T::newYear:
      gridYCount = 7;
      hideGrid = false;
      break;
    case T::dungeon2:
      gridYCount = 6;
      hideGrid = true;
      break;
    case T::dungeon3:
    case T::dungeon4:
    case T::dungeon5:
    case T::daily3:
    case T::daily4:
    case T::daily6:
      gridYCount = 8;
      hideGrid = true;
      break;
    case T::daily1:
      gridYCount = 7;
      hideGrid = true;
      break;
    // A level type not listed above keeps the row count and hideGrid that the controller already
    // had, from the prefab or from the board before.
    default:
      break;
  }
  gridXCount = 7;
  // An eight-row board becomes 7 * 150 = 1050 wide and 8 * 150 = 1200 high.
  // ConvertLocalPositionToGrid divides by gridWidth instead, so the two agree only while gridWidth
  // is 150.
  engine::Vector2 size{static_cast<float>(gridXCount * 150), static_cast<float>(gridYCount * 150)};
  if (mapRoot)
    if (auto* r = dynamic_cast<engine::RectTransform*>(mapRoot.get())) r->sizeDelta = size;
  if (gridRoot)
    if (auto* r = dynamic_cast<engine::RectTransform*>(gridRoot.get())) r->sizeDelta = size;
}

// Outside the main line each item gets a view. On the main line the first digit of the item id
// decides: an id starting with 2 passes, one starting with 4 does not.
bool MergeController::IsCreatePrefab(const std::string& firstDigit) const {
  if (MergeLevelManager::Instance().CurrentLevelType != MergeLevelType::mainLine) return true;
  return firstDigit == "1" || firstDigit == "2" || firstDigit == "3";
}

void MergeController::InitMapInfo(UIMergeBase* panel) {
  SetMergeSystem(panel);
  CheckMapSize();
  currentSelectItemData.reset();
  saveGridList.clear();
  hasItemDragging = false;
  MergeMapData* map = Map();
  // Leaving here means the panel, the size and the cleared selection are already in place, but no
  // floor, item or bubble has been made.
  if (gridprefabList.size() < 2 || !gridprefabList[1] || !gridRoot || !map) {
    engine::Debug::LogError("Map Resouces Error!");
    return;
  }
  // The hint scan's lists, sized for this board before it runs every few seconds.
  itemList.reserve(map->gridDataDict.size());
  hintTaskMarks_.reserve(map->gridDataDict.size());
  auto* layout = gridRoot->gameObject()->GetComponent<engine::GridLayoutGroup>();
  // The layout group runs only while the floors are built. It is switched off again below, once
  // the positions are fixed.
  if (layout) layout->set_enabled(true);
  std::vector<GameObject*> toHide;
  auto childNamed = [&](const std::string& name) -> GameObject* {
    for (auto& c : gridRoot->children())
      if (c->name() == name) return c.get();
    return nullptr;
  };
  for (int32_t y = 1; y <= gridYCount; ++y) {
    for (int32_t x = 1; x <= gridXCount; ++x) {
      // Floors are numbered row by row from 1: column 3 of row 2 is (2 - 1) * 7 + 3 = 10, so
      // "Floor_10". The name is how a floor from an earlier set-up is found again and reused.
      int32_t n = (y - 1) * gridXCount + x;
      std::string name = "Floor_" + std::to_string(n);
      GameObject* floor = childNamed(name);
      MergeGrid* grid = floor ? floor->GetComponent<MergeGrid>() : nullptr;
      if (grid) {
        floor->SetActive(true);
      } else {
        floor = GameObject::Instantiate(*gridprefabList[1]->gameObject(), gridRoot.get(), false);
        floor->set_name(name);
        floor->SetActive(true);
        // The list holds the template by its MergeGrid component, so a clone of that object
        // carries one too.
        grid = floor->GetComponent<MergeGrid>();
      }
      auto it = map->gridDataDict.find(Vector2Int{x, y});
      if (it != map->gridDataDict.end() && it->second) {
        grid->SetGridData(it->second);
        if (hideGrid) {
          // Only the alpha goes to zero. The floor stays active and keeps its position, which
          // items are placed by. It also stays out of saveGridList, so no sprite is assigned to
          // it.
          grid->SetAlpha(0);
        } else {
          // This makes the checkerboard: cell (1, 1) has the even sum 2 and is clear, while (2, 1)
          // has the sum 3 and is shown.
          grid->SetAlpha((x + y) % 2 == 1 ? 1.0f : 0.0f);
          saveGridList.push_back(engine::Ref<MergeGrid>(grid));
        }
        // FloorOf reads this link, so it must be set before the items are created further down.
        it->second->GridGO = engine::Ref<GameObject>(floor);
      } else {
        // A cell the map leaves out still has to take its slot in the layout, so its floor is only
        // noted here and hidden after the rebuild.
        toHide.push_back(floor);
      }
    }
  }
  // Floors beyond this board come from a larger one shown earlier. After an eight-row board, a
  // seven-row board uses 49 and hides Floor_50 to Floor_56. The names have no gaps, so the first
  // missing one ends the search.
  for (int32_t n = gridXCount * gridYCount + 1;; ++n) {
    GameObject* extra = childNamed("Floor_" + std::to_string(n));
    if (!extra) break;
    extra->SetActive(false);
  }
  // The positions are needed within this call, because the items created below copy them from the
  // floors.
  if (auto* rect = dynamic_cast<engine::RectTransform*>(gridRoot.get()))
    engine::LayoutRebuilder::ForceRebuildLayoutImmediate(rect);
  // The order matters: with the layout still on, hiding a floor could let the remaining ones move
  // up into its slot.
  if (layout) layout->set_enabled(false);
  for (GameObject* f : toHide) f->SetActive(false);
  MergeLevelType kind = MergeLevelManager::Instance().CurrentLevelType;
  if (MergeLevelManager::IsFestivalBranch(kind) || kind == MergeLevelType::branch_halloween ||
      kind == MergeLevelType::branch_christmas) {
    TryInitRemoteAsset();
  } else {
    for (auto& g : saveGridList)
      if (g) g->SetSprite(saveGridDefaultSprite);
  }
  // Clears views left under the root before new ones are spawned there. Counting down keeps the
  // remaining indices valid even if a child leaves the list at once.
  if (mapRoot)
    for (int32_t i = mapRoot->childCount() - 1; i >= 0; --i)
      engine::Object::Destroy(mapRoot->GetChild(i)->gameObject());
  for (auto& [pos, record] : map->itemDataDict) {
    if (!record) continue;
    auto def = MergeItemDefinition::Find(record->PrefabName);
    if (!def) continue;
    std::string id = std::to_string(def->ItemId);
    if (IsCreatePrefab(id.substr(0, 1))) {
      CreateItem_WithData(record);
    } else {
      // An item the main board has no view for stays in the map; saying so lets a bad save be found.
      engine::Debug::LogWarning("[MergeController][InitMapInfo] no view for " + record->PrefabName + " at " +
                                pos.ToString());
    }
  }
  // The walk uses a copy because a bubble that has run out is ended on this same map during the
  // loop, which may change the list.
  ItemList bubbles = map->bubbleDataList;
  for (auto& b : bubbles) CreateBubbleItemByLocalData(b);
  // Sorting comes last, when the board's item views exist under mapRoot.
  RefreshMergeItemByChangeItem();
}

void MergeController::TryInitRemoteAsset() {
  std::string key;
  switch (MergeLevelManager::Instance().CurrentLevelType) {
    case MergeLevelType::halloween:
    case MergeLevelType::branch_halloween:
      key = "RemoteAtlas_Halloween[LevelFloor_Halloween_Lattice1]";
      break;
    case MergeLevelType::christmas:
    case MergeLevelType::branch_christmas:
      key = "RemoteAtlas_Christmas[LevelFloor_Christmas2]";
      break;
    case MergeLevelType::lover:
      key = "RemoteAtlas_Lover[LevelFloor_Lattice1]";
      break;
    case MergeLevelType::thanksgiving:
      key = "RemoteAtlas_Thanksgiving[LevelFloor_Lattice]";
      break;
    case MergeLevelType::newYear:
      key = "RemoteAtlas_NewYear[LevelFloor_Lattice]";
      break;
    default:
      break;
  }
  // A level type without a key leaves its floors with the picture they already have.
  if (key.empty()) return;
  auto sprite = engine::Sprites::Load(key);
  // When the sprite cannot be loaded the floors also stay as they are. Nothing here falls back to
  // saveGridDefaultSprite.
  if (!sprite || gridprefabList.size() < 2 || !gridprefabList[1] ||
      !gridprefabList[1]->gameObject()->GetComponent<engine::Image>())
    return;
  for (auto& g : saveGridList)
    if (g) g->SetSprite(sprite);
}

// Returns null when the record is empty, no view can be spawned, or the cell has no floor, so
// callers must check the result.
MergeItem* MergeController::CreateItem_WithData(const std::shared_ptr<MergeItemData>& record) {
  if (!record || record->PrefabName.empty()) return nullptr;
  MergeItem* view = SpawnView(record->PrefabName);
  if (!view) return nullptr;
  GameObject* floor = FloorOf(record->GridPos);
  if (!IsMapCell(record->GridPos) || !floor) {
    // The view was taken from the pool before the floor was checked, so it has to go back or it
    // would remain without a record.
    Unspawn(view);
    return nullptr;
  }
  ++index;
  // The view is placed and activated before InitItemInfo, so that call finds it already standing
  // on its cell.
  view->transform()->set_position(floor->transform()->position());
  view->gameObject()->SetActive(true);
  view->InitItemInfo(uiMergeBase.get(), this, record);
  return view;
}

// The result does not say whether a view was made. A bubble still running returns false even on
// success; otherwise the result is that of ending an expired one.
bool MergeController::CreateBubbleItemByLocalData(const std::shared_ptr<MergeItemData>& record) {
  if (!record) return false;
  if (!ExtensionTool::IsDateSmallerThanNow(record->bubbleDieTime)) {
    if (!bubbleRoot) return false;
    auto* view = BoardItemPools::Instance().SpawnBubbleItem(bubbleRoot.get());
    if (!view) return false;
    view->gameObject()->SetActive(true);
    view->transform()->set_position(bubbleRoot->position());
    view->InitWithData(record, this);
    return false;
  }
  // Run out while the board was closed: what it leaves goes to the free cell nearest the first.
  MergeMapData* map = Map();
  if (!map) return false;
  Vector2Int cell;
  std::optional<Vector2Int> freeCell;
  // The cell is passed on only if the search succeeds. An empty optional therefore means that no
  // room was found, and the decision below has to cover that case. The last argument keeps the "no
  // room" tip from showing.
  if (TryGetNearEmptyGrid(Vector2Int{1, 1}, cell, false)) freeCell = cell;
  const BubbleEndDecision end = DecideBubbleEnd(*map, *record, false, freeCell);
  return BoardIntents::ApplyBubbleEnd(*map, record, end,
                                      [&] { CreateItem_InGridDirectly(end.item, end.cell, false, 0); });
}

// Rebuilds the sibling order, and with it which view draws over which. The first pass sorts by
// cell, row by row; the second moves higher Hierarchy values behind lower ones while keeping the
// cell order inside each group.
void MergeController::RefreshMergeItemByChangeItem() {
  if (!mapRoot) return;
  Transform* root = mapRoot.get();
  auto viewAt = [&](int32_t i) -> MergeItem* {
    Transform* c = root->GetChild(i);
    return c ? c->gameObject()->GetComponent<MergeItem>() : nullptr;
  };
  int32_t count = root->childCount();
  int32_t moved = 0;
  int32_t maxHierarchy = 0;
  // The 56 steps cover 7 columns by 8 rows, the largest board CheckMapSize sets. A board with more
  // rows or columns needs this bound and the 7 below changed too.
  for (int32_t k = 0; k < 56; ++k) {
    // Views already sorted sit at the end, so the search stops before them. With three views and
    // one moved, only indices 0 and 1 are looked at.
    for (int32_t i = 0; i < count - moved; ++i) {
      MergeItem* v = viewAt(i);
      if (!v || !v->ItemData) continue;
      if (v->ItemData->Definition) maxHierarchy = std::max(maxHierarchy, v->ItemData->Definition->Hierarchy);
      const Vector2Int p = v->ItemData->GridPos;
      // Cell (3, 2) gives (2 - 1) * 7 + 2 = 9, so it is picked in the tenth step.
      if ((p.y - 1) * 7 + (p.x - 1) == k) {
        v->SetItemSibling("Last");
        ++moved;
        break;
      }
    }
  }
  for (int32_t h = 1; h <= maxHierarchy; ++h) {
    int32_t m = 0;
    // The index advances only when nothing moved, since moving a view brings the next one into its
    // place. Views A, B, C, D with hierarchies 0, 2, 1, 0 become A, B, D, C after step 1 and A, D,
    // C, B after step 2.
    for (int32_t i = 0; i < count - m;) {
      MergeItem* v = viewAt(i);
      if (v && v->ItemData && v->ItemData->Definition && v->ItemData->Definition->Hierarchy == h) {
        v->SetItemSibling("Last");
        ++m;
      } else {
        ++i;
      }
    }
  }
}

void MergeController::CleanMap() {
  currentSelectItemData.reset();
  hasItemDragging = false;
  // The views are reached through the current map's records, so this must run while the board
  // being closed is still the current one.
  if (MergeMapData* map = Map()) {
    // Views are gathered first and handed back afterwards, so whatever the pool does to a record
    // cannot disturb the walk over the map's containers.
    std::vector<MergeItem*> views;
    for (auto& [pos, r] : map->itemDataDict)
      if (r)
        if (auto* v = dynamic_cast<MergeItem*>(r->ItemGO.get())) views.push_back(v);
    for (auto& r : map->storePackList)
      if (r)
        if (auto* v = dynamic_cast<MergeItem*>(r->ItemGO.get())) views.push_back(v);
    for (auto* v : views) Unspawn(v);
    ItemList bubbles = map->bubbleDataList;
    for (auto& b : bubbles)
      if (b)
        if (auto* v = dynamic_cast<BubbleItem*>(b->BubbleGO.get())) Unspawn(v);
  }
  // The pool is cleaned only after the views above have been returned to it.
  BoardItemPools::Instance().CleanMergeItem();
}

// --- coordinates ---------------------------------------------------------------------------------

bool MergeController::ConvertLocalPositionToGrid(Vector3 worldPos, Vector2Int& cell) const {
  // On failure the cell stays (0, 0), but the return value is what tells a hit from a miss.
  cell = Vector2Int{0, 0};
  if (!mapRoot) return false;
  // Working in the root's local space takes the canvas scale and the root's position out of the
  // sum.
  Vector3 p = mapRoot->InverseTransformPoint(worldPos);
  const float W = static_cast<float>(gridWidth);
  // The distances run from the left edge and down from the top edge, which assumes the root's
  // origin is at its centre. On a 7 by 8 board, local (-300, 400) gives u = -300 + 525 = 225 and v
  // = 600 - 400 = 200.
  float u = p.x + gridXCount * W / 2;
  float v = gridYCount * W / 2 - p.y;
  // Zero is refused as well, because rounding it up would give column or row 0.
  if (u > 0 && v > 0) {
    // Rounding up yields cells counted from 1: 225 / 150 = 1.5 becomes column 2, and 200 / 150 =
    // 1.33 becomes row 2. A point exactly on a border, such as 150, belongs to the cell before it.
    auto col = static_cast<int32_t>(std::ceil(u / W));
    auto row = static_cast<int32_t>(std::ceil(v / W));
    if (col <= gridXCount && row <= gridYCount) {
      cell = Vector2Int{col, row};
      return true;
    }
  }
  return false;
}

// --- selection frame and merge flash -------------------------------------------------------------

void MergeController::ShowWithTween_BoxSelected(Vector3 worldPos, std::function<void()> cb, bool needFirstShrink,
                                                float delay) {
  // A standard exception is logged and goes no further, so a failed animation does not stop the
  // caller's selection.
  try {
    engine::CanvasGroup* box = selectBox.get();
    if (!box) return;
    Transform* t = box->transform();
    t->set_position(worldPos);
    box->gameObject()->SetActive(true);
    // The earlier show or hide has to end first, or two sequences would drive the same scale and
    // alpha.
    selectBoxSequence.Kill(false);
    // The callbacks run after this method has returned, when the box may be gone. They hold a Ref
    // and test it instead of using the raw pointer.
    engine::Ref<engine::CanvasGroup> ref(box);
    // The starting value is applied when the fade itself starts, not when it is built, so a
    // delayed fade leaves the box untouched until its turn.
    auto alpha = [ref](float from, float to, float d) {
      return tw::To([ref] { return ref ? ref->alpha() : 0.0f; },
                    [ref](float a) {
                      if (ref) ref->set_alpha(a);
                    },
                    to, d)
          .OnStart([ref, from] {
            if (ref) ref->set_alpha(from);
          })
          .SetTarget(ref.get());
    };
    tw::Sequence s = tw::NewSequence();
    // Inserted fades are timed from the start of the sequence, so they must add the delay
    // themselves. With a delay of 0.3 the box fades out at 0.3 and back in at 0.5.
    float start = delay > 0 ? delay : 0;
    if (delay > 0) s.AppendInterval(delay);
    if (needFirstShrink) {
      s.Append(tw::Scale(t, 0.8f, 0.12f).SetEase(engine::tween::Ease::OutQuad));
      s.Append(tw::Scale(t, 1.1f, 0.23f).SetEase(engine::tween::Ease::OutQuad));
      s.Append(tw::Scale(t, 1.0f, 0.15f).SetEase(engine::tween::Ease::OutQuad));
      s.Insert(start, alpha(1, 0, 0.05f));
      // The box is invisible from 0.05 to 0.2 seconds. That hides the turn from shrinking to
      // growing at 0.12, and it reappears on its way up to 1.1.
      s.Insert(start + 0.2f, alpha(0, 1, 0.05f));
    } else {
      s.Append(tw::Scale(t, 1.1f, 0.18f).SetEase(engine::tween::Ease::OutQuad));
      s.Append(tw::Scale(t, 1.0f, 0.18f).SetEase(engine::tween::Ease::OutQuad));
    }
    engine::Ref<Transform> tref(t);
    auto settle = [ref, tref] {
      if (tref) tref->set_localScale(Vector3{1, 1, 1});
      if (ref) ref->set_alpha(1);
    };
    // The caller's callback hangs on completion alone, after the delay plus 0.5 seconds with the
    // shrink or 0.36 without it.
    s.OnComplete([settle, cb] {
      settle();
      if (cb) cb();
    });
    // A sequence cut off halfway could leave the box at scale 0.8 or fully transparent. Settling
    // here restores both, without calling the caller's callback.
    s.OnKill(settle);
    s.SetTarget(box);
    selectBoxSequence = s;
  } catch (const std::exception& e) {
    Torvel::LogUtils::LogErrorToSDK(std::string("[MergeController][ShowWithTween_BoxSelected] error:") + e.what());
  }
}

void MergeController::HideWithTween_BoxSelected() {
  try {
    engine::CanvasGroup* box = selectBox.get();
    if (!box) return;
    selectBoxSequence.Kill(false);
    engine::Ref<engine::CanvasGroup> ref(box);
    tw::Sequence s = tw::NewSequence();
    s.AppendInterval(0.05f);
    s.Append(tw::To([ref] { return ref ? ref->alpha() : 0.0f; },
                    [ref](float a) {
                      if (ref) ref->set_alpha(a);
                    },
                    0.0f, 0.08f)
                 .OnStart([ref] {
                   if (ref) ref->set_alpha(1);
                 })
                 .SetEase(engine::tween::Ease::OutQuad));
    // Alpha returns to 1 once the box is inactive, because showing it without the shrink never
    // sets alpha at the start and would otherwise bring up an invisible frame.
    s.OnComplete([ref] {
      if (!ref) return;
      ref->gameObject()->SetActive(false);
      ref->set_alpha(1);
    });
    // Only alpha is restored and the object is left active: ShowWithTween_BoxSelected activates
    // the box just before it kills a running hide.
    s.OnKill([ref] {
      if (ref) ref->set_alpha(1);
    });
    s.SetTarget(box);
    selectBoxSequence = s;
  } catch (const std::exception& e) {
    Torvel::LogUtils::LogErrorToSDK(std::string("[MergeController][HideWithTween_BoxSelected] error:") + e.what());
  }
}

void MergeController::StopTween_BoxSelected() {
  selectBoxSequence.Kill(true);
  // The hidden state is forced after the kill, so the frame ends inactive and opaque whichever
  // callbacks ran.
  if (selectBox) {
    selectBox->gameObject()->SetActive(false);
    selectBox->set_alpha(1);
  }
}

namespace {
void PlayFirstParticle(GameObject* go) {
  if (!go) return;
  if (auto* p = go->GetComponentInChildren<engine::anim::ParticleSystem>(true)) p->Play();
}
}  // namespace

void MergeController::PlayMergeEffect(Transform* parent) {
  if (!parent) return;
  // One flash object is created on first use and then moved from parent to parent. A second merge
  // soon after the first therefore takes the flash away from it.
  if (!mergeEffect) {
    GameObject* go = AssetSystem::Instance()->Instantiate("Hecheng_effect_01", transform());
    if (!go) return;
    mergeEffect = engine::Ref<GameObject>(go);
  }
  GameObject* fx = mergeEffect.get();
  fx->SetActive(true);
  fx->transform()->SetParent(parent, false);
  // The local pose is reset after each move, since the effect would otherwise keep values that
  // belonged to its previous place.
  fx->transform()->set_localPosition(Vector3{0, 0, 0});
  fx->transform()->set_localEulerAngles(Vector3{0, 0, 0});
  fx->transform()->set_localScale(Vector3{1, 1, 1});
  // As first sibling the flash draws behind the parent's other children.
  fx->transform()->SetAsFirstSibling();
  PlayFirstParticle(fx);
}

// --- relays to the panel -------------------------------------------------------------------------

namespace {
// Runs one call on the panel at once, so lambdas may capture by reference. A missing panel is
// silently skipped, and any exception is logged under the prefix and swallowed, so a panel error
// cannot interrupt a board change in progress.
template <class Fn>
void Relay(UIMergeBase* panel, const char* prefix, Fn fn) {
  if (!panel) return;
  try {
    fn(panel);
  } catch (const std::exception& e) {
    Torvel::LogUtils::LogErrorToSDK(std::string(prefix) + e.what());
  } catch (...) {
    Torvel::LogUtils::LogErrorToSDK(std::string(prefix) + "unknown error");
  }
}
}  // namespace

void MergeController::FixSellItem() {
  Relay(uiMergeBase.get(), "[FixSellItem] error:", [](UIMergeBase* p) { p->FixSellItem(); });
}
void MergeController::RefreshRewardBox() {
  Relay(uiMergeBase.get(), "[RefreshRewardBox] error:", [](UIMergeBase* p) { p->RefreshRewardBox(); });
}
void MergeController::DestroyTaskItemById(const std::string& taskId) {
  Relay(uiMergeBase.get(), "[DestroyTaskItemById] error:", [&](UIMergeBase* p) { p->DestroyTaskItemById(taskId); });
}
void MergeController::SetNeedleNum() {
  Relay(uiMergeBase.get(), "[SetNeedleNum] error:", [](UIMergeBase* p) { p->SetNeedleNum(); });
}
void MergeController::RefreshBottomStore() {
  Relay(uiMergeBase.get(), "[RefreshBottomStore] error:", [](UIMergeBase* p) { p->RefreshBottomStore(-1, true); });
}
void MergeController::RefreshSelectItemInfo() {
  Relay(uiMergeBase.get(), "[RefreshSelectItemInfo] error:", [](UIMergeBase* p) { p->RefreshSelectItemInfo(); });
}
void MergeController::TryTweenTaskBack() {
  Relay(uiMergeBase.get(), "[TryTweenTaskBack] error:", [](UIMergeBase* p) { p->TryTweenTaskBack(); });
}
