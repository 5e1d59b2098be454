/*
 * Keeps reward rows alive only near the viewport and refills them as the list scrolls. Init stores
 * the rows and the owner's callbacks and listens to the scroll rect; after that WrapContent
 * measures each row against the viewport centre in the content's own space. Init creates no rows
 * by itself, so they first appear with a scroll event or a direct WrapContent call.
 */
#include "ui/UIDrag_GoldReward.h"

#include <cmath>

#include "engine/GameObject.h"
#include "engine/ui/ScrollRect.h"

void UIDrag_GoldReward::Init(engine::GameObject* scrollView, std::vector<BatterPassItemData> items, Create create,
                             Create createAsync,
                             std::function<void(const std::string&, BattlePassRankRewardItemBase*)> destroy,
                             std::function<void(BattlePassRankRewardItemBase*, int32_t)> refresh) {
  mTrans = transform();
  mScrollRect = scrollView ? scrollView->GetComponent<engine::ScrollRect>() : nullptr;
  mPanel = mScrollRect ? mScrollRect->viewRect() : (scrollView ? scrollView->rectTransform() : nullptr);
  itemArray = std::move(items);
  createItem = std::move(create);
  createItemAsync = std::move(createAsync);
  destoryItem = std::move(destroy);
  onRefreshItem = std::move(refresh);
  if (mScrollRect) {
    engine::Ref<UIDrag_GoldReward> self(this);
    mScrollRect->onValueChanged.AddListener([self](engine::Vector2) {
      if (self) self->WrapContent();
    });
  }
}

void UIDrag_GoldReward::WrapContent() {
  if (!mPanel || !mTrans) return;
  engine::Vector3 c[4];
  mPanel->GetWorldCorners(c);
  float centre = (mTrans->InverseTransformPoint(c[0]).y + mTrans->InverseTransformPoint(c[1]).y) / 2;
  for (size_t i = 0; i < itemArray.size(); ++i) {
    auto& d = itemArray[i];
    bool near = std::fabs(d.localPos.y - centre) <= kWindow;
    if (near) {
      // A null view leaves the row empty, and the next wrap tries again.
      if (!d.item && createItem) {
        if (BattlePassRankRewardItemBase* v = createItem("BattlePassRankRewardItem", mTrans.get())) {
          d.item = v;
          v->transform()->set_localPosition(d.localPos);
        }
      }
      if (d.item) UpdateItem(d.item.get(), static_cast<int32_t>(i));
    } else if (d.item) {
      BattlePassRankRewardItemBase* v = d.item.get();
      // Cleared first, so the row no longer refers to the view when the owner gets it.
      d.item.reset();
      if (destoryItem) destoryItem("BattlePassRankRewardItem", v);
    }
  }
}

void UIDrag_GoldReward::SpringToItem(int32_t itemIndex, float offset) {
  if (!mTrans) return;
  // Rows are taken as evenly spaced: index 12 with offset 150 puts y at 1800.
  mTrans->set_localPosition({mTrans->localPosition().x, static_cast<float>(itemIndex) * offset, 0});
}

void UIDrag_GoldReward::UpdateItem(BattlePassRankRewardItemBase* item, int32_t index) {
  if (onRefreshItem) onRefreshItem(item, index);
}
