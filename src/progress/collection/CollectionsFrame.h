#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/Math.h"
#include "engine/Object.h"
#include "ui/NeighbourViews.h"

namespace engine {
class GameObject;
class RectTransform;
class Text;
class Transform;
}  // namespace engine
class CollectionItems;
class UIPanel_Collection;

// One chain's frame on the collection page: title, progress and one cell per item.
class CollectionsFrame : public CollectionsFrameBase {
 public:
  static constexpr int32_t kColumns = 4;
  static constexpr float kCellPitchX = 235, kCellPitchY = 240;

  engine::GameObject* fullDiscoveredIcon = nullptr;
  engine::Text* frameTitle = nullptr;
  engine::RectTransform* frameBackGround = nullptr;
  engine::Text* discoveredProgress = nullptr;
  engine::Transform* itemParentTF = nullptr;
  std::vector<engine::Ref<CollectionItems>> collectionItemList;
  engine::Ref<UIPanel_Collection> collectionsManager;
  int32_t frameId = -1;  // the record this view shows
  engine::Vector3 spawnPosition{-354, 70, 0};
  int32_t itemTotalCount = 0;
  int32_t currentUnlockCount = 0;
  std::string _frameTile;
  std::string itemName;
  std::function<void()> itemClaimAC;

  static void Register();
  // Offset of cell k from the first cell's place.
  static engine::Vector3 CalculateItemPositionByCount(int32_t k);

  void Awake() override;
  void SetupFrameInformation(UIPanel_Collection* page, int32_t id);
  void CreateItems();
  void SetupItemInformation();
  void RefreshItemState();
  void RefreshFrameText();
  void ItemCalimed();
  void TryRemoveClaimedDict();
  void RefreshLaguageText() override;
};
