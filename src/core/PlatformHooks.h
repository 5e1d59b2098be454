#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "core/Slots.h"

namespace engine {
class Transform;
}

namespace core {
// The few doors from the core services to layers built above them (the native SDK facade, the cloud
// layer, the asset system). Each layer fills its hooks when it starts; an unset hook means the layer
// is absent and the call does nothing. Hooks should look their service up on each call, since
// single instances are replaced between tests.
struct PlatformHooks {
#define KASTEL_PLATFORM_HOOKS(SLOT)                                                              \
  /* Native SDK facade: its error log, and its configuration values by number. */                \
  SLOT(logErrorToNative, void(const std::string& errorMessage), "sdk", void())                   \
  SLOT(getConfigValue, std::string(int32_t key), "sdk", {})                                      \
  /* Cloud layer: the signed-in user's id and the last one cached. */                            \
  SLOT(firebaseID, std::string(), "sdk", {})                                                     \
  SLOT(lastCacheFirebaseID, std::string(), "sdk", {})                                            \
  /* The server's time in Unix ms; unset (no platform): the device clock's. */                   \
  SLOT(serverTimeMs, int64_t(), "sdk", 0)                                                        \
  /* Where idle pooled objects wait (the panel system's pool root); unset or none: the asset */  \
  /* system's own hidden root. */                                                                \
  SLOT(poolRoot, engine::Transform*(), "ui", nullptr)                                            \
  /* Drop every cached asset nothing refers to (on a low-memory notice). */                      \
  SLOT(unloadUnusedAssets, void(), "core", void())                                               \
  /* The player's sound switches (the game core's player data); unset: music on, effects off. */ \
  SLOT(musicOn, bool(), "game", true)                                                            \
  SLOT(effectOn, bool(), "game", false)
  KASTEL_SLOTS(core::PlatformHooks, KASTEL_PLATFORM_HOOKS)

  static PlatformHooks& Get() {
    static PlatformHooks h;
    return h;
  }
};

}  // namespace core
