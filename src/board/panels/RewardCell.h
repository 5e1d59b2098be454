#pragma once

#include "core/MergeRewardItem.h"
#include "engine/Component.h"

namespace engine {
class Button;
class Text;
class Transform;
}  // namespace engine

// One reward of an offer's list: the kind caption, the item picture, the count (an item's level)
// and the item-tip button. The offer popups' cells are this one component under their own names.
class RewardCell : public engine::MonoBehaviour {
 public:
  engine::Text* text_kind = nullptr;
  engine::Transform* ItemContainer = nullptr;
  engine::Text* text_count = nullptr;
  engine::Button* btn_InfoTips = nullptr;
  MergeRewardItem rewardItem;
  bool hasReward = false;

  void SetData(const MergeRewardItem& reward);

  // Binds the cell's widgets by their names, for a registered cell class.
  template <class Entry>
  static Entry& BindWidgets(Entry& entry) {
    return entry.template Bind<engine::Text>("text_kind", &RewardCell::text_kind)
        .template Bind<engine::Transform>("ItemContainer", &RewardCell::ItemContainer)
        .template Bind<engine::Text>("text_count", &RewardCell::text_count)
        .template Bind<engine::Button>("btn_InfoTips", &RewardCell::btn_InfoTips);
  }
};
