// Sections:
//   lifecycle
//   held-back stores
//   payments and purchases
//   advertisements
//   cloud documents, functions and chat
//   sign-in and social services
//   leaderboards and achievements
//   start-up, configuration, messages and promotion
//   network, server and device storage

#include "sdk/NuvaSdkListener.h"

#include <memory>
#include <utility>
#include <vector>

#include "core/LogUtils.h"
#include "engine/Debug.h"
#include "engine/GameObject.h"
#include "engine/Runtime.h"
#include "engine/Scene.h"
#include "engine/Singletons.h"
#include "sdk/NuvaSdkBase.h"
#include "sdk/SdkText.h"

namespace Torvel {

using AdEventType = NuvaSdk::AdEventType;
using PaymentResult = NuvaSdk::PaymentResult;
using GoogleEventType = NuvaSdk::GoogleEventType;
using SnsEventType = NuvaSdk::SnsEventType;

namespace {

// Process-wide state of the listener: outlives the object and scene changes, forgotten on reset.
struct ListenerStatics {
// The event list is a macro that is expanded twice: here it makes one event member per entry, and
// further down it makes the accessor with the same name. An event added to the list gets both, so
// storage and accessor cannot drift apart. The argument types are variadic because they contain
// commas.
#define NUVA_SDK_EVENT_MEMBER(name, ...) engine::Event<__VA_ARGS__> name;
  NUVA_SDK_LISTENER_EVENTS(NUVA_SDK_EVENT_MEMBER)
#undef NUVA_SDK_EVENT_MEMBER
  engine::Ref<NuvaSdkListener> instance;
  // Raw billing ids of successes that arrived while OnPaymentEvent had no listener. Unset means
  // nothing is held back; CompletedLoadPayData sets it back to unset once the last entry is
  // handled.
  std::optional<std::deque<std::string>> lastPaySuccessData;
  // Same idea for OnPaymentWithPayloadEvent, with the whole "id|payload" text kept unparsed until
  // the replay.
  std::optional<std::deque<std::string>> lastPayWithLoadSuccessData;
  // Created on the first held-back purchase. Unlike the two payment stores it stays in place as an
  // empty queue after a replay, so test for emptiness as well as for presence.
  std::optional<std::deque<std::string>> purchaseDelayQueue;
  // In-app messages that came without a listener. The listener appends to it but does not replay
  // it; the reader drains it through inAppMessageDisplayed_DelayDisplay().
  std::deque<std::string> inAppMessageDelay;
  // Set while CompletedLoadPayData runs, so that a payment handler which asks for another replay
  // returns at once instead of starting a nested loop over the same stores.
  bool replayingPayments = false;
  bool replayingPurchases = false;
};

// The pointer is a function-local static, so it exists before its first use whatever the order of
// static initialisation, and its address stays the same to serve as the registry key.
std::unique_ptr<ListenerStatics>& StaticsPtr() {
  static std::unique_ptr<ListenerStatics> p;
  return p;
}

// Creates the state on first use. A reset destroys the whole object, so references obtained from
// it, including those handed out by the public accessors, end there; fetch them again instead of
// storing them for long. There is no lock around the creation.
ListenerStatics& S() {
  auto& p = StaticsPtr();
  if (!p) {
    p = std::make_unique<ListenerStatics>();
    // Runs once for each newly created state, so the first use after a reset registers the
    // clean-up again. The lambda captures nothing and finds the pointer through StaticsPtr().
    engine::SingletonRegistry::Register(&StaticsPtr(), [] { StaticsPtr().reset(); });
  }
  return *p;
}

// Messages arrive as std::string, which has no null, so empty text is what counts as a message
// without data.
bool Absent(const std::string& text) {
  return text.empty();
}

// Cuts at each "|", so it suits rows whose fields contain no separator. Payloads that may hold one
// of their own go through SplitFirst instead.
std::vector<std::string> Fields(const std::string& text) {
  return SdkText::Split(text, '|');
}

// For fields where a bad number should not suppress the event: "3" gives 3, "abc" gives 0.
// Handlers that must not act on a guessed number call ParseInt32 directly and return when it
// fails.
int32_t Lenient(const std::string& field) {
  int32_t v = 0;
  return SdkText::ParseInt32(field, v) ? v : 0;
}

// Without a separator find returns npos and substr then takes the whole text: "12|abc" gives "12",
// "12" gives "12", and empty text stays empty.
std::string FirstField(const std::string& text) {
  return text.substr(0, text.find('|'));
}

// Appends to a bounded held-back store; the oldest entry leaves first, and says so.
void PushBounded(std::deque<std::string>& store, const std::string& text, const char* storeName,
                 std::string (*describe)(const std::string&)) {
  // A loop and not a single test, because a store can be over the limit: the accessors hand out
  // the deques for changing, and ReplayFront can put an entry back after a handler has filled the
  // gap. The limit must be at least one, since front() needs an entry to exist.
  while (store.size() >= NuvaSdkListener::kMaxHeldBack) {
    std::string what = std::string(storeName) + " is full, dropped the oldest entry " + describe(store.front());
    engine::Debug::LogError("NuvaSdkListener: " + what);
    // A dropped payment must leave a trace where support can see it.
    LogUtils::LogErrorToSDK("[NuvaSdkListener.HeldBack] " + what);
    // Removed only after the log lines above are built, as describe() reads the entry through a
    // reference.
    store.pop_front();
  }
  store.push_back(text);
}

// Log forms that never carry purchase tokens or payloads.
std::string DescribeBillId(const std::string& text) {
  // "12|abc" becomes "(billing id 12)"; the rest of the record is left out of the log.
  return "(billing id " + FirstField(text) + ")";
}
std::string DescribePurchase(const std::string& text) {
  // "7|A1|xyz" becomes "(pay id 7, order A1)" and "7" becomes "(pay id 7)"; fields from the third
  // on are not printed. Reading f[0] unchecked relies on Split returning at least one field.
  auto f = SdkText::Split(text, '|');
  return "(pay id " + f[0] + (f.size() > 1 ? ", order " + f[1] : std::string()) + ")";
}
std::string DescribeLength(const std::string& text) {
  return "(" + std::to_string(text.size()) + " characters)";
}

// Asked for at each use, so no facade pointer is kept here that could go stale. The callers use
// the result without a null test.
NuvaSdkBase* Facade() {
  return NuvaSdk::Instance();
}

// Kinds 3, 4 and 5 share the general AdShown type, so a handler that needs to tell them apart must
// read the kind, which onAdShow passes as the last event argument. Other numbers, including the 0
// that Lenient gives for unreadable text, count as a full ad.
AdEventType ShownType(int32_t kind) {
  switch (kind) {
    case 1:
      return AdEventType::FullAdShown;
    case 2:
      return AdEventType::RewardAdShown;
    case 3:
    case 4:
    case 5:
      return AdEventType::AdShown;
    default:
      return AdEventType::FullAdShown;
  }
}

// Unlike ShownType this has a separate type for kinds 3, 4 and 5. Kind 1 has no case of its own
// and reaches FullAdClicked through the default, together with unknown numbers.
AdEventType ClickedType(int32_t kind) {
  switch (kind) {
    case 2:
      return AdEventType::RewardAdClicked;
    case 3:
      return AdEventType::BannerAdClicked;
    case 4:
      return AdEventType::IconAdClicked;
    case 5:
      return AdEventType::NativeAdClicked;
    default:
      return AdEventType::FullAdClicked;
  }
}

// Clears a flag when the scope ends, also when a handler throws.
struct FlagScope {
  // A reference to the caller's flag, which therefore has to outlive this scope.
  bool& flag;
  // Sets the flag without looking at its old value, and the destructor always clears it. Scopes on
  // one flag must not nest, which is why the replay methods test the flag before they create one.
  explicit FlagScope(bool& f) : flag(f) { flag = true; }
  ~FlagScope() { flag = false; }
};

}  // namespace

// Second expansion of the event list: each accessor looks up the current state on every call, so
// it also works after a reset, when it returns a fresh event without subscribers.
#define NUVA_SDK_DEFINE_EVENT(name, ...)                \
  engine::Event<__VA_ARGS__>& NuvaSdkListener::name() { \
    return S().name;                                    \
  }
NUVA_SDK_LISTENER_EVENTS(NUVA_SDK_DEFINE_EVENT)
#undef NUVA_SDK_DEFINE_EVENT

NuvaSdkListener* NuvaSdkListener::Instance() {
  // Looks in three places: the remembered listener, then one already in the scene, then a newly
  // created one. A remembered listener whose destruction has been requested is passed over, so
  // callers do not get an object that is about to disappear.
  auto& s = S();
  if (auto* known = s.instance.get(); known && !known->destroyRequested()) return known;
  // Without a running engine there is no scene to search and no object can be made, so the result
  // is null and callers have to allow for that.
  if (!engine::Runtime::Current()) return nullptr;
  if (auto* found = engine::FindObjectOfType<NuvaSdkListener>()) {
    s.instance = found;
    return found;
  }
  engine::GameObject* go = engine::GameObject::Create("NuvaSdkListener");
  // Keeps the object across scene changes, so messages that arrive during or after a scene load
  // still have a receiver.
  engine::SceneManager::DontDestroyOnLoad(go);
  auto* listener = go->AddComponent<NuvaSdkListener>();
  s.instance = listener;
  return listener;
}

void NuvaSdkListener::ClearOnAdEvent() {
  // Removes the subscribers of every owner, not just the caller's. Ad messages that arrive
  // afterwards are dropped until someone subscribes again, because ads have no held-back store.
  S().OnAdEvent.Clear();
}

std::optional<std::deque<std::string>>& NuvaSdkListener::LastPaySuccessData() {
  // Hands out the live store, not a copy: removing entries here removes them from the next
  // CompletedLoadPayData. The optional may be unset, so test it before use.
  return S().lastPaySuccessData;
}
std::optional<std::deque<std::string>>& NuvaSdkListener::LastPayWithLoadSuccessData() {
  return S().lastPayWithLoadSuccessData;
}
std::optional<std::deque<std::string>>& NuvaSdkListener::OnPaymentSuccessWithPurchaseDelayQueue() {
  return S().purchaseDelayQueue;
}
std::deque<std::string>& NuvaSdkListener::inAppMessageDisplayed_DelayDisplay() {
  return S().inAppMessageDelay;
}
const std::optional<std::string>& NuvaSdkListener::DeepLinkReceivedData() const {
  // Held in this component and not in the process-wide state, so unlike the stores above it goes
  // away with the listener object.
  return deepLinkReceivedData_;
}

// --- lifecycle ---------------------------------------------------------------------------------

void NuvaSdkListener::Awake() {
  using Entry = void (NuvaSdkListener::*)(const std::string&);
  // Maps the message name sent by the native side to its handler. The text must match the sent
  // name exactly, and spelling varies between rows ("onAdLoaded", "adLoaded", "OnResumeAd"), so do
  // not tidy it. A new handler is not reachable by message until it has a row here. The table is
  // static because the rows are the same for every instance.
  static const std::pair<const char*, Entry> kEntries[] = {
      {"onPaymentSuccess", &NuvaSdkListener::onPaymentSuccess},
      {"onPaymentSuccessWithPayload", &NuvaSdkListener::onPaymentSuccessWithPayload},
      {"onPaymentFail", &NuvaSdkListener::onPaymentFail},
      {"onPaymentFailure", &NuvaSdkListener::onPaymentFailure},
      {"onPaymentCanceled", &NuvaSdkListener::onPaymentCanceled},
      {"onPaymentSystemError", &NuvaSdkListener::onPaymentSystemError},
      {"onPaymentSystemValid", &NuvaSdkListener::onPaymentSystemValid},
      {"onPaymentSuccessWithPurchase", &NuvaSdkListener::onPaymentSuccessWithPurchase},
      {"onConsumeSuccess", &NuvaSdkListener::onConsumeSuccess},
      {"onConsumeError", &NuvaSdkListener::onConsumeError},
      {"onPaymentData", &NuvaSdkListener::onPaymentData},
      {"onReceiveBillPrices", &NuvaSdkListener::onReceiveBillPrices},
      {"onStoreLoaded", &NuvaSdkListener::onStoreLoaded},
      {"onCheckSubscriptionResult", &NuvaSdkListener::onCheckSubscriptionResult},
      {"onRestoreSuccess", &NuvaSdkListener::onRestoreSuccess},
      {"onRestoreFailure", &NuvaSdkListener::onRestoreFailure},
      {"CompletedLoadPayData", &NuvaSdkListener::CompletedLoadPayData},
      {"OnHandlePaymentPurchaseData", &NuvaSdkListener::OnHandlePaymentPurchaseData},
      {"onReceiveReward", &NuvaSdkListener::onReceiveReward},
      {"adReward", &NuvaSdkListener::adReward},
      {"onFullAdClosed", &NuvaSdkListener::onFullAdClosed},
      {"onFullAdClicked", &NuvaSdkListener::onFullAdClicked},
      {"onVideoAdClosed", &NuvaSdkListener::onVideoAdClosed},
      {"onBannerAdClicked", &NuvaSdkListener::onBannerAdClicked},
      {"onCrossAdClicked", &NuvaSdkListener::onCrossAdClicked},
      {"onAdShow", &NuvaSdkListener::onAdShow},
      {"onAdClicked", &NuvaSdkListener::onAdClicked},
      {"adDidClick", &NuvaSdkListener::adDidClick},
      {"adLoaded", &NuvaSdkListener::adLoaded},
      {"adShowFailed", &NuvaSdkListener::adShowFailed},
      {"adDidShown", &NuvaSdkListener::adDidShown},
      {"adDidClose", &NuvaSdkListener::adDidClose},
      {"onAdLoaded", &NuvaSdkListener::onAdLoaded},
      {"OnResumeAd", &NuvaSdkListener::OnResumeAd},
      {"onOfferwallAdCredited", &NuvaSdkListener::onOfferwallAdCredited},
      {"onFirestoreConnected", &NuvaSdkListener::onFirestoreConnected},
      {"onFirestoreConnectError", &NuvaSdkListener::onFirestoreConnectError},
      {"onFirestoreLinkError", &NuvaSdkListener::onFirestoreLinkError},
      {"onFirestoreUnlinked", &NuvaSdkListener::onFirestoreUnlinked},
      {"onFirestoreUnlinkedError", &NuvaSdkListener::onFirestoreUnlinkedError},
      {"onFirestoreReadData", &NuvaSdkListener::onFirestoreReadData},
      {"onFirestoreReadFail", &NuvaSdkListener::onFirestoreReadFail},
      {"onFirestoreUpdateSuccess", &NuvaSdkListener::onFirestoreUpdateSuccess},
      {"onFirestoreUpdateFail", &NuvaSdkListener::onFirestoreUpdateFail},
      {"onFirestoreSetSuccess", &NuvaSdkListener::onFirestoreSetSuccess},
      {"onFirestoreSetFail", &NuvaSdkListener::onFirestoreSetFail},
      {"onFirestoreMergeSuccess", &NuvaSdkListener::onFirestoreMergeSuccess},
      {"onFirestoreMergeFail", &NuvaSdkListener::onFirestoreMergeFail},
      {"onFirestoreSnapshot", &NuvaSdkListener::onFirestoreSnapshot},
      {"onCloudFunctionResult", &NuvaSdkListener::onCloudFunctionResult},
      {"onCloudFunctionFailed", &NuvaSdkListener::onCloudFunctionFailed},
      {"onChatMessage", &NuvaSdkListener::onChatMessage},
      {"onChatMessageChanged", &NuvaSdkListener::onChatMessageChanged},
      {"onChatMessageRemoved", &NuvaSdkListener::onChatMessageRemoved},
      {"onSignInSuccess", &NuvaSdkListener::onSignInSuccess},
      {"onSignInFailed", &NuvaSdkListener::onSignInFailed},
      {"onSilentLoginGoogle", &NuvaSdkListener::onSilentLoginGoogle},
      {"onLoginGoogleSuccess", &NuvaSdkListener::onLoginGoogleSuccess},
      {"onLoginGoogleFailure", &NuvaSdkListener::onLoginGoogleFailure},
      {"onLogoutGoogle", &NuvaSdkListener::onLogoutGoogle},
      {"signInAppleSuccess", &NuvaSdkListener::signInAppleSuccess},
      {"signInAppleFailure", &NuvaSdkListener::signInAppleFailure},
      {"onLoginAppleSuccess", &NuvaSdkListener::onLoginAppleSuccess},
      {"onLoginAppleFailed", &NuvaSdkListener::onLoginAppleFailed},
      {"onGameCenterLoginSuccess", &NuvaSdkListener::onGameCenterLoginSuccess},
      {"onGameCenterLoginFailure", &NuvaSdkListener::onGameCenterLoginFailure},
      {"snsLoginSuccess", &NuvaSdkListener::snsLoginSuccess},
      {"snsLoginFailure", &NuvaSdkListener::snsLoginFailure},
      {"snsShareSuccess", &NuvaSdkListener::snsShareSuccess},
      {"snsShareFailure", &NuvaSdkListener::snsShareFailure},
      {"snsShareCancel", &NuvaSdkListener::snsShareCancel},
      {"onReceiveLoginResult", &NuvaSdkListener::onReceiveLoginResult},
      {"onReceiveInviteResult", &NuvaSdkListener::onReceiveInviteResult},
      {"onReceiveLikeResult", &NuvaSdkListener::onReceiveLikeResult},
      {"onReceiveChallengeResult", &NuvaSdkListener::onReceiveChallengeResult},
      {"onShareSuccess", &NuvaSdkListener::onShareSuccess},
      {"onReceiveIdCardVerifiedResult", &NuvaSdkListener::onReceiveIdCardVerifiedResult},
      {"onSubmitSuccess", &NuvaSdkListener::onSubmitSuccess},
      {"onSubmitFailure", &NuvaSdkListener::onSubmitFailure},
      {"onLoadSuccess", &NuvaSdkListener::onLoadSuccess},
      {"onLoadFailure", &NuvaSdkListener::onLoadFailure},
      {"onUpdateLeaderBoard", &NuvaSdkListener::onUpdateLeaderBoard},
      {"onUpdateAchievement", &NuvaSdkListener::onUpdateAchievement},
      {"onInitialized", &NuvaSdkListener::onInitialized},
      {"onRemoteConfigPrepared", &NuvaSdkListener::onRemoteConfigPrepared},
      {"onGameMessage", &NuvaSdkListener::onGameMessage},
      {"onInAppMessageDisplayed", &NuvaSdkListener::onInAppMessageDisplayed},
      {"onInAppMessageEvent", &NuvaSdkListener::onInAppMessageEvent},
      {"onCrossPromotionDisplayed", &NuvaSdkListener::onCrossPromotionDisplayed},
      {"onLoadingPromotion", &NuvaSdkListener::onLoadingPromotion},
      {"onGetMoreGames", &NuvaSdkListener::onGetMoreGames},
      {"onInvitedPlayerData", &NuvaSdkListener::onInvitedPlayerData},
      {"onDeepLinkReceived", &NuvaSdkListener::onDeepLinkReceived},
      {"onPauseGameMusic", &NuvaSdkListener::onPauseGameMusic},
      {"onResumeGameMusic", &NuvaSdkListener::onResumeGameMusic},
      {"onNetworkChanged", &NuvaSdkListener::onNetworkChanged},
      {"onServerResult", &NuvaSdkListener::onServerResult},
      {"onReceiveServerExtra", &NuvaSdkListener::onReceiveServerExtra},
      {"onReceiveNotificationData", &NuvaSdkListener::onReceiveNotificationData},
      {"onCacheUrlResult", &NuvaSdkListener::onCacheUrlResult},
      {"onSavedGameRead", &NuvaSdkListener::onSavedGameRead},
      {"onSaveGameSuccess", &NuvaSdkListener::onSaveGameSuccess},
      {"onSaveGameFailed", &NuvaSdkListener::onSaveGameFailed},
  };
  for (const auto& e : kEntries) {
    Entry entry = e.second;
    // The lambda keeps its own copy of the member pointer and calls it on this component, so the
    // registration is only valid as long as the component lives.
    RegisterMessage(e.first, [this, entry](const std::string& text) { (this->*entry)(text); });
  }
  // Comes after the registration loop, so a message caused by OnStart already finds its entry.
  Facade()->OnStart();
}

void NuvaSdkListener::OnApplicationPause(bool paused) {
  // Only the start of a pause is passed on. The return is reported through focus in
  // OnApplicationFocus, so the end of a pause does nothing here.
  if (paused) Facade()->OnPause();
}

void NuvaSdkListener::OnApplicationFocus(bool focused) {
  // Counterpart of the pause call: gaining focus resumes the SDK, losing it does nothing. OnResume
  // can therefore come without an OnPause before it, for example after a mere change of focus.
  if (focused) Facade()->OnResume();
}

void NuvaSdkListener::OnApplicationQuit() {
  NuvaSdkBase* sdk = Facade();
  // The facade is fetched once so that both calls reach the same object, with the stop ahead of
  // the destroy.
  sdk->OnStop();
  sdk->OnDestroy();
}

// --- held-back stores --------------------------------------------------------------------------

void NuvaSdkListener::AddPaymentPurchaseData(const std::string& data) {
  auto& q = S().purchaseDelayQueue;
  // The queue is made here on demand; OnHandlePaymentPurchaseData treats a missing queue as
  // nothing to replay.
  if (!q) q.emplace();
  PushBounded(*q, data, "OnPaymentSuccessWithPurchaseDelayQueue", DescribePurchase);
}

namespace {

// Takes the oldest entry out for its handler and puts it back in front when the handler fails,
// so an entry is gone only once it was handled.
template <class Handle>
void ReplayFront(std::deque<std::string>& store, Handle&& handle) {
  // The entry is moved out before the handler runs, so a handler that reads or changes the store
  // does not meet the record it is working on, and the reference passed to it cannot be
  // invalidated by changes to the deque.
  std::string entry = std::move(store.front());
  store.pop_front();
  try {
    handle(entry);
  } catch (...) {
    // Order is kept on failure. With A and B stored, if the handler for A appends C and then
    // throws, the store ends up as A, B, C.
    store.push_front(std::move(entry));
    // Passing the exception on ends the caller's replay loop, so later entries stay stored and do
    // not overtake the failed one. The caller's FlagScope clears the busy flag on the way out.
    throw;
  }
}

}  // namespace

void NuvaSdkListener::OnHandlePaymentPurchaseData(const std::string&) {
  auto& s = S();
  // Returns when a purchase handler calls back into the replay, or when no purchase was ever held
  // back.
  if (s.replayingPurchases || !s.purchaseDelayQueue) return;
  FlagScope busy(s.replayingPurchases);
  // Records a handler puts back while this runs wait for the next replay.
  size_t pending = s.purchaseDelayQueue->size();
  // The count is fixed beforehand: with three records and a handler that puts one back, three are
  // delivered and one remains, where a plain loop until empty could run forever. The other two
  // tests are repeated on each round because a handler may clear the queue or unsubscribe.
  while (pending-- > 0 && !s.purchaseDelayQueue->empty() && !s.OnPaymentSuccessWithPurchase.empty())
    ReplayFront(*s.purchaseDelayQueue,
                [&](const std::string& record) { s.OnPaymentSuccessWithPurchase.Invoke(record); });
}

void NuvaSdkListener::CompletedLoadPayData(const std::string&) {
  auto& s = S();
  // A nested call from a payment handler ends here; the outer loop goes on to deliver what is
  // left.
  if (s.replayingPayments) return;
  FlagScope busy(s.replayingPayments);
  // A replay with nobody listening leaves the stores as they are.
  if (s.lastPaySuccessData && !s.OnPaymentEvent.empty()) {
    // No count is needed, unlike in the purchase replay: while OnPaymentEvent has a listener,
    // onPaymentSuccess delivers directly and does not append. If the last listener unsubscribes
    // midway, the loop stops and the rest stays stored.
    while (!s.lastPaySuccessData->empty() && !s.OnPaymentEvent.empty()) {
      ReplayFront(*s.lastPaySuccessData, [&](const std::string& billId) {
        int32_t id = 0;
        if (!SdkText::ParseInt32(billId, id)) {
          // Unreadable: it can never be delivered, so it must not hold up the ones behind it.
          engine::Debug::LogError("NuvaSdkListener: held-back payment success with an unreadable billing id dropped " +
                                  DescribeBillId(billId));
          // A normal return counts as handled, so ReplayFront does not put the record back.
          return;
        }
        s.OnPaymentEvent.Invoke(PaymentResult::Success, id);
      });
    }
    // Back to unset only when drained; entries left after an early stop wait for the next call.
    if (s.lastPaySuccessData->empty()) s.lastPaySuccessData.reset();
  }
  // Runs after the plain payments and depends on its own event. An exception from a handler in the
  // first part leaves this part untouched until the next replay.
  if (s.lastPayWithLoadSuccessData && !s.OnPaymentWithPayloadEvent.empty()) {
    while (!s.lastPayWithLoadSuccessData->empty() && !s.OnPaymentWithPayloadEvent.empty()) {
      ReplayFront(*s.lastPayWithLoadSuccessData, [&](const std::string& data) {
        // Cuts at the first separator only: "12|a|b" gives the id "12" and the payload "a|b".
        auto f = SdkText::SplitFirst(data, '|', 2);
        int32_t id = 0;
        if (f.size() < 2 || !SdkText::ParseInt32(f[0], id)) {
          engine::Debug::LogError(
              "NuvaSdkListener: held-back payment success without a readable billing id and "
              "payload dropped " +
              DescribeBillId(data));
          return;
        }
        s.OnPaymentWithPayloadEvent.Invoke(PaymentResult::Success, id, std::optional<std::string>(f[1]));
      });
    }
    // Same rule as for the plain payments: the store is dropped once empty, otherwise kept with
    // its remaining records.
    if (s.lastPayWithLoadSuccessData->empty()) s.lastPayWithLoadSuccessData.reset();
  }
}

// --- payments and purchases --------------------------------------------------------------------

void NuvaSdkListener::onPaymentSuccess(const std::string& billId) {
  auto& s = S();
  // With a listener the id is parsed and delivered now. Without one the raw text is stored and its
  // number is not checked until CompletedLoadPayData, so an unreadable id is reported here in the
  // first case and there in the second.
  if (!s.OnPaymentEvent.empty()) {
    int32_t id = 0;
    if (!SdkText::ParseInt32(billId, id)) {
      engine::Debug::LogWarning("NuvaSdkListener: payment success with an unreadable billing id ignored " +
                                DescribeBillId(billId));
      return;
    }
    s.OnPaymentEvent.Invoke(PaymentResult::Success, id);
    return;
  }
  // Empty text has no billing id and could not be delivered later, so it takes up no place in the
  // store.
  if (billId.empty()) return;
  if (!s.lastPaySuccessData) s.lastPaySuccessData.emplace();
  PushBounded(*s.lastPaySuccessData, billId, "LastPaySuccessData", DescribeBillId);
}

void NuvaSdkListener::onPaymentSuccessWithPayload(const std::string& data) {
  auto& s = S();
  // Only OnPaymentWithPayloadEvent decides between delivery and storage. A listener on
  // OnPaymentEvent alone does not receive this success, and the record waits for a payload
  // listener.
  if (!s.OnPaymentWithPayloadEvent.empty()) {
    if (data.empty()) return;
    // The payload is the last field and keeps any "|" of its own.
    auto f = SdkText::SplitFirst(data, '|', 2);
    int32_t id = 0;
    if (f.size() < 2 || !SdkText::ParseInt32(f[0], id)) {
      engine::Debug::LogWarning("NuvaSdkListener: payment success without a readable billing id and payload ignored " +
                                DescribeBillId(data));
      return;
    }
    // The payload is wrapped in an optional because the same event also reports failures, where
    // onPaymentFailure passes an unset one.
    s.OnPaymentWithPayloadEvent.Invoke(PaymentResult::Success, id, std::optional<std::string>(f[1]));
    return;
  }
  if (data.empty()) return;
  if (!s.lastPayWithLoadSuccessData) s.lastPayWithLoadSuccessData.emplace();
  // The full record, payload included, goes into the store; DescribeBillId limits what is logged
  // if it is later dropped as the oldest.
  PushBounded(*s.lastPayWithLoadSuccessData, data, "LastPayWithLoadSuccessData", DescribeBillId);
}

void NuvaSdkListener::onPaymentFail(const std::string& text) {
  auto& ev = S().OnPaymentEvent;
  // Only successes are held back. A failure without a listener is forgotten, as is one whose id
  // cannot be read.
  if (ev.empty()) return;
  int32_t id = 0;
  if (!SdkText::ParseInt32(text, id)) return;
  ev.Invoke(PaymentResult::Failed, id);
}

void NuvaSdkListener::onPaymentFailure(const std::string& text) {
  auto& s = S();
  // Differs from onPaymentFail in that it reports to both payment events. This test passes if
  // either has a listener, so each call below still needs its own test.
  if (s.OnPaymentEvent.empty() && s.OnPaymentWithPayloadEvent.empty()) return;
  int32_t id = 0;
  if (!SdkText::ParseInt32(text, id)) return;
  if (!s.OnPaymentEvent.empty()) s.OnPaymentEvent.Invoke(PaymentResult::Failed, id);
  if (!s.OnPaymentWithPayloadEvent.empty())
    s.OnPaymentWithPayloadEvent.Invoke(PaymentResult::Failed, id, std::optional<std::string>());
}

void NuvaSdkListener::onPaymentCanceled(const std::string& text) {
  auto& ev = S().OnPaymentEvent;
  // A cancel goes to OnPaymentEvent only; payload listeners are not told.
  if (ev.empty()) return;
  int32_t id = 0;
  if (!SdkText::ParseInt32(text, id)) return;
  ev.Invoke(PaymentResult::Cancel, id);
}

void NuvaSdkListener::onPaymentSystemError(const std::string&) {
  auto& ev = S().OnPaymentEvent;
  if (ev.empty()) return;
  // The facade is updated before the handlers run, so a handler that uses it already works with
  // the payment system marked invalid. Without a listener the method has returned above and the
  // facade is left alone.
  Facade()->SetPaymentSystemValid(false);
  // The message concerns no single bill, so -1 fills the billing id; handlers should look at the
  // result before using the id.
  ev.Invoke(PaymentResult::PaymentSystemError, -1);
}

void NuvaSdkListener::onPaymentSystemValid(const std::string&) {
  auto& s = S();
  // As with the error, the facade is told first and only when OnPaymentEvent has a listener.
  if (!s.OnPaymentEvent.empty()) {
    Facade()->SetPaymentSystemValid(true);
    s.OnPaymentEvent.Invoke(PaymentResult::PaymentSystemValid, -1);
  }
  // A separate event with its own subscribers, raised whether or not OnPaymentEvent had any. A
  // listener on both is called twice for one message.
  if (!s.OnPaymentSystemValid.empty()) s.OnPaymentSystemValid.Invoke(true);
}

void NuvaSdkListener::onPaymentSuccessWithPurchase(const std::string& data) {
  auto& ev = S().OnPaymentSuccessWithPurchase;
  if (!ev.empty()) {
    // A paid purchase must not vanish with a failing handler: it waits for the next replay.
    try {
      // After a failure the whole record is delivered again by OnHandlePaymentPurchaseData. A
      // handler that had done part of its work before throwing sees the same purchase twice and
      // must cope with that.
      ev.Invoke(data);
      return;
    } catch (const std::exception& e) {
      engine::Debug::LogError(std::string("NuvaSdkListener: purchase handler failed, held back ") +
                              DescribePurchase(data) + ": " + e.what());
    } catch (...) {
      engine::Debug::LogError("NuvaSdkListener: purchase handler failed, held back " + DescribePurchase(data));
    }
  }
  // Reached in two cases: nobody was listening, or a handler threw. A delivery that succeeded has
  // already returned above.
  AddPaymentPurchaseData(data);
}

namespace {
// A template because each event has its own type. The text goes on exactly as received, with no
// parsing and no test for empty, so subscribers must handle both. Without a subscriber the message
// is lost; entries that must survive that use the stores instead.
template <class E>
void Unchanged(E& ev, const std::string& text) {
  if (!ev.empty()) ev.Invoke(text);
}
// Counterpart for events without arguments; callers drop the message text, so anything the native
// side puts in it does not reach subscribers.
template <class E>
void NoArgs(E& ev) {
  if (!ev.empty()) ev.Invoke();
}
}  // namespace

// The consume error goes on whole, in either of its layouts (message alone, or token | code | message).
void NuvaSdkListener::onConsumeSuccess(const std::string& text) {
  Unchanged(S().OnConsumeSuccess, text);
}
void NuvaSdkListener::onConsumeError(const std::string& text) {
  Unchanged(S().OnConsumeError, text);
}
void NuvaSdkListener::onPaymentData(const std::string& text) {
  Unchanged(S().OnPaymentData, text);
}
void NuvaSdkListener::onReceiveBillPrices(const std::string& text) {
  Unchanged(S().OnReceivePaymentsPrice, text);
}
void NuvaSdkListener::onStoreLoaded(const std::string& text) {
  Unchanged(S().OnStoreLoaded, text);
}

void NuvaSdkListener::onCheckSubscriptionResult(const std::string& text) {
  // This row is separated by commas, not "|": "1,1700" raises (1, 1700). Empty text or a single
  // field raises (-1, 0), so the asker still gets an answer, while two fields with an unreadable
  // number raise nothing. The second number is read as 64 bits.
  auto& ev = S().OnCheckSubscriptionResult;
  if (ev.empty()) return;
  auto f = SdkText::Split(text, ',');
  if (Absent(text) || f.size() < 2) {
    ev.Invoke(-1, 0);
    return;
  }
  int32_t a = 0;
  int64_t b = 0;
  if (!SdkText::ParseInt32(f[0], a) || !SdkText::ParseInt64(f[1], b)) return;
  ev.Invoke(a, b);
}

void NuvaSdkListener::onRestoreSuccess(const std::string& text) {
  // One message carries one billing id. Text that is not a number raises nothing, and a restore is
  // not held back when nobody listens.
  auto& ev = S().OnRestoreSuccessEvent;
  if (ev.empty()) return;
  int32_t id = 0;
  if (!SdkText::ParseInt32(text, id)) return;
  ev.Invoke(id);
}

void NuvaSdkListener::onRestoreFailure(const std::string&) {
  NoArgs(S().OnRestoreFailureEvent);
}

// --- advertisements ----------------------------------------------------------------------------

void NuvaSdkListener::RaiseAd(AdEventType type, int32_t placement, const std::string& tag, int32_t kind) {
  // Single exit for ad messages. The arguments are type, placement, tag and kind; placement and
  // kind are both int32_t, so swapping them would still compile.
  S().OnAdEvent.Invoke(type, placement, tag, kind);
}

// Rows whose text is the tag alone.
void NuvaSdkListener::RaiseTagAd(const std::string& text, AdEventType type, int32_t kind) {
  if (S().OnAdEvent.empty()) return;
  // The row has no placement, so -1 is passed. "home" and "home|x" both give the tag "home"; empty
  // text gives "Default". The kind comes from the caller, since the text holds none.
  RaiseAd(type, -1, Absent(text) ? std::string("Default") : FirstField(text), kind);
}

// Rows of the form tag | kind with -1 for a missing kind.
void NuvaSdkListener::RaiseTagKindAd(const std::string& text, AdEventType type) {
  if (S().OnAdEvent.empty()) return;
  if (Absent(text)) {
    RaiseAd(type, -1, "Default", -1);
    return;
  }
  auto f = Fields(text);
  // A missing kind and an unreadable one differ: "home" gives -1, "home|3" gives 3 and "home|x"
  // gives 0 through Lenient.
  RaiseAd(type, -1, f[0], f.size() >= 2 ? Lenient(f[1]) : -1);
}

void NuvaSdkListener::onReceiveReward(const std::string& text) {
  if (S().OnAdEvent.empty()) return;
  auto f = Fields(text);
  // The row is status | placement | tag. A message with fewer than two fields is reported as a
  // failed show, so an incomplete message does not lead to a reward.
  if (Absent(text) || f.size() < 2) {
    RaiseAd(AdEventType::RewardAdShowFailed, -1, "Default", 2);
    return;
  }
  int32_t status = 0, placement = 0;
  if (!SdkText::ParseInt32(f[0], status) || !SdkText::ParseInt32(f[1], placement)) return;
  // Status 0 is success: "0|5|shop" raises RewardAdShowFinished with placement 5 and tag "shop",
  // while "1|5" raises RewardAdShowFailed with placement 5 and tag "Default". Kind 2 is the reward
  // kind, as in ShownType.
  RaiseAd(status == 0 ? AdEventType::RewardAdShowFinished : AdEventType::RewardAdShowFailed, placement,
          f.size() >= 3 ? f[2] : std::string("Default"), 2);
}

void NuvaSdkListener::adReward(const std::string& text) {
  if (S().OnAdEvent.empty()) return;
  // The message itself means the reward was earned, so even empty text raises
  // RewardAdShowFinished. That is the opposite of onReceiveReward, where empty text is a failure.
  if (Absent(text)) {
    RaiseAd(AdEventType::RewardAdShowFinished, -1, "Default", 2);
  } else {
    auto f = Fields(text);
    // Here the tag comes first: "shop|5" gives tag "shop" and placement 5, and "shop" alone gives
    // placement -1.
    RaiseAd(AdEventType::RewardAdShowFinished, f.size() >= 2 ? Lenient(f[1]) : -1, f[0], 2);
  }
  engine::Debug::Log("adReward : " + text);
}

void NuvaSdkListener::onFullAdClosed(const std::string& text) {
  RaiseTagAd(text, AdEventType::FullAdClosed, 1);
}
void NuvaSdkListener::onFullAdClicked(const std::string& text) {
  RaiseTagAd(text, AdEventType::FullAdClicked, 1);
}
void NuvaSdkListener::onVideoAdClosed(const std::string& text) {
  // Closing a video ad is reported as closing a reward ad, with the reward kind 2.
  RaiseTagAd(text, AdEventType::RewardAdClosed, 2);
}
void NuvaSdkListener::onBannerAdClicked(const std::string& text) {
  RaiseTagAd(text, AdEventType::BannerAdClicked, 3);
}
void NuvaSdkListener::onCrossAdClicked(const std::string& text) {
  RaiseTagAd(text, AdEventType::CrossAdClicked, -1);
}

void NuvaSdkListener::onAdShow(const std::string& text) {
  if (S().OnAdEvent.empty()) return;
  auto f = Fields(text);
  if (Absent(text) || f.size() < 2) {
    RaiseAd(ShownType(1), -1, "Default", 1);
    return;
  }
  // The kind comes first in this row: "2|shop" raises RewardAdShown with tag "shop" and kind 2.
  // Text with fewer than two fields is treated as a full ad with the tag "Default", so a lone tag
  // is not used.
  int32_t kind = Lenient(f[0]);
  RaiseAd(ShownType(kind), -1, f[1], kind);
}

void NuvaSdkListener::onAdClicked(const std::string& text) {
  if (S().OnAdEvent.empty()) return;
  auto f = Fields(text);
  if (Absent(text) || f.size() < 2) {
    RaiseAd(ClickedType(1), -1, "Default", 1);
    return;
  }
  // Same layout as onAdShow: "3|home" raises BannerAdClicked with tag "home". An unreadable kind
  // becomes 0 and is reported as a full ad click, with 0 passed on as the kind.
  int32_t kind = Lenient(f[0]);
  RaiseAd(ClickedType(kind), -1, f[1], kind);
}

void NuvaSdkListener::adDidClick(const std::string& text) {
  if (S().OnAdEvent.empty()) return;
  if (Absent(text)) {
    RaiseAd(ClickedType(1), -1, "Default", 1);
    return;
  }
  auto f = Fields(text);
  // The order is reversed compared with onAdClicked: tag first, then kind. "home|4" raises
  // IconAdClicked, and "home" alone is taken as kind 1 and raises FullAdClicked. The default of 1
  // is particular to clicks; RaiseTagKindAd uses -1.
  int32_t kind = f.size() >= 2 ? Lenient(f[1]) : 1;
  RaiseAd(ClickedType(kind), -1, f[0], kind);
}

void NuvaSdkListener::adLoaded(const std::string& text) {
  RaiseTagKindAd(text, AdEventType::AdLoadCompleted);
}
// There is no show-failure type for ads of every kind; the load failure stands in.
void NuvaSdkListener::adShowFailed(const std::string& text) {
  RaiseTagKindAd(text, AdEventType::AdLoadFailed);
}
void NuvaSdkListener::adDidShown(const std::string& text) {
  // The type is AdShown for every kind, even full and reward ads, unlike onAdShow, which picks the
  // type by kind. Subscribers that need the difference read the last argument.
  RaiseTagKindAd(text, AdEventType::AdShown);
}
void NuvaSdkListener::adDidClose(const std::string& text) {
  RaiseTagKindAd(text, AdEventType::AdClosed);
}

void NuvaSdkListener::onAdLoaded(const std::string& text) {
  // Raises its own OnAdLoaded event with the raw text, whereas adLoaded reports through OnAdEvent.
  // A subscriber to one does not hear the other.
  Unchanged(S().OnAdLoaded, text);
}
void NuvaSdkListener::OnResumeAd(const std::string&) {
  NoArgs(S().OnResumeAdEvent);
}
void NuvaSdkListener::onOfferwallAdCredited(const std::string& text) {
  Unchanged(S().OnOfferwallAdCredited, text);
}

// --- cloud documents, functions and chat -------------------------------------------------------

void NuvaSdkListener::onFirestoreConnected(const std::string& text) {
  // The cloud entries from here on forward the text as it came, with success and failure on
  // separate events. Nothing is held back, so subscribe before making the request or the answer is
  // lost.
  Unchanged(S().OnFirestoreConnected, text);
}
void NuvaSdkListener::onFirestoreConnectError(const std::string& text) {
  Unchanged(S().OnFirestoreConnectError, text);
}
void NuvaSdkListener::onFirestoreLinkError(const std::string& text) {
  Unchanged(S().OnFirestoreLinkError, text);
}
void NuvaSdkListener::onFirestoreUnlinked(const std::string& text) {
  Unchanged(S().OnFirestoreUnlinked, text);
}
void NuvaSdkListener::onFirestoreUnlinkedError(const std::string& text) {
  Unchanged(S().OnFirestoreUnlinkedError, text);
}
void NuvaSdkListener::onFirestoreReadData(const std::string& text) {
  Unchanged(S().OnFirestoreReadData, text);
}
void NuvaSdkListener::onFirestoreReadFail(const std::string& text) {
  Unchanged(S().OnFirestoreReadFail, text);
}
void NuvaSdkListener::onFirestoreUpdateSuccess(const std::string& text) {
  Unchanged(S().OnFirestoreUpdateSuccess, text);
}
void NuvaSdkListener::onFirestoreUpdateFail(const std::string& text) {
  Unchanged(S().OnFirestoreUpdateFail, text);
}
void NuvaSdkListener::onFirestoreSetSuccess(const std::string& text) {
  Unchanged(S().OnFirestoreSetSuccess, text);
}
void NuvaSdkListener::onFirestoreSetFail(const std::string& text) {
  Unchanged(S().OnFirestoreSetFail, text);
}
void NuvaSdkListener::onFirestoreMergeSuccess(const std::string& text) {
  Unchanged(S().OnFirestoreMergeSuccess, text);
}
void NuvaSdkListener::onFirestoreMergeFail(const std::string& text) {
  Unchanged(S().OnFirestoreMergeFail, text);
}
void NuvaSdkListener::onFirestoreSnapshot(const std::string& text) {
  Unchanged(S().OnFirestoreSnapshot, text);
}
void NuvaSdkListener::onCloudFunctionResult(const std::string& text) {
  Unchanged(S().OnCloudFunctionResult, text);
}
void NuvaSdkListener::onCloudFunctionFailed(const std::string& text) {
  Unchanged(S().OnCloudFunctionFailed, text);
}

void NuvaSdkListener::onChatMessage(const std::string& text) {
  Unchanged(S().OnChatMessage, text);
}
void NuvaSdkListener::onChatMessageChanged(const std::string& text) {
  Unchanged(S().OnChatMessageChanged, text);
}
void NuvaSdkListener::onChatMessageRemoved(const std::string& text) {
  Unchanged(S().OnChatMessageRemoved, text);
}

// --- sign-in and social services ---------------------------------------------------------------

void NuvaSdkListener::onSignInSuccess(const std::string& text) {
  Unchanged(S().OnSignInSuccess, text);
}
void NuvaSdkListener::onSignInFailed(const std::string& text) {
  Unchanged(S().OnSignInFailed, text);
}

void NuvaSdkListener::onSilentLoginGoogle(const std::string& text) {
  auto& ev = S().OnSilentLoginGoogleEvent;
  if (ev.empty()) return;
  // Only empty text and "1" mean failure; other text counts as success, for example "0". The event
  // carries just the outcome, not the text.
  ev.Invoke(Absent(text) || text == "1" ? GoogleEventType::SilentLoginFailed : GoogleEventType::SilentLoginSuccess);
}

void NuvaSdkListener::onLoginGoogleSuccess(const std::string& text) {
  auto& ev = S().OnLoginGoogleEvent;
  if (!ev.empty()) ev.Invoke(GoogleEventType::LoginSuccess, text);
}

void NuvaSdkListener::onLoginGoogleFailure(const std::string&) {
  auto& ev = S().OnLoginGoogleEvent;
  // Success and failure share one event. The failure passes an empty string in place of the text,
  // so subscribers must test the type before using the second argument.
  if (!ev.empty()) ev.Invoke(GoogleEventType::LoginFailed, std::string());
}

void NuvaSdkListener::onLogoutGoogle(const std::string& text) {
  auto& ev = S().OnLogoutGoogleEvent;
  if (ev.empty()) return;
  // Same reading as the silent login: empty or "1" is a failed logout, other text a successful
  // one.
  ev.Invoke(Absent(text) || text == "1" ? GoogleEventType::LogoutFailed : GoogleEventType::LogoutSuccess);
}

void NuvaSdkListener::signInAppleSuccess(const std::string& text) {
  Unchanged(S().SignInAppleSuccess, text);
}
void NuvaSdkListener::signInAppleFailure(const std::string& text) {
  Unchanged(S().SignInAppleFailure, text);
}
void NuvaSdkListener::onLoginAppleSuccess(const std::string& text) {
  // Separate from SignInAppleSuccess: the two Apple message pairs have their own events, and
  // neither is forwarded to the other, so code that must hear both has to subscribe to both.
  Unchanged(S().OnLoginAppleSuccess, text);
}
void NuvaSdkListener::onLoginAppleFailed(const std::string& text) {
  Unchanged(S().OnLoginAppleFailed, text);
}
void NuvaSdkListener::onGameCenterLoginSuccess(const std::string& text) {
  Unchanged(S().OnGameCenterLoginSuccessEvent, text);
}
void NuvaSdkListener::onGameCenterLoginFailure(const std::string&) {
  NoArgs(S().OnGameCenterLoginFailureEvent);
}

namespace {
// The count has a meaning only for the challenge results; the other callers pass 0.
void RaiseSns(SnsEventType type, int32_t count) {
  auto& ev = S().OnSNSEvent;
  if (!ev.empty()) ev.Invoke(type, count);
}
}  // namespace

void NuvaSdkListener::snsLoginSuccess(const std::string&) {
  RaiseSns(SnsEventType::LoginSuccess, 0);
}
void NuvaSdkListener::snsLoginFailure(const std::string&) {
  RaiseSns(SnsEventType::LoginFailed, 0);
}
void NuvaSdkListener::snsShareSuccess(const std::string&) {
  RaiseSns(SnsEventType::ShareSuccess, 0);
}
void NuvaSdkListener::snsShareFailure(const std::string&) {
  RaiseSns(SnsEventType::ShareFailed, 0);
}
void NuvaSdkListener::snsShareCancel(const std::string&) {
  RaiseSns(SnsEventType::ShareCancel, 0);
}

void NuvaSdkListener::RaiseSnsResult(const std::string& text, SnsEventType ok, SnsEventType fail) {
  if (S().OnSNSEvent.empty()) return;
  int32_t code = 0;
  // For these rows code 0 is success and other numbers are failure: with onReceiveLikeResult, "0"
  // raises LikeSuccess and "5" raises LikeFailed. The code itself is not passed on, and unreadable
  // text raises nothing.
  if (!SdkText::ParseInt32(text, code)) return;
  RaiseSns(code == 0 ? ok : fail, 0);
}

void NuvaSdkListener::onReceiveLoginResult(const std::string& text) {
  RaiseSnsResult(text, SnsEventType::LoginSuccess, SnsEventType::LoginFailed);
}
void NuvaSdkListener::onReceiveInviteResult(const std::string& text) {
  RaiseSnsResult(text, SnsEventType::InviteSuccess, SnsEventType::InviteFailed);
}
void NuvaSdkListener::onReceiveLikeResult(const std::string& text) {
  RaiseSnsResult(text, SnsEventType::LikeSuccess, SnsEventType::LikeFailed);
}
void NuvaSdkListener::onReceiveChallengeResult(const std::string& text) {
  if (S().OnSNSEvent.empty()) return;
  int32_t count = 0;
  if (!SdkText::ParseInt32(text, count)) return;
  // The number is a count here, not a code, so the reading is reversed: "3" raises
  // ChallengeSuccess with 3, and "0" raises ChallengeFailed with 0. That is why RaiseSnsResult
  // cannot be used.
  RaiseSns(count > 0 ? SnsEventType::ChallengeSuccess : SnsEventType::ChallengeFailed, count);
}

void NuvaSdkListener::onShareSuccess(const std::string& text) {
  Unchanged(S().OnShareSuccess, text);
}
void NuvaSdkListener::onReceiveIdCardVerifiedResult(const std::string& text) {
  Unchanged(S().OnReceiveIdCardVerifiedResult, text);
}

// --- leaderboards and achievements -------------------------------------------------------------

namespace {
// The first flag is true for a submitted score and false for a load; the second is the outcome.
// Both are bool and stand side by side, so check their order when adding a call.
void RaiseBoard(bool submission, bool ok, const std::string& tag, const std::string& data) {
  auto& ev = S().OnLeaderBoardEvent;
  if (!ev.empty()) ev.Invoke(submission, ok, tag, data);
}
}  // namespace

void NuvaSdkListener::onSubmitSuccess(const std::string& text) {
  RaiseBoard(true, true, FirstField(text), "");
}
void NuvaSdkListener::onSubmitFailure(const std::string& text) {
  RaiseBoard(true, false, FirstField(text), "");
}
void NuvaSdkListener::onLoadFailure(const std::string& text) {
  RaiseBoard(false, false, FirstField(text), "");
}

void NuvaSdkListener::onLoadSuccess(const std::string& text) {
  if (S().OnLeaderBoardEvent.empty()) return;
  auto f = Fields(text);
  // A successful load needs a tag and data: "top|abc" is delivered as tag "top" and data "abc",
  // while "top" alone raises nothing, not even a failure.
  if (f.size() < 2) return;
  RaiseBoard(false, true, f[0], f[1]);
}

// Shared by leaderboard and achievement updates, whose rows are id | status. The event is passed
// in by reference, so the caller chooses which subscribers hear the result.
void NuvaSdkListener::RaiseUpdateResult(const std::string& text, engine::Event<GoogleEventType, const std::string&>& ev,
                                        GoogleEventType ok, GoogleEventType fail) {
  if (ev.empty()) return;
  auto f = Fields(text);
  if (Absent(text) || f.size() < 2) {
    // An incomplete row is still reported, as a failure with the id "-1", so a waiting subscriber
    // gets an answer even though the id is unknown.
    ev.Invoke(fail, std::string("-1"));
    return;
  }
  // "board|0" is a success for "board", "board|1" a failure. An empty status counts as failure
  // too, and text other than "1" as success.
  ev.Invoke(f[1].empty() || f[1] == "1" ? fail : ok, f[0]);
}

void NuvaSdkListener::onUpdateLeaderBoard(const std::string& text) {
  RaiseUpdateResult(text, S().OnUpdateLeaderBoardEvent, GoogleEventType::UpdateLeaderBoardSuccess,
                    GoogleEventType::UpdateLeaderBoardFailed);
}
void NuvaSdkListener::onUpdateAchievement(const std::string& text) {
  RaiseUpdateResult(text, S().OnUpdateAchievementEvent, GoogleEventType::UpdateAchievementSuccess,
                    GoogleEventType::UpdateAchievementFailed);
}

// --- start-up, configuration, messages and promotion -------------------------------------------

void NuvaSdkListener::onInitialized(const std::string&) {
  NoArgs(S().OnInitialized);
}
void NuvaSdkListener::onRemoteConfigPrepared(const std::string&) {
  NoArgs(S().OnRemoteConfigPrepared);
}
void NuvaSdkListener::onGameMessage(const std::string& text) {
  Unchanged(S().OnGameMessage, text);
}

void NuvaSdkListener::onInAppMessageDisplayed(const std::string& json) {
  auto& s = S();
  if (!s.OnInAppMessageDisplayed.empty()) {
    s.OnInAppMessageDisplayed.Invoke(json);
    return;
  }
  // Reached when nobody listens yet: the message is stored whole and waits for a reader.
  // Subscribing later does not deliver it, as no replay for this store exists among the message
  // entries.
  PushBounded(s.inAppMessageDelay, json, "inAppMessageDisplayed_DelayDisplay", DescribeLength);
}

void NuvaSdkListener::onInAppMessageEvent(const std::string& text) {
  Unchanged(S().OnInAppMessageEvent, text);
}
void NuvaSdkListener::onCrossPromotionDisplayed(const std::string&) {
  NoArgs(S().OnCrossPromotionDisplayed);
}
void NuvaSdkListener::onLoadingPromotion(const std::string& text) {
  Unchanged(S().OnLoadingPromotion, text);
}
void NuvaSdkListener::onGetMoreGames(const std::string& text) {
  Unchanged(S().OnGetMoreGames, text);
}
void NuvaSdkListener::onInvitedPlayerData(const std::string& text) {
  Unchanged(S().OnInvitedPlayerData, text);
}

void NuvaSdkListener::onDeepLinkReceived(const std::string& data) {
  auto& ev = S().OnDeepLinkReceived;
  if (!ev.empty()) {
    ev.Invoke(data);
    return;
  }
  // One value, not a queue: a second link that arrives before anyone listens replaces the first. A
  // link delivered to a listener is not stored here, and an earlier stored one is left as it is.
  deepLinkReceivedData_ = data;
}

void NuvaSdkListener::onPauseGameMusic(const std::string&) {
  NoArgs(S().OnPauseGameMusic);
}
void NuvaSdkListener::onResumeGameMusic(const std::string&) {
  NoArgs(S().OnResumeGameMusic);
}

// --- network, server and device storage --------------------------------------------------------

void NuvaSdkListener::onNetworkChanged(const std::string& text) {
  auto& ev = S().OnNetworkChangedEvent;
  if (ev.empty()) return;
  int32_t status = 0;
  if (!SdkText::ParseInt32(text, status)) return;
  // Numbers above zero mean reachable: "1" and "2" do, "0" and "-1" do not. Unreadable text raises
  // nothing, so subscribers keep their last known status.
  ev.Invoke(status > 0 ? NuvaSdk::NetworkStatus::StatusReachable : NuvaSdk::NetworkStatus::StatusNotReachable);
}

void NuvaSdkListener::onServerResult(const std::string& text) {
  auto& ev = S().OnReceiveServerResult;
  if (ev.empty()) return;
  auto f = Fields(text);
  if (f.size() < 3) return;
  int32_t value = 0, result = 0;
  if (!SdkText::ParseInt32(f[0], value) || !SdkText::ParseInt32(f[1], result)) return;
  // The row is value | result | text, with result 0 as success: "7|0|done" raises (7, true,
  // "done"). Fewer than three fields or an unreadable number raises nothing.
  ev.Invoke(value, result == 0, f[2]);
}

void NuvaSdkListener::onReceiveServerExtra(const std::string& text) {
  Unchanged(S().OnReceiveServerExtra, text);
}
void NuvaSdkListener::onReceiveNotificationData(const std::string& text) {
  Unchanged(S().OnReceiveNotificationData, text);
}

void NuvaSdkListener::onCacheUrlResult(const std::string& text) {
  auto& ev = S().OnCacheUrlResult;
  if (ev.empty()) return;
  auto f = Fields(text);
  if (f.size() < 2) return;
  int32_t id = 0, status = 0;
  if (!SdkText::ParseInt32(f[0], id) || !SdkText::ParseInt32(f[1], status)) return;
  // The row is id | status | result, with status 0 as success. "4|0|abc" raises (true, 4, "abc"),
  // and "4|1" raises (false, 4, "").
  if (status == 0) {
    // The third field is required only on success, where it is the result itself; a success
    // without it raises nothing.
    if (f.size() < 3) return;
    ev.Invoke(true, id, f[2]);
  } else {
    ev.Invoke(false, id, std::string());
  }
}

void NuvaSdkListener::onSavedGameRead(const std::string& text) {
  Unchanged(S().OnSavedGameRead, text);
}
void NuvaSdkListener::onSaveGameSuccess(const std::string& text) {
  Unchanged(S().OnSaveGameSuccess, text);
}
// Saved-game failures have no event and no consumer; accepted so the native side is not told "no receiver".
void NuvaSdkListener::onSaveGameFailed(const std::string&) {}

}  // namespace Torvel
