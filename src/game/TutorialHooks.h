#pragma once
#include <functional>
#include <string>

#include "core/Slots.h"

// What the game core asks of the tutorial. The tutorial fills them at start-up; unset: no tutorial runs.
struct TutorialHooks {
#define KASTEL_TUTORIAL_HOOKS(SLOT)                                                                    \
  /* A tutorial is running; unset: false. */                                                           \
  SLOT(isTutoring, bool(), "tutorial/guide", false)                                                    \
  /* Starts the named tutorial; true when it runs. A caller sets its once-only flag only then, so a */ \
  /* start refused (another tutorial runs) is asked again at its next moment. Unset: false. */         \
  SLOT(runTutorWithName, bool(const std::string& name), "tutorial/guide", false)
  KASTEL_SLOTS(TutorialHooks, KASTEL_TUTORIAL_HOOKS)

  static TutorialHooks& Get();
};
