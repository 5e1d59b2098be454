#pragma once
#include "engine/Component.h"
#include "engine/ui/Selectable.h"

// What the board model asks of the view that shows an item; the board view's item view derives from
// it. A selectable element, so the view takes pointer events.
class MergeItemBase : public engine::Selectable {
 public:
  virtual void RefreshAllStates() {}
  virtual void ShowLockedOpenEffect(bool instant) { (void)instant; }
  virtual void ShowBoxBrokeEffect() {}
  // The open countdown started: the box stops jumping and shows its clock.
  virtual void StopBoxJumpTween() {}
  virtual void RefreshChargeAndClockState() {}
  virtual void PlayClearCDEffect() {}
};

// What the board model asks of a bubble view.
class BubbleItemBase : public engine::MonoBehaviour {
 public:
  virtual void UnlockBubble() {}
};
