#include "game/EventsHooks.h"

#include "core/Resettable.h"

EventsHooks& EventsHooks::Get() {
  static EventsHooks h;
  static bool registered = false;
  core::EnsureReset(&h, registered, [] { Get() = EventsHooks{}; });
  return h;
}
