/*
 * Keeps the one shared ProgressLinks object, emptied on reset, and reads the app version from the
 * SDK, or gives empty text without an instance.
 */
#include "progress/ProgressLinks.h"

#include "core/Resettable.h"
#include "sdk/NuvaSdk.h"
#include "sdk/NuvaSdkBase.h"

ProgressLinks& ProgressLinks::Get() {
  static ProgressLinks h;
  static bool registered = false;
  core::EnsureReset(&h, registered, [] { Get() = ProgressLinks{}; });
  return h;
}

std::string ProgressLinks::AppVersion() {
  auto* sdk = Torvel::NuvaSdk::Instance();
  return sdk ? sdk->GetConfig(9) : std::string();
}
