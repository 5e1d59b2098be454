#pragma once
#include <memory>

#include "core/Resettable.h"

namespace promo {

// One process-wide instance of a plain promotion class, made on first use and dropped by the
// singleton reset (tests), so every run starts with a fresh one.
template <class T>
T& Instance() {
  static std::unique_ptr<T> slot;
  static bool registered = false;
  core::EnsureReset(&slot, registered, [] { slot.reset(); });
  if (!slot) slot.reset(new T());
  return *slot;
}

}  // namespace promo
