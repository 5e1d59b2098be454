/*
 * Kills the tweens tied to an item or bubble view, so none keeps driving it after release or
 * disabling.
 */
#include "board/model/MergeItemViews.h"

#include "engine/tween/Tween.h"

void MergeItemBase::BeforeUnspawn() {
  try {
    engine::tween::Kill(transform());
    if (spriteRootTran) engine::tween::Kill(spriteRootTran.get());
    engine::tween::Kill(this);
  } catch (...) {
  }
}

void BubbleItemBase::StopAllBubbleStates() {
  set_enabled(false);
  engine::tween::Kill(transform());
  engine::tween::Kill(this);
}
