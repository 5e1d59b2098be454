#pragma once
#include <memory>

#include "board/model/MergeItemViews.h"
#include "engine/GameObject.h"
#include "engine/Transform.h"

class MergeItemData;

// The view of one board item, in the least form the pools need; the board view grows it.
class MergeItem : public MergeItemBase {
 public:
  std::shared_ptr<MergeItemData> ItemData;
  engine::Ref<engine::Transform> spriteRootTran;
  engine::Ref<engine::GameObject> mainIconSprite;

  // Before the view goes back to the pool: its tweens stop. Errors are dropped.
  virtual void BeforeUnspawn();
};

// The view of an item wrapped in a bubble, in its least form.
class BubbleItem : public BubbleItemBase {
 public:
  // The bubble component turns off and its floating tween stops.
  virtual void StopAllBubbleStates();
};
