/*
 * Owns the one hook table and gives core::EnsureReset the way to empty it.
 */
#include "game/TutorialHooks.h"

#include "core/Resettable.h"

TutorialHooks& TutorialHooks::Get() {
  static TutorialHooks h;
  static bool registered = false;
  core::EnsureReset(&h, registered, [] { Get() = TutorialHooks{}; });
  return h;
}
