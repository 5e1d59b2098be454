#include "sdk/NuvaSdk.h"

#include <locale>
#include <string>

#include "core/GameUtil.h"
#include "core/PlatformHooks.h"
#include "engine/Clock.h"
#include "engine/NativeBridge.h"
#include "engine/Singletons.h"
#include "sdk/NuvaSdk_Android.h"
#include "sdk/OnlineServices.h"

namespace Torvel {

std::unique_ptr<NuvaSdkBase>& NuvaSdk::_instance() {
  static std::unique_ptr<NuvaSdkBase> instance;
  return instance;
}

namespace {

// The core services report errors and read configuration values through the facade.
void FillCoreHooks() {
  auto& h = core::PlatformHooks::Get();
  h.logErrorToNative = [](const std::string& errorMessage) { NuvaSdk::Instance()->LogError(errorMessage); };
  h.getConfigValue = [](int32_t key) { return NuvaSdk::Instance()->GetConfig(key); };
  h.serverTimeMs = [] { return NuvaSdk::GetServerTimeMs(); };
}

// Filled as soon as the facade is part of the program, before anything reports an error.
const bool kCoreHooksFilled = (FillCoreHooks(), true);

}  // namespace

NuvaSdkBase* NuvaSdk::Instance() {
  auto& inst = _instance();
  if (!inst) {
    (void)kCoreHooksFilled;
    FillCoreHooks();
    // The online services join the facade's start-up (remote configuration, game messages, sign-in).
    OnlineServices::Install();
    inst = std::make_unique<NuvaSdk_Android>();
    engine::SingletonRegistry::Register(&_instance(), [] {
      _instance().reset();
      NuvaSdk_Android::showBarDisplay = false;
    });
  }
  return inst.get();
}

int64_t NuvaSdk::GetServerTimeMs() {
  const int64_t served = engine::NativeBridge::AsLong(engine::NativeBridge::Call("getServerTime"), 0);
  return served > 0 ? served : engine::DateTimeOffset::UtcNow().ToUnixTimeMilliseconds();
}

double NuvaSdk::GetCurrentTimeInMills() {
  const engine::Clock& clock = engine::Clock::Current();
  // Local wall time, as the device shows it, counted from the Unix epoch.
  constexpr int64_t kUnixEpochTicks = 621355968000000000LL;
  int64_t localTicks = clock.UtcNow().Ticks() + clock.UtcOffsetMinutes() * engine::TimeSpan::TicksPerMinute;
  return static_cast<double>(localTicks - kUnixEpochTicks) / static_cast<double>(engine::TimeSpan::TicksPerMillisecond);
}

std::function<void()>& NuvaSdkStartupHooks::remoteConfigInitialize() {
  static std::function<void()> fn;
  return fn;
}

std::function<void()>& NuvaSdkStartupHooks::gameMessageInit() {
  static std::function<void()> fn;
  return fn;
}

void SdkStartupSteps::SwitchEngineLogOff() {
  GameUtil::UnEnableDebug();
}

void SdkStartupSteps::UseEnglishCulture() {
  // The classic locale writes and reads numbers as "en" does (point as decimal separator).
  std::locale::global(std::locale::classic());
}

}  // namespace Torvel
