#pragma once
#include <cstdint>

// The haptics package's kinds.
enum class HapticTypes : int32_t {
  Selection = 0,
  Success = 1,
  Warning = 2,
  Failure = 3,
  LightImpact = 4,
  MediumImpact = 5,
  HeavyImpact = 6,
  RigidImpact = 7,
  SoftImpact = 8,
  None = 9
};

// Haptics are off in this game: the switch always turns them off and no request vibrates.
class VibrateSystem {
 public:
  static void SetHapticsActive(bool) {
    try {
      HapticsActive() = false;
    } catch (...) {
    }
  }
  static void Haptic(HapticTypes) {}
  // The package's global switch.
  static bool& HapticsActive() {
    static bool active = false;
    return active;
  }
};
