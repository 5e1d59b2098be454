/*
 * Runs one cell of the collection page, from its first fill to the claim of its reward.
 * SetItemBasicInformation copies the item's data and draws its state through RefreshItemState,
 * which also writes that state to BookSaveSystem. A tap on the closed box runs DiscoveredItem,
 * which marks the item claimed, pays the reward and tells the owning frame. An item with no reward
 * skips the tap and is marked claimed during the fill.
 */
#include "progress/collection/CollectionItems.h"

#include "core/AudioHooks.h"
#include "core/GameTerms.h"
#include "engine/Debug.h"
#include "engine/GameObject.h"
#include "engine/Transform.h"
#include "engine/prefab/Prefab.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/ScrollRect.h"
#include "engine/ui/Selectable.h"
#include "game/GameManager.h"
#include "progress/ProgressArt.h"
#include "progress/collection/BookSaveSystem.h"
#include "progress/collection/CollectionsFrame.h"
#include "progress/collection/UIPanel_Collection.h"

namespace {
// Accepts null, so optional parts of the prefab need no check by callers, and leaves an object
// alone when it is already in the wanted state.
void Show(engine::GameObject* go, bool on) {
  if (go && go->activeSelf() != on) go->SetActive(on);
}
// Children "<prefix>0".."<prefix>4" of a badge row, in order.
std::vector<engine::GameObject*> Badges(engine::Transform* root, const std::string& prefix) {
  // A missing child is skipped and later ones move up, so an index matches a badge's number only
  // when all before it exist.
  std::vector<engine::GameObject*> out;
  if (!root) return out;
  for (int i = 0; i < CollectionItems::kBadges; ++i)
    if (engine::Transform* t = root->Find(prefix + std::to_string(i))) out.push_back(t->gameObject());
  return out;
}
}  // namespace

void CollectionItems::Register() {
  if (engine::ScriptRegistry::Find("CollectionItems")) return;
  {
    engine::ScriptRegistry::Register<CollectionItems>("CollectionItems")
        .Bind("itemNameText", &CollectionItems::itemNameText)
        .Bind("undiscoveredGO", &CollectionItems::undiscoveredGO)
        .Bind("undiscoveredBg", &CollectionItems::undiscoveredBg)
        .Bind("discoveredGO", &CollectionItems::discoveredGO)
        .Bind("boxGO", &CollectionItems::boxGO)
        .Bind("itemIcon", &CollectionItems::itemIcon)
        .Bind("clickableGO", &CollectionItems::clickableGO)
        .Bind("boxParticle", &CollectionItems::boxParticle)
        .Bind("arrowGO", &CollectionItems::arrowGO)
        .Bind("silhouette", &CollectionItems::silhouette);
  }
}

// The badge lists are looked up by path and must be filled before the star and rarity setup, which
// would otherwise show nothing.
void CollectionItems::Awake() {
  rarityArrayGO = Badges(transform()->Find("undiscoveredGO/rarityArrayGO"), "Rarity");
  starArrayGO = Badges(transform()->Find("starArrayGO"), "Star");
}

void CollectionItems::Start() {
  // claimBound is already true for a cell whose item has no reward, which keeps a later Start from
  // adding the claim action.
  if (!clickableGO || claimBound) return;
  engine::Ref<CollectionItems> self(this);
  clickableGO->onClick.AddListener([self] {
    if (self) self->DiscoveredItem();
  });
  claimBound = true;
}

void CollectionItems::SetItemBasicInformation(CollectionsFrame* frame, const CollectionItemData& data) {
  frameData = frame;
  mData = data;
  uiPanel_Collection = data.uipanel_Collection;
  if (uiPanel_Collection && uiPanel_Collection->propScrollRect)
    scrollViewRT = uiPanel_Collection->propScrollRect->gameObject()->rectTransform();
  MergeItemDefinition* def = data.itemData;
  if (!def) return;
  // ItemName must be set before RefreshItemState, which saves the state under it.
  ItemName = def->PrefabName;
  itemChainName = def->locKey_Name;
  if (itemNameText) itemNameText->text = GameTerms::Get(def->locKey_Name);
  rewardItem = def->BookUnlockReward;
  itemRarity = def->RarityType;
  // The cell can be filled again, so the dimmed picture is created only while the holder is empty.
  if (silhouette && silhouette->childCount() == 0)
    if (engine::GameObject* pic = ProgressArt::Picture(ItemName, silhouette, 150))
      if (auto* img = pic->GetComponent<engine::Image>()) img->color = engine::Color{0.16f, 0.12f, 0.22f, 0.55f};
  // Comes before the rarity setup, which reads DiscoveryState to decide whether a badge is wanted.
  RefreshItemState(def->m_discoveryState());
  SetupItemStarsIcon();
  SetupItemUnlockRarity();
  if (rewardItem.name.empty()) {
    // Nothing to claim: the item counts as claimed from the start.
    RefreshItemState(MergeItemDiscoveryState::Discovered);
    if (frameData) {
      // The cell is already marked claimed, so it no longer holds the frame's pending mark.
      // itemClaimAC then adds one to the frame's claimed count.
      frameData->TryRemoveClaimedDict();
      if (frameData->itemClaimAC) frameData->itemClaimAC();
    }
    Show(boxGO, false);
    if (clickableGO) clickableGO->onClick.RemoveAllListeners();
    claimBound = true;
  }
}

// Shows the parts for one state and hides the others. Safe to repeat with the same state: the icon
// is built once, and the book simply gets the same value again.
void CollectionItems::RefreshItemState(MergeItemDiscoveryState state) {
  DiscoveryState = state;
  switch (state) {
    case MergeItemDiscoveryState::NONE:
    case MergeItemDiscoveryState::Undiscovered:
      Show(undiscoveredGO, true);
      Show(undiscoveredBg, true);
      Show(discoveredGO, false);
      Show(boxGO, false);
      break;
    case MergeItemDiscoveryState::Unlock:
      Show(boxGO, true);
      Show(undiscoveredGO, false);
      Show(undiscoveredBg, false);
      Show(discoveredGO, false);
      Show(boxParticle, true);
      break;
    case MergeItemDiscoveryState::Discovered:
      Show(discoveredGO, true);
      Show(undiscoveredGO, false);
      Show(undiscoveredBg, false);
      Show(boxGO, false);
      // The full picture is made only when the item is first shown as claimed, and iconGO keeps
      // later refreshes from adding another.
      if (!iconGO && itemIcon) iconGO = ProgressArt::Picture(ItemName, itemIcon, 170);
      break;
  }
  // For NONE and Undiscovered this changes nothing, because SaveData ignores states below Unlock.
  BookSaveSystem::Instance()->SaveData(ItemName, state);
}

void CollectionItems::DiscoveredItem() {
  // A cell without a reward has no claim to make; the fill has already marked it as claimed.
  if (rewardItem.name.empty()) {
    engine::Debug::LogError(ItemName + "为空");
    return;
  }
  // Guarded: only an item the book holds as seen and unclaimed pays, and only once.
  if (DiscoveryState != MergeItemDiscoveryState::Unlock ||
      BookSaveSystem::Instance()->StateOf(ItemName) != MergeItemDiscoveryState::Unlock)
    return;
  // The claim is recorded before the reward is credited, both in this step: a stop in between
  // cannot pay twice, and the grant itself is saved as it is credited.
  DiscoveryState = MergeItemDiscoveryState::Discovered;
  RefreshItemState(MergeItemDiscoveryState::Discovered);
  if (GameManager::Exists())
    GameManager::Instance()->GiveRewardItem(rewardItem, "ClickDiscover", transform()->position(), true,
                                            GameManager::kMainLine, 0);
  core::AudioHooks::Play("chainBookOpen");
  if (frameData) {
    // The pending mark goes first, because itemClaimAC raises the red point event and its
    // listeners should find the mark already updated.
    frameData->TryRemoveClaimedDict();
    if (frameData->itemClaimAC) frameData->itemClaimAC();
  }
  Show(boxGO, false);
  if (clickableGO) clickableGO->onClick.RemoveAllListeners();
}

void CollectionItems::SetupItemArrowActivity(int32_t id, int32_t itemCount) {
  // The arrow leads to the next item on the right, so the last item and the last cell of each row
  // have none. Of 6 items, id 5 gets no arrow.
  bool show = id != itemCount - 1 && id % CollectionsFrame::kColumns != CollectionsFrame::kColumns - 1;
  Show(arrowGO, show);
}

void CollectionItems::SetupItemStarsIcon() {
  for (auto* s : starArrayGO) Show(s, false);
  int32_t r = static_cast<int32_t>(itemRarity);
  // Rarity 1 lights the first star badge and 5 the fifth; a value outside that range leaves all of
  // them hidden.
  if (r >= 1 && r <= kBadges && static_cast<size_t>(r - 1) < starArrayGO.size())
    Show(starArrayGO[static_cast<size_t>(r - 1)], true);
}

void CollectionItems::SetupItemUnlockRarity() {
  // The badges sit under undiscoveredGO, which the unlocked and claimed states hide, so they
  // matter only here.
  if (DiscoveryState != MergeItemDiscoveryState::Undiscovered) return;
  for (auto* b : rarityArrayGO) Show(b, false);
  int32_t r = static_cast<int32_t>(itemRarity);
  // Values of 1 or less share the first badge, unlike the stars, where 0 shows none; this also
  // keeps the unsigned index from wrapping.
  size_t pos = r <= 1 ? 0 : static_cast<size_t>(r - 1);
  if (pos < rarityArrayGO.size()) Show(rarityArrayGO[pos], true);
}

void CollectionItems::RefreshLanguageText() {
  // itemChainName holds the text key, not the translated name, so the name can be looked up again
  // after a language change.
  if (itemNameText) itemNameText->text = GameTerms::Get(itemChainName);
}
