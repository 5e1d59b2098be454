#pragma once
#include <memory>

#include "engine/Object.h"
#include "engine/Transform.h"
#include "engine/ui/Selectable.h"

class MergeItemData;

// What the board model and the view pools ask of the view that shows an item; the board view's
// item view derives from it. A selectable element, so it takes pointer events.
class MergeItemBase : public engine::Selectable {
 public:
  std::shared_ptr<MergeItemData> ItemData;
  engine::Ref<engine::Transform> spriteRootTran;
  engine::Ref<engine::GameObject> mainIconSprite;

  virtual void RefreshAllStates() {}
  virtual void ShowLockedOpenEffect(bool instant) { (void)instant; }
  virtual void ShowBoxBrokeEffect() {}
  // The open countdown started: the box stops jumping and shows its clock.
  virtual void StopBoxJumpTween() {}
  virtual void RefreshChargeAndClockState() {}
  virtual void PlayClearCDEffect() {}
  // Before the view goes back to the pool: its tweens stop. Errors are dropped.
  virtual void BeforeUnspawn();
};

// What the board model and the pools ask of a bubble view.
class BubbleItemBase : public engine::MonoBehaviour {
 public:
  virtual void UnlockBubble() {}
  // The bubble's per-frame work and floating stop.
  virtual void StopAllBubbleStates();
};
