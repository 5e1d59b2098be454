#include "board/view/MergeItem.h"

#include "engine/tween/Tween.h"

void MergeItem::BeforeUnspawn() {
  try {
    engine::tween::Kill(transform());
    if (spriteRootTran) engine::tween::Kill(spriteRootTran.get());
    engine::tween::Kill(this);
  } catch (...) {
  }
}

void BubbleItem::StopAllBubbleStates() {
  set_enabled(false);
  engine::tween::Kill(transform());
  engine::tween::Kill(this);
}
