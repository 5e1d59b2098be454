// Native callback texts into the listener: whatever the text, no crash, no partial event, and the
// held-back stores stay within their bound. Also checks the text conversions against each other.
#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/Debug.h"
#include "engine/GameObject.h"
#include "engine/Runtime.h"
#include "sdk/NuvaSdkListener.h"
#include "sdk/SdkText.h"

namespace {

using Torvel::NuvaSdkListener;
using Torvel::SdkText;

// The first input byte picks an entry by its index, so adding, removing or reordering names
// changes which callback a saved corpus input reaches.
const char* const kCallbacks[] = {
    "onPaymentSuccess",
    "onPaymentSuccessWithPayload",
    "onPaymentFail",
    "onPaymentFailure",
    "onPaymentCanceled",
    "onPaymentSystemError",
    "onPaymentSystemValid",
    "onPaymentSuccessWithPurchase",
    "onConsumeError",
    "onCheckSubscriptionResult",
    "onRestoreSuccess",
    "onReceiveReward",
    "adReward",
    "onFullAdClosed",
    "onAdShow",
    "onAdClicked",
    "adDidClick",
    "adLoaded",
    "adShowFailed",
    "adDidShown",
    "adDidClose",
    "onSilentLoginGoogle",
    "onLogoutGoogle",
    "onReceiveLoginResult",
    "onReceiveChallengeResult",
    "onSubmitSuccess",
    "onLoadSuccess",
    "onUpdateLeaderBoard",
    "onUpdateAchievement",
    "onInAppMessageDisplayed",
    "onDeepLinkReceived",
    "onNetworkChanged",
    "onServerResult",
    "onCacheUrlResult",
    "onFirestoreReadData",
    "CompletedLoadPayData",
    "OnHandlePaymentPurchaseData",
};

// Holds the headless runtime and the listener that the inputs share. The runtime is owned here;
// the listener is a plain pointer that this struct never deletes.
struct World {
  std::unique_ptr<engine::Runtime> runtime;
  NuvaSdkListener* listener = nullptr;
  World() {
    engine::Debug::SetEchoLevel(engine::LogType::Error);
    engine::RuntimeOptions o;
    o.profileDir = (std::filesystem::temp_directory_path() / "kastel-fuzz-callbacks").string();
    o.virtualClock = true;
    o.headless = true;
    o.logToFile = false;
    runtime = std::make_unique<engine::Runtime>(o);
    // Fetched only once the runtime has been built.
    listener = NuvaSdkListener::Instance();
  }
};

// A handler for any event signature that ignores its arguments, so a subscribed run exercises the
// listener's own reading and dispatch.
template <class... A>
std::function<void(A...)> Sink() {
  return [](A...) {};
}

void CheckConversions(const std::string& text) {
  int32_t a = 0;
  int64_t b = 0;
  bool ok32 = SdkText::ParseInt32(text, a);
  bool ok64 = SdkText::ParseInt64(text, b);
  // Whatever reads as 32 bits must read as 64 bits with the same value.
  if (ok32 && (!ok64 || b != a)) __builtin_trap();
  // The reverse holds only within the 32-bit range: "2147483647" must pass both readers, while
  // "2147483648" may pass the 64-bit one alone.
  if (ok64 && !ok32 && b >= INT32_MIN && b <= INT32_MAX) __builtin_trap();
  if (text.size() >= sizeof(float)) {
    float f;
    // Copying the raw bytes reaches any bit pattern, NaN and infinities included, without an
    // unaligned read.
    std::memcpy(&f, text.data(), sizeof f);
    // Written with 7 significant digits, as the platform writes a float: the text reads back, and
    // what it reads back as is written as the same text.
    float back = 0;
    std::string written = SdkText::FloatToText(f);
    if (!SdkText::ParseFloat(written, back)) __builtin_trap();
    // Texts are compared rather than floats, because seven digits can round the value and NaN
    // never equals itself.
    if (SdkText::FloatToText(back) != written) __builtin_trap();
  }
  auto parts = SdkText::SplitFirst(text, '|', 2);
  // The second part must keep any later separators: splitting "7|a|b" into "7" and "a" would lose
  // the tail and trap.
  if (parts.size() == 2 && parts[0] + "|" + parts[1] != text) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Built on the first call and kept, so what one input leaves in the listener is still there for
  // the next.
  static World world;
  if (size < 2) return 0;
  // The modulo keeps any byte in range: with 37 names, byte 40 gives index 3, "onPaymentFailure".
  const char* callback = kCallbacks[data[0] % (sizeof kCallbacks / sizeof kCallbacks[0])];
  const bool listening = data[1] & 1;
  std::string text(reinterpret_cast<const char*>(data + 2), size - 2);
  CheckConversions(text);

  // Declared at function level so the subscriptions outlive the message and the bound check.
  std::vector<engine::Subscription> subs;
  if (listening) {
#define NUVA_FUZZ_SUBSCRIBE(name, ...) subs.push_back(NuvaSdkListener::name().Add(Sink<__VA_ARGS__>()));
    NUVA_SDK_LISTENER_EVENTS(NUVA_FUZZ_SUBSCRIBE)
#undef NUVA_FUZZ_SUBSCRIBE
  }
  engine::SendMessage("NuvaSdkListener", callback, text);
  // A store that is null counts as within the bound.
  auto bounded = [](const auto& store) { return !store || store->size() <= NuvaSdkListener::kMaxHeldBack; };
  if (!bounded(NuvaSdkListener::LastPaySuccessData()) || !bounded(NuvaSdkListener::LastPayWithLoadSuccessData()) ||
      !bounded(NuvaSdkListener::OnPaymentSuccessWithPurchaseDelayQueue()) ||
      NuvaSdkListener::inAppMessageDisplayed_DelayDisplay().size() > NuvaSdkListener::kMaxHeldBack)
    __builtin_trap();
  return 0;
}
