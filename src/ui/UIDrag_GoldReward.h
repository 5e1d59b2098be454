/*
 * Declares a scrolling reward list that gets its row views from callbacks and keeps a reference to
 * each one while its row is near. Init must come first: until the transform and panel are set,
 * WrapContent returns without doing anything.
 */
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/Component.h"
#include "engine/Math.h"
#include "engine/Object.h"
#include "ui/NeighbourViews.h"

namespace engine {
class ScrollRect;
class RectTransform;
class Transform;
}  // namespace engine

struct BatterPassItemData {
  // The refresh callback gets the row's position in itemArray, not this value.
  int32_t realIndex = 0;
  float itemHeight = 0;
  // Empty while the row has no view, which is how WrapContent knows whether to create one or give
  // one back.
  engine::Ref<BattlePassRankRewardItemBase> item;
  engine::Vector3 localPos;
  engine::Vector2 anchorPos;
};

// The battle pass reward list: rows exist only within 1200 units of the viewport's centre and are
// refreshed on every wrap.
class UIDrag_GoldReward : public engine::MonoBehaviour {
 public:
  // Measured each way from the centre, so the window spans 2400 units; a row exactly 1200 away
  // still counts as near.
  static constexpr float kWindow = 1200;
  using Create = std::function<BattlePassRankRewardItemBase*(const std::string&, engine::Transform*)>;
  Create createItem;
  Create createItemAsync;  // kept; never called
  std::function<void(const std::string&, BattlePassRankRewardItemBase*)> destoryItem;
  std::function<void(BattlePassRankRewardItemBase*, int32_t)> onRefreshItem;
  std::vector<BatterPassItemData> itemArray;
  engine::Ref<engine::Transform> mTrans;
  engine::Ref<engine::RectTransform> mPanel;
  engine::Ref<engine::ScrollRect> mScrollRect;

  void Init(engine::GameObject* scrollView, std::vector<BatterPassItemData> items, Create create, Create createAsync,
            std::function<void(const std::string&, BattlePassRankRewardItemBase*)> destroy,
            std::function<void(BattlePassRankRewardItemBase*, int32_t)> refresh);
  void SpringToItem(int32_t itemIndex, float offset);
  void WrapContent();
  void UpdateItem(BattlePassRankRewardItemBase* item, int32_t index);
};
