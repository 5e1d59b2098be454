#include "sdk/OnlineServices.h"

#include "game/GameHooks.h"
#include "sdk/FirebaseSystem.h"
#include "sdk/GameMessageUtil.h"
#include "sdk/NuvaSdk.h"
#include "sdk/PushNotificationSystem.h"
#include "sdk/RemoteConfigSystem.h"
#include "sdk/SDKHelper.h"
#include "sdk/SdkText.h"

namespace Torvel {

void OnlineServices::Install() {
  NuvaSdkStartupHooks::remoteConfigInitialize() = [] { RemoteConfig::RemoteConfigSystem::Initialize(); };
  NuvaSdkStartupHooks::gameMessageInit() = [] { GameMessage::GameMessageUtil::Init(); };
  // Creating the cloud layer fills the error reports' player id.
  (void)Firebase::FirebaseSystem::Instance();
  auto& hooks = GameHooks::Get();
  if (!hooks.pushNotification) hooks.pushNotification = [] { PushNotificationSystem::Instance().PushNotification(); };
  if (!hooks.initPushNotification)
    hooks.initPushNotification = [] { PushNotificationSystem::Instance().InitSystem(); };
  // The loader's start-up steps that belong to these services.
  hooks.steps.emplace("SDKHelper.Instance", [] { SDKHelper::Instance(); });
  hooks.steps.emplace("FirebaseSystem.InitSystem", [] { Firebase::FirebaseSystem::Instance().InitSystem(); });
  hooks.steps.emplace("FirebaseSystem.SetCheckCloudDataFinish:false",
                      [] { Firebase::FirebaseSystem::Instance().SetCheckCloudDataFinish(false); });
  if (!hooks.signInAuto) {
    hooks.signInAuto = [](std::function<void(const std::string&)> ok,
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
