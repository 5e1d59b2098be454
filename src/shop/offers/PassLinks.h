#pragma once
#include "core/Slots.h"

// What the pass and pot views ask of the app shell above them. The shell fills them at start-up;
// an unset entry does nothing.
struct PassLinks {
#define KASTEL_PASS_LINKS(SLOT)                                             \
  /* The play page redraws its battle pass mark (the pass panel closed). */ \
  SLOT(refreshBattlepassRedPoint, void(), "shell/menu", void())
  KASTEL_SLOTS(PassLinks, KASTEL_PASS_LINKS)

  static PassLinks& Get();
};
