/*
 * Keeps the process-wide application and screen settings that game code reads through static
 * calls. Two lazily created structs hold everything, and the host fills them through Configure and
 * the setters. Nothing here queries a display or the network; the language alone is read from the
 * environment, anew on each call. There is no locking.
 */
#include "engine/Application.h"

#include <cstdlib>

#include "engine/Runtime.h"

namespace engine {
namespace {
struct AppState {
  std::string profile;
  std::string assets;
  std::string version = KASTEL_VERSION;
  std::string identifier = "kastel";
  bool focused = true;
  NetworkReachability reach = NetworkReachability::ReachableViaLocalAreaNetwork;
};
// A function-local static is built on first use, so it is ready even when another file's static
// initializer asks for it.
AppState& A() {
  static AppState a;
  return a;
}
struct ScreenState {
  int32_t w = 1080, h = 1920;
  int32_t hz = 60;
  float dpi = 420;
  Rect safe{0, 0, 1080, 1920};
  // While false, the safe rectangle above is ignored and the whole screen counts as safe.
  bool customSafe = false;
  bool multiTouch = true;
  int32_t sleep = -2;
};
ScreenState& S() {
  static ScreenState s;
  return s;
}
}  // namespace

const std::string& Application::persistentDataPath() {
  return A().profile;
}
const std::string& Application::streamingAssetsPath() {
  return A().assets;
}
const std::string& Application::version() {
  return A().version;
}
const std::string& Application::identifier() {
  return A().identifier;
}
RuntimePlatform Application::platform() {
  return RuntimePlatform::LinuxPlayer;
}
bool Application::isPlaying() {
  return Runtime::Current() != nullptr;
}
bool Application::isFocused() {
  return A().focused;
}
NetworkReachability Application::internetReachability() {
  return A().reach;
}
// Reachability is whatever was last stored here; reading it never probes a connection.
void Application::set_internetReachability(NetworkReachability r) {
  A().reach = r;
}
// Files a request with the runtime, and does nothing when none is current.
void Application::Quit() {
  if (Runtime* rt = Runtime::Current()) rt->RequestQuit();
}
// Opening the address is left to whoever listens to urlOpened.
void Application::OpenURL(const std::string& url) {
  urlOpened().Invoke(url);
}
Event<>& Application::lowMemory() {
  static Event<> e;
  return e;
}
Event<>& Application::quitting() {
  static Event<> e;
  return e;
}
Event<bool>& Application::focusChanged() {
  static Event<bool> e;
  return e;
}
Event<const std::string&>& Application::urlOpened() {
  static Event<const std::string&> e;
  return e;
}
// Focus goes back to true, while version, identifier and reachability keep their values.
void Application::Configure(const std::string& profileDir, const std::string& assetsDir) {
  A().profile = profileDir;
  A().assets = assetsDir;
  A().focused = true;
}
void Application::SetFocused(bool f) {
  A().focused = f;
}

// Matches whole codes, so a language without an entry gives Unknown, not English.
SystemLanguage Application::systemLanguage() {
  std::string code = DeviceLanguageCode();
  if (code == "en") return SystemLanguage::English;
  if (code == "es") return SystemLanguage::Spanish;
  if (code == "de") return SystemLanguage::German;
  if (code == "fr") return SystemLanguage::French;
  if (code == "it") return SystemLanguage::Italian;
  if (code == "pt-BR" || code == "pt") return SystemLanguage::Portuguese;
  if (code == "ko") return SystemLanguage::Korean;
  if (code == "ja") return SystemLanguage::Japanese;
  if (code == "ru") return SystemLanguage::Russian;
  if (code == "id") return SystemLanguage::Indonesian;
  if (code == "tr") return SystemLanguage::Turkish;
  if (code == "nl") return SystemLanguage::Dutch;
  if (code == "zh-TW") return SystemLanguage::ChineseTraditional;
  if (code == "zh-CN") return SystemLanguage::ChineseSimplified;
  if (code == "th") return SystemLanguage::Thai;
  if (code == "vi") return SystemLanguage::Vietnamese;
  return SystemLanguage::Unknown;
}

// Takes the first non-empty variable in the POSIX order of precedence; one set to an empty string
// is passed over like an unset one.
std::string DeviceLanguageCode() {
  const char* vars[] = {"LC_ALL", "LC_MESSAGES", "LANG"};
  std::string v;
  for (const char* name : vars) {
    const char* e = std::getenv(name);
    if (e && *e) {
      v = e;
      break;
    }
  }
  // Cuts the encoding and modifier: "de_AT.UTF-8" becomes "de_AT", and then "de" below.
  size_t cut = v.find_first_of(".@");
  if (cut != std::string::npos) v = v.substr(0, cut);
  if (v.empty() || v == "C" || v == "POSIX") return "en";
  std::string lang = v.substr(0, v.find('_'));
  std::string region = v.find('_') != std::string::npos ? v.substr(v.find('_') + 1) : "";
  // Chinese is the one language whose region matters: "zh_HK" gives zh-TW, while "zh_SG" or plain
  // "zh" gives zh-CN. Portuguese of any region becomes pt-BR.
  if (lang == "zh") return (region == "TW" || region == "HK" || region == "MO") ? "zh-TW" : "zh-CN";
  if (lang == "pt") return "pt-BR";
  return lang;
}

int32_t Screen::width() {
  return S().w;
}
int32_t Screen::height() {
  return S().h;
}
float Screen::dpi() {
  return S().dpi;
}
Resolution Screen::currentResolution() {
  return {S().w, S().h, S().hz};
}
Rect Screen::safeArea() {
  // The fallback is built from the current size, so it follows SetSize; a custom area stays as
  // given until cleared.
  return S().customSafe ? S().safe : Rect(0, 0, static_cast<float>(S().w), static_cast<float>(S().h));
}
bool Screen::multiTouchEnabled() {
  return S().multiTouch;
}
void Screen::set_multiTouchEnabled(bool v) {
  S().multiTouch = v;
}
int32_t Screen::sleepTimeout() {
  return S().sleep;
}
void Screen::set_sleepTimeout(int32_t v) {
  S().sleep = v;
}
void Screen::SetSize(int32_t w, int32_t h) {
  S().w = w;
  S().h = h;
}
void Screen::SetRefreshRate(int32_t hz) {
  S().hz = hz;
}
void Screen::SetSafeArea(Rect r) {
  S().safe = r;
  S().customSafe = true;
}
void Screen::ClearSafeArea() {
  S().customSafe = false;
}
void Screen::SetDpi(float dpi) {
  S().dpi = dpi;
}
// Also drops the custom safe area, multi-touch and sleep settings, not just the size.
void Screen::Reset() {
  S() = ScreenState{};
}

}  // namespace engine
