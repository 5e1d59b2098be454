#pragma once
#include <cstdint>
#include <functional>
#include <memory>

namespace Torvel {

class NuvaSdkBase;

// Holder of the one facade to the native SDK, and the enumerations that travel with its callbacks.
class NuvaSdk {
 public:
  enum class GoogleEventType : int32_t {
    SilentLoginSuccess = 0,
    SilentLoginFailed = 1,
    LoginSuccess = 2,
    LoginFailed = 3,
    LogoutSuccess = 4,
    LogoutFailed = 5,
    UpdateLeaderBoardSuccess = 6,
    UpdateLeaderBoardFailed = 7,
    UpdateAchievementSuccess = 8,
    UpdateAchievementFailed = 9,
  };

  enum class AdEventType : int32_t {
    FullAdLoadCompleted = 1,
    FullAdLoadFailed = 2,
    RewardAdLoadFailed = 3,
    RewardAdLoadCompleted = 4,
    RewardAdShown = 5,
    RewardAdShowFinished = 6,
    RewardAdShowFailed = 7,
    RewardAdClosed = 8,
    RewardAdClicked = 9,
    FullAdClosed = 10,
    FullAdShown = 11,
    FullAdClicked = 12,
    BannerAdClicked = 13,
    CrossAdClicked = 14,
    AdLoadCompleted = 15,
    AdLoadFailed = 16,
    AdShown = 17,
    AdClosed = 18,
    AdClicked = 19,
    IconAdClicked = 20,
    NativeAdClicked = 21,
  };

  enum class PaymentResult : int32_t {
    Success = 1,
    Failed = 2,
    Cancel = 3,
    PaymentSystemError = 4,
    PaymentSystemValid = 5,
  };

  enum class SnsEventType : int32_t {
    LoginSuccess = 1,
    LoginFailed = 2,
    InviteSuccess = 3,
    InviteFailed = 4,
    ChallengeSuccess = 5,
    ChallengeFailed = 6,
    LikeSuccess = 7,
    LikeFailed = 8,
    ShareSuccess = 9,
    ShareFailed = 10,
    ShareCancel = 11,
  };

  // Bit flags; 1, 2 and 256 are not used.
  enum class LocalPushType : int32_t {
    NoCycle = 0,
    YearCycle = 4,
    MonthCycle = 8,
    DayCycle = 16,
    HourCycle = 32,
    MinuteCycle = 64,
    SecondCycle = 128,
    WeekDayCycle = 512,
    WeekDayOrDinalCycle = 1024,
  };

  enum class FullAdType : int32_t { once = 0, back = 1, flash = 2, settle = 3, none = 4 };

  enum class NetworkStatus : int32_t {
    StatusUnknown = -1,
    StatusNotReachable = 0,
    StatusReachableViaWWAN = 1,
    StatusReachableViaWiFi = 2,
    StatusReachable = 3,
  };

  NuvaSdk() = delete;

  // The facade; the bridge-backed one is created on first use whatever the platform.
  static NuvaSdkBase* Instance();
  // The server's time in Unix ms, read from the platform at once (the device clock's where the
  // platform has none); asked before the facade is made, by the timer system.
  static int64_t GetServerTimeMs();
  // Milliseconds since 1970-01-01 of the device's local clock time, fractions included.
  static double GetCurrentTimeInMills();

 private:
  static std::unique_ptr<NuvaSdkBase>& _instance();
};

// Services of later layers that the start-up calls when they are present (remote configuration,
// game messages). Empty hooks are skipped.
struct NuvaSdkStartupHooks {
  static std::function<void()>& remoteConfigInitialize();
  static std::function<void()>& gameMessageInit();
};

// The start-up steps both facades share.
struct SdkStartupSteps {
  // Switches the engine's log output off (the fallback start-up does this).
  static void SwitchEngineLogOff();
  // Number and text formatting as "en", whatever the host locale says.
  static void UseEnglishCulture();
};

}  // namespace Torvel
