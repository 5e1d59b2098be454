#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "board/model/MergeItemDefinition.h"
#include "core/MergeRewardItem.h"
#include "engine/Component.h"
#include "engine/Object.h"

namespace engine {
class Button;
class GameObject;
class RectTransform;
class Text;
class Transform;
}  // namespace engine
class CollectionsFrame;
class UIPanel_Collection;

struct CollectionItemData {
  int32_t ID = 0;
  int32_t frameId = -1;
  MergeItemDefinition* itemData = nullptr;
  UIPanel_Collection* uipanel_Collection = nullptr;
};

// One item's cell on the collection page: undiscovered, a closed box to claim, or the item itself.
class CollectionItems : public engine::MonoBehaviour {
 public:
  static constexpr int32_t kBadges = 5;

  engine::Text* itemNameText = nullptr;
  engine::GameObject* undiscoveredGO = nullptr;
  engine::GameObject* undiscoveredBg = nullptr;
  engine::GameObject* discoveredGO = nullptr;
  engine::GameObject* boxGO = nullptr;
  engine::Transform* itemIcon = nullptr;
  engine::Button* clickableGO = nullptr;
  engine::GameObject* boxParticle = nullptr;
  engine::GameObject* arrowGO = nullptr;
  engine::Transform* silhouette = nullptr;  // the dimmed picture of an item not seen yet
  std::vector<engine::GameObject*> rarityArrayGO, starArrayGO;

  MergeItemDiscoveryState DiscoveryState = MergeItemDiscoveryState::NONE;
  std::string ItemName;
  engine::Ref<CollectionsFrame> frameData;
  CollectionItemData mData;
  engine::Ref<UIPanel_Collection> uiPanel_Collection;
  engine::Ref<engine::RectTransform> scrollViewRT;
  std::string itemChainName;
  MergeRewardItem rewardItem;
  ItemRarityType itemRarity = ItemRarityType::Simple;
  engine::Ref<engine::GameObject> iconGO;
  bool claimBound = false;  // the claim action is on the button

  static void Register();

  void Awake() override;
  void Start() override;
  void SetItemBasicInformation(CollectionsFrame* frame, const CollectionItemData& data);
  void RefreshItemState(MergeItemDiscoveryState state);
  // The claim: book first, then the reward, in the same step.
  void DiscoveredItem();
  void SetupItemArrowActivity(int32_t id, int32_t itemCount);
  void SetupItemStarsIcon();
  void SetupItemUnlockRarity();
  void RefreshLanguageText();
};
