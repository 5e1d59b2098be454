// The bottom store: the strip of stored items under the board.
#include <algorithm>

#include "board/model/MergeItemData.h"
#include "board/model/MergeMapData.h"
#include "board/panels/BoardPanelLinks.h"
#include "board/panels/PanelAssets.h"
#include "board/panels/UIPanel_Merge.h"
#include "board/panels/UIPanel_Merge_Helpers.h"
#include "board/view/StoreItem.h"
#include "engine/GameObject.h"
#include "engine/Transform.h"
#include "engine/tween/Ease.h"
#include "engine/tween/Targets.h"
#include "engine/tween/UiTargets.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Layout.h"

using namespace merge_panel;

// Mirrors the map's storePackList as a strip of cells under the main board. RefreshBottomStore
// compares the number of records with the number of cells in saveStoreItemList, then builds,
// inserts, removes or replaces cells to suit. MakeStoreCell supplies the object,
// ShowStoreItemTween its entrance, and a last pass binds index and record to each StoreItem.
// Records are matched by pointer, so two items with the same PrefabName stay distinct.
// ClearBottomStore empties the list, which makes the next refresh build from nothing.
engine::GameObject* UIPanel_Merge::MakeStoreCell(const std::shared_ptr<MergeItemData>& record) {
  engine::GameObject* cell = PanelAssets::Spawn("StoreItem", grid_Store.get());
  if (!cell) {
    // Until the board view ships its cell asset, a plain backing holds the picture.
    cell = engine::GameObject::CreateChild(grid_Store.get(), "StoreItem", true);
    cell->rectTransform()->sizeDelta = {120, 150};
    auto* img = cell->AddComponent<engine::Image>();
    img->color = engine::Color(1, 1, 1, 0.55f);
  }
  if (engine::GameObject* icon = PanelAssets::ItemIcon(record->PrefabName, cell->transform())) {
    // Shrinks relative to the scale the icon came with: 0.5 becomes 0.4.
    auto s = icon->transform()->localScale();
    icon->transform()->set_localScale({s.x * 0.8f, s.y * 0.8f, s.z * 0.8f});
  }
  return cell;
}

void UIPanel_Merge::ShowStoreItemTween(engine::GameObject* cell) {
  auto* rt = cell->rectTransform();
  cell->transform()->set_localScale({0, 0, 0});
  if (rt) rt->sizeDelta = {0, 150};
  engine::Ref<engine::Transform> grid = grid_Store;
  // The layout is rebuilt once the cell has its full scale; the grid is held by Ref because it may
  // be gone after 0.4 s.
  engine::tween::Scale(cell->transform(), 1, 0.4f).OnComplete([grid] {
    if (grid && grid->gameObject()->rectTransform())
      engine::LayoutRebuilder::ForceRebuildLayoutImmediate(grid->gameObject()->rectTransform());
  });
  if (rt) engine::tween::SizeDelta(rt, {120, 150}, 0.4f);
}

void UIPanel_Merge::StoreRootTween() {
  auto* c = Ctrl();
  engine::Transform* t = c ? c->storeTrans() : nullptr;
  if (!t) return;
  auto seq = engine::tween::NewSequence();
  seq.Append(engine::tween::Scale(t, 1.15f, 0.2f).SetEase(engine::tween::Ease::OutQuad));
  // Inserted at 0.2 s, just as the growth to 1.15 ends, so the whole bounce takes 0.4 s.
  seq.Insert(0.2f, engine::tween::Scale(t, 1.0f, 0.2f).SetEase(engine::tween::Ease::OutQuad));
}

void UIPanel_Merge::RefreshBottomStore(int32_t index, bool ani) {
  if (!IsMain()) return;
  MergeMapData* map = MergeLevelManager::Instance().CurrentMapData;
  if (!map) return;
  const ItemList& L = map->storePackList;
  auto& V = saveStoreItemList;
  // Cells whose object has died are dropped first, so the counts below compare live cells only.
  std::erase_if(V, [](const StoreCell& c) { return !c.go; });
  auto shows = [&](const std::shared_ptr<MergeItemData>& rec) {
    return std::any_of(V.begin(), V.end(), [&](const StoreCell& c) { return c.record == rec; });
  };
  if (V.empty()) {
    for (auto& rec : L)
      if (engine::GameObject* go = MakeStoreCell(rec)) V.push_back({go, rec});
    if (ani) StoreRootTween();
  } else if (L.size() > V.size()) {
    for (auto& rec : L) {
      if (shows(rec)) continue;
      engine::GameObject* go = MakeStoreCell(rec);
      if (!go) continue;
      // A negative index, or one past the last cell, appends. With three cells, index 1 goes
      // between the first two, while -1 or 3 goes to the end.
      bool end = index < 0 || static_cast<size_t>(index) >= V.size();
      go->transform()->SetSiblingIndex(end ? go->transform()->parent()->childCount() - 1 : index);
      ShowStoreItemTween(go);
      if (end)
        V.push_back({go, rec});
      else
        V.insert(V.begin() + index, {go, rec});
    }
    if (ani) StoreRootTween();
  } else if (L.size() < V.size()) {
    for (auto it = V.begin(); it != V.end();) {
      if (std::find(L.begin(), L.end(), it->record) == L.end()) {
        engine::Object::Destroy(it->go.get());
        it = V.erase(it);
      } else {
        ++it;
      }
    }
  } else {
    // Equal counts are compared slot by slot, so a swap of two records rebuilds both cells: [a, b]
    // against [b, a] differs at 0 and at 1.
    for (size_t i = 0; i < L.size(); ++i) {
      if (V[i].record == L[i]) continue;
      engine::Object::Destroy(V[i].go.get());
      V.erase(V.begin() + static_cast<std::ptrdiff_t>(i));
      engine::GameObject* go = MakeStoreCell(L[i]);
      if (!go) continue;
      go->transform()->SetSiblingIndex(static_cast<int32_t>(i));
      ShowStoreItemTween(go);
      V.insert(V.begin() + static_cast<std::ptrdiff_t>(i), {go, L[i]});
    }
  }
  // Insertions and removals shift the cells behind them, so indices are handed out again here.
  // Both sizes bound the loop because a cell that could not be made leaves the lists unequal.
  for (size_t i = 0; i < V.size() && i < L.size(); ++i) {
    V[i].record = L[i];
    if (!V[i].go) continue;
    auto* cell = V[i].go->GetComponent<StoreItem>();
    if (!cell) cell = V[i].go->AddComponent<StoreItem>();
    cell->InitItem(static_cast<int32_t>(i), L[i]);
  }
}

void UIPanel_Merge::ClearBottomStore() {
  for (auto& c : saveStoreItemList)
    if (c.go) engine::Object::Destroy(c.go.get());
  saveStoreItemList.clear();
}
