#pragma once
#include <cstdint>
#include <functional>
#include <string>

namespace Torvel {

// Cloud and notification calls the game core makes into the SDK layer. The SDK owns them and fills
// them when its online services install; an unset entry does nothing.
struct SdkHooks {
  // Cloud layer and activities.
  std::function<void()> tryUploadToFirestoreData;
  std::function<void()> uploadActivityData;
  std::function<void()> pushNotification;
  std::function<void()> initPushNotification;
  // Automatic sign-in: the callbacks take a result name, or (code, message).
  std::function<void(std::function<void(const std::string&)>, std::function<void(int32_t, const std::string&)>)>
      signInAuto;

  static SdkHooks& Get();
};

}  // namespace Torvel
