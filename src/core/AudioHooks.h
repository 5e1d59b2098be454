#pragma once
#include <functional>
#include <string>

namespace core {

// Sounds and haptics the game core asks for. Core owns them; its audio managers and
// VibrateSystem fill them at start-up. An unset entry plays nothing.
struct AudioHooks {
  // Sound catalogue entry played once ("Get_Coins", "btn_Receive", ...).
  std::function<void(const std::string& entry)> playEffect;
  std::function<void()> playBGM;
  // Haptic pulse: false selection, true success.
  std::function<void(bool success)> haptic;
  std::function<void(bool active)> setHapticsActive;

  static AudioHooks& Get();
  // Plays a sound catalogue entry once, when an audio manager is in place.
  static void Play(const std::string& entry);
};

}  // namespace core
