#pragma once
#include <memory>

#include "core/MergeRewardItem.h"
#include "engine/Component.h"
#include "engine/Object.h"

namespace engine {
class Button;
class GameObject;
class Text;
class Transform;
}  // namespace engine
class MergeItemDefinition;

// One reward in a reward popup: picture, item name and level, info button and the double badge.
class Item_GiftBag : public engine::MonoBehaviour {
 public:
  engine::Transform* itemRoot = nullptr;
  engine::Text* text_name = nullptr;
  engine::Text* text_lv = nullptr;
  engine::Button* btnInfo = nullptr;
  engine::Transform* doubleTrans = nullptr;
  engine::Ref<engine::GameObject> _itemObj;
  std::shared_ptr<MergeItemDefinition> mData;

  static void Register();
  void Start() override;
  void SetData(const MergeRewardItem& reward);
  void ShowDouble(float delay);

 private:
  void OnInfo();
};
