#pragma once
#include <functional>
#include <string>

#include "core/Slots.h"

// What the game core asks of the tutorial. The tutorial fills them at start-up; unset: no tutorial runs.
struct TutorialHooks {
#define KASTEL_TUTORIAL_HOOKS(SLOT)                                               \
  /* A tutorial is running; unset: false. */                                      \
  SLOT(isTutoring, bool(), "tutorial/guide", false)                               \
  SLOT(runTutorWithName, void(const std::string& name), "tutorial/guide", void())
  KASTEL_SLOTS(TutorialHooks, KASTEL_TUTORIAL_HOOKS)

  static TutorialHooks& Get();
};
