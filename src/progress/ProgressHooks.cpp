/*
 * Keeps the one shared ProgressHooks object, emptied on reset, and answers the app version from
 * its hook if set, else from the SDK.
 */
#include "progress/ProgressHooks.h"

#include "core/Resettable.h"
#include "sdk/NuvaSdk.h"
#include "sdk/NuvaSdkBase.h"

ProgressHooks& ProgressHooks::Get() {
  static ProgressHooks h;
  static bool registered = false;
  core::EnsureReset(&h, registered, [] { Get() = ProgressHooks{}; });
  return h;
}

std::string ProgressHooks::AppVersion() {
  if (auto& f = Get().appVersion) return f();
  auto* sdk = Torvel::NuvaSdk::Instance();
  return sdk ? sdk->GetConfig(9) : std::string();
}
