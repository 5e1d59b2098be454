#include "sdk/OnlineServices.h"

#include "game/GameHooks.h"
#include "sdk/FirebaseSystem.h"
#include "sdk/GameMessageUtil.h"
#include "sdk/NuvaSdk.h"
#include "sdk/PushNotificationSystem.h"
#include "sdk/RemoteConfigSystem.h"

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
}

}  // namespace Torvel
