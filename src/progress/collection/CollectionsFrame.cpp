/*
 * Builds and updates one frame of the collection page: a titled grid with a cell for each item of
 * a chain. The page supplies a record by frameId; SetupFrameInformation applies its size and
 * place, CreateItems makes the cells, and RefreshItemState later brings them in line with the
 * book. Cells report claims back through itemClaimAC and TryRemoveClaimedDict, which update the
 * count, the red point and the page's list of frames with something to claim.
 */
#include "progress/collection/CollectionsFrame.h"

#include "board/model/MergeItemChain.h"
#include "board/model/MergeItemDefinition.h"
#include "core/AssetSystem.h"
#include "core/GameTerms.h"
#include "engine/GameObject.h"
#include "engine/Transform.h"
#include "engine/prefab/Prefab.h"
#include "engine/ui/Graphic.h"
#include "progress/collection/CollectionItems.h"
#include "progress/collection/UIPanel_Collection.h"

void CollectionsFrame::Register() {
  if (engine::ScriptRegistry::Find("CollectionsFrame")) return;
  {
    engine::ScriptRegistry::Register<CollectionsFrame>("CollectionsFrame")
        .Bind("fullDiscoveredIcon", &CollectionsFrame::fullDiscoveredIcon)
        .Bind("frameTitle", &CollectionsFrame::frameTitle)
        .Bind("frameBackGround", &CollectionsFrame::frameBackGround)
        .Bind("discoveredProgress", &CollectionsFrame::discoveredProgress)
        .Bind("itemParentTF", &CollectionsFrame::itemParentTF);
  }
}

engine::Vector3 CollectionsFrame::CalculateItemPositionByCount(int32_t k) {
  // Fills rows from left to right and downward. Cell 0 sits at the origin, and cell kColumns
  // starts the second row at x 0 and y -kCellPitchY.
  return {kCellPitchX * static_cast<float>(k % kColumns), -kCellPitchY * static_cast<float>(k / kColumns), 0};
}

void CollectionsFrame::Awake() {
  // RefreshFrameText only ever turns this icon on, so it has to start hidden.
  if (fullDiscoveredIcon) fullDiscoveredIcon->SetActive(false);
  engine::Ref<CollectionsFrame> self(this);
  // Must be set before the cells are filled, because a cell without a reward calls it during its
  // own setup.
  itemClaimAC = [self] {
    if (self) self->ItemCalimed();
  };
}

void CollectionsFrame::SetupFrameInformation(UIPanel_Collection* page, int32_t id) {
  collectionsManager = page;
  frameId = id;
  const CollectionFrameData* r = page ? page->Record(id) : nullptr;
  // Without a record the frame keeps its previous contents.
  if (!r) return;
  itemTotalCount = r->itemTotalCount;
  _frameTile = r->_frameTile;
  if (frameBackGround) frameBackGround->sizeDelta = {frameBackGround->sizeDelta.x, static_cast<float>(r->height)};
  transform()->set_localPosition(r->localPos);
  // Comes last because the text uses the title and total just copied.
  RefreshFrameText();
}

void CollectionsFrame::CreateItems() {
  const CollectionFrameData* r = collectionsManager ? collectionsManager->Record(frameId) : nullptr;
  if (!r) return;
  auto items = UIPanel_Collection::ChainItems(collectionsManager->ChainOf(*r));
  // itemName holds the first item of the chain already shown, so a repeated call for the same
  // chain keeps its cells instead of rebuilding them.
  if (items.empty() || itemName == items.front()->PrefabName) return;
  for (auto& c : collectionItemList)
    if (c) engine::Object::Destroy(c->gameObject());
  collectionItemList.clear();
  int32_t count = static_cast<int32_t>(items.size());
  for (int32_t id = 0; id < count; ++id) {
    engine::GameObject* go =
        itemParentTF ? AssetSystem::Instance()->Instantiate("UI_CollectionsItem", itemParentTF) : nullptr;
    auto* cell = go ? go->GetComponent<CollectionItems>() : nullptr;
    if (!cell) continue;
    // The prefab's own offset is added to the grid position, so moving the cell inside its prefab
    // shifts the whole grid.
    cell->transform()->set_localPosition(spawnPosition + CalculateItemPositionByCount(id) +
                                         cell->transform()->localPosition());
    cell->SetupItemArrowActivity(id, count);
    collectionItemList.emplace_back(cell);
  }
  SetupItemInformation();
}

void CollectionsFrame::SetupItemInformation() {
  const CollectionFrameData* r = collectionsManager ? collectionsManager->Record(frameId) : nullptr;
  if (!r) return;
  auto items = UIPanel_Collection::ChainItems(collectionsManager->ChainOf(*r));
  // Stops at the shorter of the two lists, so neither index runs past its end.
  for (size_t id = 0; id < items.size() && id < collectionItemList.size(); ++id) {
    if (!collectionItemList[id]) continue;
    CollectionItemData data{static_cast<int32_t>(id), frameId, items[id], collectionsManager.get()};
    collectionItemList[id]->SetItemBasicInformation(this, data);
  }
  // Marks the chain as shown, which is what CreateItems tests on its next call.
  if (!items.empty()) itemName = items.front()->PrefabName;
}

// Goes through the chain, passes each item's state to the cell with the same name, and counts the
// claimed items afresh.
void CollectionsFrame::RefreshItemState() {
  const CollectionFrameData* r = collectionsManager ? collectionsManager->Record(frameId) : nullptr;
  if (!r) return;
  int32_t claimed = 0;
  for (MergeItemDefinition* d : UIPanel_Collection::ChainItems(collectionsManager->ChainOf(*r))) {
    MergeItemDiscoveryState state = d->m_discoveryState();
    for (auto& cell : collectionItemList)
      if (cell && cell->ItemName == d->PrefabName) cell->RefreshItemState(state);
    // A cell without a reward may have just moved itself on; read the book again.
    state = d->m_discoveryState();
    // One unclaimed item is enough to list the frame as having something to claim.
    if (state == MergeItemDiscoveryState::Unlock) collectionsManager->TryAddClaimedDict(_frameTile);
    if (state == MergeItemDiscoveryState::Discovered) ++claimed;
  }
  // Replaces the running count, including the single steps ItemCalimed has added, so repeated
  // refreshes cannot inflate it.
  currentUnlockCount = claimed;
  RefreshFrameText();
}

void CollectionsFrame::RefreshFrameText() {
  // The title stays hidden until at least one item has been claimed; seen but unclaimed items do
  // not reveal it.
  if (frameTitle) frameTitle->text = currentUnlockCount > 0 ? GameTerms::Get(_frameTile) : "? ? ?";
  if (discoveredProgress)
    discoveredProgress->text = GameTerms::Get("Obj/Main/Illustration/Text2") + ": " +
                               std::to_string(currentUnlockCount) + "/" + std::to_string(itemTotalCount);
  // The test for a positive total keeps a frame without data, where 0 >= 0 holds, from looking
  // complete.
  if (fullDiscoveredIcon && currentUnlockCount >= itemTotalCount && itemTotalCount > 0)
    fullDiscoveredIcon->SetActive(true);
}

// Adds one claim without reading the book again, then asks the red point to update.
void CollectionsFrame::ItemCalimed() {
  ++currentUnlockCount;
  RefreshFrameText();
  UIPanel_Collection::RefreshRedPointState().Invoke();
}

void CollectionsFrame::TryRemoveClaimedDict() {
  for (auto& cell : collectionItemList)
    if (cell && cell->DiscoveryState == MergeItemDiscoveryState::Unlock) return;
  if (collectionsManager) collectionsManager->TryRemoveFrameDict(_frameTile);
}

void CollectionsFrame::RefreshLaguageText() {
  // The frame's title and progress label are translated text too, so they are rebuilt along with
  // the cell names.
  RefreshFrameText();
  for (auto& cell : collectionItemList)
    if (cell) cell->RefreshLanguageText();
}
