/*
 * Holds the single hook table, built on first use, whose registered reset assigns a fresh one.
 */
#include "sdk/SdkHooks.h"

#include "core/Resettable.h"

namespace Torvel {

SdkHooks& SdkHooks::Get() {
  static SdkHooks h;
  static bool registered = false;
  core::EnsureReset(&h, registered, [] { Get() = SdkHooks{}; });
  return h;
}

}  // namespace Torvel
