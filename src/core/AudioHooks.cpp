/*
 * Keeps the one set of audio hooks, returns it to defaults on a registry reset, and plays an
 * effect when that slot is filled.
 */
#include "core/AudioHooks.h"

#include "core/Resettable.h"

namespace core {

AudioHooks& AudioHooks::Get() {
  static AudioHooks h;
  static bool registered = false;
  core::EnsureReset(&h, registered, [] { Get() = AudioHooks{}; });
  return h;
}

void AudioHooks::Play(const std::string& entry) {
  if (auto& f = Get().playEffect) f(entry);
}

}  // namespace core
