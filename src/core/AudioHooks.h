#pragma once
#include <functional>
#include <string>

#include "core/Slots.h"

namespace core {
// Sounds and haptics the game core asks for. Core owns them; its audio managers and
// VibrateSystem fill them at start-up. An unset entry plays nothing.
struct AudioHooks {
#define KASTEL_AUDIO_HOOKS(SLOT)                                             \
  /* Sound catalogue entry played once ("Get_Coins", "btn_Receive", ...). */ \
  SLOT(playEffect, void(const std::string& entry), "core", void())           \
  SLOT(playBGM, void(), "core", void())                                      \
  /* Haptic pulse: false selection, true success. */                         \
  SLOT(haptic, void(bool success), "core", void())                           \
  SLOT(setHapticsActive, void(bool active), "core", void())
  KASTEL_SLOTS(core::AudioHooks, KASTEL_AUDIO_HOOKS)

  static AudioHooks& Get();
  // Plays a sound catalogue entry once, when an audio manager is in place.
  static void Play(const std::string& entry);
};

}  // namespace core
