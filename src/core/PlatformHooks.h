#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace core {

// The few doors from the core services to layers built above them (the native SDK facade, the cloud
// layer, the asset system). Each layer fills its hooks when it starts; an unset hook means the layer
// is absent and the call does nothing. Hooks should look their service up on each call, since
// single instances are replaced between tests.
struct PlatformHooks {
  // Native SDK facade: its error log, and its configuration values by number.
  std::function<void(const std::string& errorMessage)> logErrorToNative;
  std::function<std::string(int32_t key)> getConfigValue;
  // Cloud layer: the signed-in user's id and the last one cached.
  std::function<std::string()> firebaseID;
  std::function<std::string()> lastCacheFirebaseID;
  // Drop every cached asset nothing refers to (on a low-memory notice).
  std::function<void()> unloadUnusedAssets;
  // The player's sound switches (the game core's player data); unset: music on, effects off.
  std::function<bool()> musicOn;
  std::function<bool()> effectOn;

  static PlatformHooks& Get() {
    static PlatformHooks h;
    return h;
  }
};

}  // namespace core
