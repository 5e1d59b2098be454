#pragma once
#include <cstdint>
#include <functional>
#include <string>

#include "core/Slots.h"

namespace Torvel {
// Cloud and notification calls the game core makes into the SDK layer. The SDK owns them and fills
// them when its online services install; an unset entry does nothing.
struct SdkHooks {
#define KASTEL_SDK_HOOKS(SLOT)                                                                                      \
  /* Cloud layer and activities. */                                                                                 \
  SLOT(tryUploadToFirestoreData, void(), "cloud save", void())                                                      \
  /* A write of the player's cloud save is on its way (the team server reads the level there). */                   \
  SLOT(isCloudUploadInFlight, bool(), "cloud save", false)                                                          \
  SLOT(uploadActivityData, void(), "events", void())                                                                \
  SLOT(pushNotification, void(), "sdk", void())                                                                     \
  SLOT(initPushNotification, void(), "sdk", void())                                                                 \
  /* Automatic sign-in: the callbacks take a result name, or (code, message). */                                    \
  SLOT(signInAuto, void(std::function<void(const std::string&)>, std::function<void(int32_t, const std::string&)>), \
       "sdk", void())
  KASTEL_SLOTS(Torvel::SdkHooks, KASTEL_SDK_HOOKS)

  static SdkHooks& Get();
};

}  // namespace Torvel
