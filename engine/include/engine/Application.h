#pragma once
#include <cstdint>
#include <string>

#include "engine/Event.h"
#include "engine/Math.h"

namespace engine {

enum class RuntimePlatform : int32_t { LinuxPlayer = 13, Android = 11, IPhonePlayer = 8 };
enum class NetworkReachability : int32_t {
  NotReachable = 0,
  ReachableViaCarrierDataNetwork = 1,
  ReachableViaLocalAreaNetwork = 2
};
enum class SystemLanguage : int32_t {
  Unknown = 0,
  English,
  Spanish,
  German,
  French,
  Italian,
  Portuguese,
  Korean,
  Japanese,
  Russian,
  Indonesian,
  Turkish,
  Dutch,
  ChineseSimplified,
  ChineseTraditional,
  Chinese,
  Thai,
  Vietnamese
};
// Language code of the device ("en", "pt-BR", "zh-TW", ...) from the environment (LANG, LC_ALL).
std::string DeviceLanguageCode();

class Application {
 public:
  static const std::string& persistentDataPath();
  static const std::string& streamingAssetsPath();  // the assets folder
  static const std::string& version();
  static const std::string& identifier();
  static RuntimePlatform platform();
  static bool isPlaying();
  static bool isFocused();
  static NetworkReachability internetReachability();
  static void set_internetReachability(NetworkReachability r);
  static SystemLanguage systemLanguage();
  // Asks the runtime to stop after this frame.
  static void Quit();
  static void OpenURL(const std::string& url);
  static Event<>& lowMemory();
  static Event<>& quitting();
  static Event<bool>& focusChanged();
  static Event<const std::string&>& urlOpened();

  // Set up by the runtime.
  static void Configure(const std::string& profileDir, const std::string& assetsDir);
  static void SetFocused(bool f);
};

struct Resolution {
  int32_t width = 1080, height = 1920;
  int32_t refreshRate = 60;
};

class Screen {
 public:
  static int32_t width();
  static int32_t height();
  static float dpi();
  static Resolution currentResolution();
  static Rect safeArea();
  static bool multiTouchEnabled();
  static void set_multiTouchEnabled(bool);
  static int32_t sleepTimeout();
  static void set_sleepTimeout(int32_t);
  // Set by the window or the test.
  static void SetSize(int32_t w, int32_t h);
  static void SetRefreshRate(int32_t hz);
  static void SetSafeArea(Rect r);
  // Back to the whole screen.
  static void ClearSafeArea();
  static void SetDpi(float dpi);
  static void Reset();
};

}  // namespace engine
