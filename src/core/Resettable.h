#pragma once
#include <functional>

#include "engine/Singletons.h"

namespace core {

// Registers a process-wide state's reset once; the registry forgets it after a reset, so the next
// use registers again.
inline void EnsureReset(void* key, bool& registered, std::function<void()> reset) {
  if (registered) return;
  registered = true;
  engine::SingletonRegistry::Register(key, [&registered, reset = std::move(reset)] {
    registered = false;
    reset();
  });
}

}  // namespace core
