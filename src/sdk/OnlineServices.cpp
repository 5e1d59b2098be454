#include "sdk/OnlineServices.h"

#include "core/StartupSteps.h"
#include "sdk/FirebaseSystem.h"
#include "sdk/GameMessageUtil.h"
#include "sdk/NuvaSdk.h"
#include "sdk/PushNotificationSystem.h"
#include "sdk/RemoteConfigSystem.h"
#include "sdk/SDKHelper.h"
#include "sdk/SdkHooks.h"
#include "sdk/SdkText.h"

namespace Torvel {

// The loader's start-up steps that belong to these services. They are registered at start-up, not
// when the SDK is first made: the first of them is what makes it.
void OnlineServices::InstallSteps() {
  auto& steps = core::StartupSteps::Get().steps;
  steps.emplace("SDKHelper.Instance", [] { SDKHelper::Instance(); });
  steps.emplace("FirebaseSystem.InitSystem", [] { Firebase::FirebaseSystem::Instance().InitSystem(); });
  steps.emplace("FirebaseSystem.SetCheckCloudDataFinish:false",
                [] { Firebase::FirebaseSystem::Instance().SetCheckCloudDataFinish(false); });
}

void OnlineServices::Install() {
  NuvaSdkStartupHooks::remoteConfigInitialize() = [] { RemoteConfig::RemoteConfigSystem::Initialize(); };
  NuvaSdkStartupHooks::gameMessageInit() = [] { GameMessage::GameMessageUtil::Init(); };
  // Creating the cloud layer fills the error reports' player id.
  (void)Firebase::FirebaseSystem::Instance();
  if (!Torvel::SdkHooks::Get().pushNotification)
    Torvel::SdkHooks::Get().pushNotification = [] { PushNotificationSystem::Instance().PushNotification(); };
  if (!Torvel::SdkHooks::Get().initPushNotification)
    Torvel::SdkHooks::Get().initPushNotification = [] { PushNotificationSystem::Instance().InitSystem(); };
  InstallSteps();
  if (!Torvel::SdkHooks::Get().signInAuto) {
    Torvel::SdkHooks::Get().signInAuto = [](std::function<void(const std::string&)> ok,
                                            std::function<void(int32_t, const std::string&)> fail) {
      Firebase::FirebaseSystem::Instance().SignInAuto(
          std::move(ok), [fail = std::move(fail)](const std::string& code, const std::string& message) {
            // The loader's callback takes a number; the sign-in service's codes are texts.
            int32_t n = -1;
            SdkText::ParseInt32(code, n);
            if (fail) fail(n, message);
          });
    };
  }
}

}  // namespace Torvel
