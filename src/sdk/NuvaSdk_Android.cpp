/*
 * Carries requests to the native SDK by handing the bridge a method name and a list of arguments,
 * and turns native answers back into C++ types. InitAsync finds out whether the bridge is usable
 * and records it in hasClass_. Until then, and after a failed start, Send does nothing and Read
 * yields an empty value that the conversion helpers replace with a fallback. Plain Send and Read
 * let exceptions out to the caller, while the guarded forms, used for sign-in and the offerwall
 * among others, swallow them. Key-value writes also report to StoreJournal before they go out.
 */
#include "sdk/NuvaSdk_Android.h"

#include <exception>
#include <memory>

#include "engine/Application.h"
#include "engine/Clock.h"
#include "engine/Debug.h"
#include "sdk/NuvaSdkListener.h"
#include "sdk/StoreJournal.h"

namespace Torvel {

using engine::NativeBridge;
using engine::NativeValue;

// Starts as false, so a HideProgressBar before the first ShowProgressBar sends nothing.
bool NuvaSdk_Android::showBarDisplay = false;

// The string is built on the first call, so even code that runs during static initialisation can
// use it. The result is a reference: assigning to it sets the address, and HelpEngagement sees the
// new text on its next call.
std::string& NuvaSdk_Android::contactFormUrl() {
  static std::string url;
  return url;
}

// This check is the gate for the void operations, so they need no test of their own unless they
// also change state, as the progress bar methods do. An exception from the bridge is not caught
// here and reaches the caller.
void NuvaSdk_Android::Send(const char* method, Args args) {
  if (!hasClass_) return;
  NativeBridge::Call(method, args);
}

// Without the bridge the result is an empty value, not an error. Callers pass it on to a
// conversion with a fallback, so that HasNotch gives true and GetNotchHeight gives 0.
NativeValue NuvaSdk_Android::Read(const char* method, Args args) {
  if (!hasClass_) return {};
  return NativeBridge::Call(method, args);
}

// Catches everything, not just std::exception, and logs nothing, so the caller cannot tell a
// failed call from one that went out.
void NuvaSdk_Android::SendGuarded(const char* method, Args args) {
  try {
    Send(method, std::move(args));
  } catch (...) {
  }
}

// Turns a thrown failure into the same empty value that Read gives without the bridge, so callers
// have one fallback path for both. Only the bridge call is inside the try; the conversion to bool
// or string happens afterwards in the caller.
NativeValue NuvaSdk_Android::ReadGuarded(const char* method, Args args) {
  try {
    return Read(method, std::move(args));
  } catch (...) {
    return {};
  }
}

engine::Routine NuvaSdk_Android::InitAsync() {
  if (hasInit()) co_return;
  // Set before the first suspension, so a second call made while this one is still waiting ends at
  // once. That second caller does not wait for start-up to finish, and a failed start is not tried
  // again while the flag stands.
  set_hasInit(true);
  const engine::DateTime start = engine::Clock::Current().UtcNow();
  // Shared and on the heap because the permanent subscription can outlive this coroutine. A local
  // captured by reference would dangle once the routine ends.
  auto initialized = std::make_shared<bool>(false);
  // Subscribed before the hooks and onCreate run, so an event raised during one of them is not
  // missed.
  NuvaSdkListener::OnInitialized().AddPermanent([initialized] { *initialized = true; });
  // An unset hook is skipped. OnlineServices::Install fills it, so it has to run earlier for this
  // step to happen. hasClass_ is still false here, so operations of this object called from the
  // hook do nothing or return their fallback.
  if (auto& init = NuvaSdkStartupHooks::remoteConfigInitialize()) init();
  if (NuvaSdkListener* listener = NuvaSdkListener::Instance()) listener->set_enabled(true);
  co_await engine::NextFrame{};

  try {
    // Turns true before onCreate is called. If that call throws, the handlers below set it back to
    // false, and later operations use their fallbacks instead of calling a native side that did
    // not start.
    hasClass_ = NativeBridge::installed();
    if (hasClass_) {
      // The desktop activity is the app itself; the native side only needs something to hold on to.
      NativeValue activity = engine::Application::identifier();
      // Goes straight to the bridge and not through SendGuarded, which would swallow the failure
      // that the handlers below need to see.
      NativeBridge::Call("onCreate", {activity});
    }
  } catch (const std::exception& e) {
    engine::Debug::LogError(std::string("NuvaSdk Init Error:::") + "\n" + "\n" + e.what());
    hasClass_ = false;
  } catch (...) {
    // A thrown value that is not a std::exception has no what() to print, so a fixed text takes
    // its place.
    engine::Debug::LogError(std::string("NuvaSdk Init Error:::") + "\n" + "\n" + "unknown failure");
    hasClass_ = false;
  }

  // Reached whether the native start worked or failed: a missing bridge does not stop the
  // remaining steps.
  SdkStartupSteps::UseEnglishCulture();
  // Optional like the first hook, but placed after the bridge attempt, so operations called from
  // it can already reach the native side.
  if (auto& init = NuvaSdkStartupHooks::gameMessageInit()) init();

  // Ends on the event or once more than 10 seconds have passed since start, which was taken before
  // the hooks. Their time counts: if the steps above took 4 seconds and no event comes, this waits
  // about 6 more. A timeout is not reported. The predicate holds its own pointer to the same bool
  // that the subscription sets.
  co_await engine::WaitUntil{[initialized = initialized, start] {
    return *initialized || (engine::Clock::Current().UtcNow() - start).TotalSeconds() > 10.0;
  }};
  // Added to both outcomes: an event after 3 seconds ends the routine at about 3.5, a timeout at
  // about 10.5.
  co_await engine::WaitForSeconds{0.5f};
}

void NuvaSdk_Android::SetPaymentSystemValid(bool) {}

void NuvaSdk_Android::ShowProgressBar() {
  if (!hasClass_) return;
  // The return above keeps the flag unchanged when there is no bridge to show anything. It is set
  // before the send, so if the send throws, a later HideProgressBar still goes out.
  showBarDisplay = true;
  Send("showProgressBar");
}

void NuvaSdk_Android::HideProgressBar() {
  // The flag is not a counter. After two shows, the first hide clears it and is sent, and a second
  // hide stops here.
  if (!hasClass_ || !showBarDisplay) return;
  showBarDisplay = false;
  Send("hideProgressBar");
}

void NuvaSdk_Android::ShowBanner(int32_t pos) {
  Send("showBanner", {pos});
}
void NuvaSdk_Android::CloseBanner() {
  Send("closeBanner");
}
void NuvaSdk_Android::ShowAd(const std::string& tag) {
  Send("showFullAd", {tag});
}
// The ad type is not passed on, so this makes the same native request as the overload that takes
// only the tag.
void NuvaSdk_Android::ShowAd(const std::string& tag, NuvaSdk::FullAdType) {
  Send("showFullAd", {tag});
}
bool NuvaSdk_Android::HasRewardAd() {
  return NativeBridge::AsBool(Read("hasRewardAd"), false);
}
void NuvaSdk_Android::ShowRewardAd(const std::string& tag, int32_t rewardId) {
  Send("showRewardAd", {tag, rewardId});
}

// The league id becomes a path, so "42" gives "chats/42". ClubListenChat and ClubUnlistenChat
// build the same path; change the prefix in all three together, or messages and listeners would
// refer to different places.
void NuvaSdk_Android::ClubSendChat(const std::string& leagueID, const std::string& json, const std::string& url) {
  Send("sendChat", {url, "chats/" + leagueID, json});
}
void NuvaSdk_Android::ClubListenChat(const std::string& leagueID, const std::string& url) {
  Send("listen", {url, "chats/" + leagueID});
}
void NuvaSdk_Android::ClubUnlistenChat(const std::string& leagueID, const std::string& url) {
  Send("unlistenFirebaseDatabase", {url, "chats/" + leagueID});
}

void NuvaSdk_Android::ReadFirestore(const std::string& collectionName) {
  Send("readFirestore", {collectionName});
}
// Shares its native name with the overload above; only the longer argument list sets them apart.
void NuvaSdk_Android::ReadFirestore(const std::string& collectionName, const std::string& docementId) {
  Send("readFirestore", {collectionName, docementId});
}
void NuvaSdk_Android::SetFirestore(const std::string& collectionName, const std::string& jsonData) {
  // An empty payload is dropped silently before the bridge. UpdateFirestore has no such check and
  // sends what it is given.
  if (jsonData.empty()) return;
  Send("setFirestore", {collectionName, jsonData});
}
void NuvaSdk_Android::UpdateFirestore(const std::string& collectionName, const std::string& translationId,
                                      const std::string& jsonData) {
  Send("updateFirestore", {collectionName, translationId, jsonData});
}
void NuvaSdk_Android::SnapshotFirestore(const std::string& collectionName) {
  Send("snapshotFirestore", {collectionName});
}
void NuvaSdk_Android::SignOutFirestore() {
  Send("signOutFirestore");
}
// The parameters travel as one JSON text that is not parsed or checked here, so malformed text
// goes out unchanged.
void NuvaSdk_Android::CloudFunction(const std::string& funcName, const std::string& funcParamsJson) {
  Send("cloudfunction", {funcName, funcParamsJson});
}

void NuvaSdk_Android::CopyText(const std::string& str) {
  Send("copyText", {str});
}
std::string NuvaSdk_Android::GetPushToken() {
  return NativeBridge::AsString(Read("getPushToken"), "");
}

void NuvaSdk_Android::MMKVWithId(const std::string& collectionName) {
  Send("mmkvWithId", {collectionName});
}
// The journal is told first, while the stored entry is still untouched; after the send it would be
// too late to look at it. Its call stands outside the hasClass_ check, so it runs without the
// bridge too, even though the removal is then dropped.
void NuvaSdk_Android::MMRemoveKey(const std::string& key) {
  StoreJournal::BeforeWrite("", key, StoreJournal::Kind::String);
  Send("mmRemoveKey", {key});
}
void NuvaSdk_Android::MMRemoveKey2(const std::string& collectionName, const std::string& key) {
  StoreJournal::BeforeWrite(collectionName, key, StoreJournal::Kind::String);
  Send("mmRemoveKey2", {collectionName, key});
}
// False means either that the key is missing or that the bridge is, and the caller cannot tell
// which.
bool NuvaSdk_Android::MMContainsKey(const std::string& key) {
  return NativeBridge::AsBool(Read("mmContainsKey", {key}), false);
}
bool NuvaSdk_Android::MMContainsKey2(const std::string& collectionName, const std::string& key) {
  return NativeBridge::AsBool(Read("mmContainsKey2", {collectionName, key}), false);
}
void NuvaSdk_Android::MMSetStringValue(const std::string& key, const std::string& value) {
  StoreJournal::BeforeWrite("", key, StoreJournal::Kind::String);
  Send("mmSetStringValue", {key, value});
}
// The same collection and key go to the journal and to the native call. They must stay equal, or
// the journal would name an entry other than the one written.
void NuvaSdk_Android::MMSetStringValue2(const std::string& collectionName, const std::string& key,
                                        const std::string& value) {
  StoreJournal::BeforeWrite(collectionName, key, StoreJournal::Kind::String);
  Send("mmSetStringValue2", {collectionName, key, value});
}
// The default is used twice: it is sent along with the request, and it is the local fallback when
// no answer comes back. Both must be the same value, or the result would depend on whether the
// bridge is there.
std::string NuvaSdk_Android::MMGetStringValue(const std::string& key, const std::string& defaultValue) {
  return NativeBridge::AsString(Read("mmGetStringValue", {key, defaultValue}), defaultValue);
}
std::string NuvaSdk_Android::MMGetStringValue2(const std::string& collectionName, const std::string& key,
                                               const std::string& defaultValue) {
  return NativeBridge::AsString(Read("mmGetStringValue2", {collectionName, key, defaultValue}), defaultValue);
}
// The journal kind has to match the setter's type: Int here, Long and Bool in the setters below.
void NuvaSdk_Android::MMSetIntValue(const std::string& key, int32_t value) {
  StoreJournal::BeforeWrite("", key, StoreJournal::Kind::Int);
  Send("mmSetIntValue", {key, value});
}
void NuvaSdk_Android::MMSetIntValue2(const std::string& collectionName, const std::string& key, int32_t value) {
  StoreJournal::BeforeWrite(collectionName, key, StoreJournal::Kind::Int);
  Send("mmSetIntValue2", {collectionName, key, value});
}
int32_t NuvaSdk_Android::MMGetIntValue(const std::string& key, int32_t defaultValue) {
  return NativeBridge::AsInt(Read("mmGetIntValue", {key, defaultValue}), defaultValue);
}
int32_t NuvaSdk_Android::MMGetIntValue2(const std::string& collectionName, const std::string& key,
                                        int32_t defaultValue) {
  return NativeBridge::AsInt(Read("mmGetIntValue2", {collectionName, key, defaultValue}), defaultValue);
}
// For values beyond 32 bits: 3000000000 does not fit an int32_t, whose maximum is 2147483647, but
// passes through here whole.
void NuvaSdk_Android::MMSetLongValue(const std::string& key, int64_t value) {
  StoreJournal::BeforeWrite("", key, StoreJournal::Kind::Long);
  Send("mmSetLongValue", {key, value});
}
void NuvaSdk_Android::MMSetLongValue2(const std::string& collectionName, const std::string& key, int64_t value) {
  StoreJournal::BeforeWrite(collectionName, key, StoreJournal::Kind::Long);
  Send("mmSetLongValue2", {collectionName, key, value});
}
// Converted with AsLong and not AsInt, so that the full 64-bit range survives the way back.
int64_t NuvaSdk_Android::MMGetLongValue(const std::string& key, int64_t defaultValue) {
  return NativeBridge::AsLong(Read("mmGetLongValue", {key, defaultValue}), defaultValue);
}
int64_t NuvaSdk_Android::MMGetLongValue2(const std::string& collectionName, const std::string& key,
                                         int64_t defaultValue) {
  return NativeBridge::AsLong(Read("mmGetLongValue2", {collectionName, key, defaultValue}), defaultValue);
}
void NuvaSdk_Android::MMSetBoolValue(const std::string& key, bool value) {
  StoreJournal::BeforeWrite("", key, StoreJournal::Kind::Bool);
  Send("mmSetBoolValue", {key, value});
}
void NuvaSdk_Android::MMSetBoolValue2(const std::string& collectionName, const std::string& key, bool value) {
  StoreJournal::BeforeWrite(collectionName, key, StoreJournal::Kind::Bool);
  Send("mmSetBoolValue2", {collectionName, key, value});
}
// A default of true comes back as true without the bridge, so choose the default that suits an
// unreachable store as well as an unset key.
bool NuvaSdk_Android::MMGetBoolValue(const std::string& key, bool defaultValue) {
  return NativeBridge::AsBool(Read("mmGetBoolValue", {key, defaultValue}), defaultValue);
}
bool NuvaSdk_Android::MMGetBoolValue2(const std::string& collectionName, const std::string& key, bool defaultValue) {
  return NativeBridge::AsBool(Read("mmGetBoolValue2", {collectionName, key, defaultValue}), defaultValue);
}

void NuvaSdk_Android::SaveUserAttribute(const std::string& dataJsonString) {
  Send("saveUserAttribute", {dataJsonString});
}
// Goes to the native SDK and not to engine::Debug, where the start-up errors are written. Without
// the bridge the message is lost.
void NuvaSdk_Android::LogError(const std::string& errorMessage) {
  Send("logError", {errorMessage});
}
void NuvaSdk_Android::BackHomeAdTimeDelta(int32_t) {}
// The lifecycle calls from here to OnKill keep no state, so a repeated call or one out of order is
// passed on as it comes.
void NuvaSdk_Android::OnResume() {
  Send("onResume");
}
void NuvaSdk_Android::OnPause() {
  Send("onPause");
}
void NuvaSdk_Android::OnStart() {
  Send("onStart");
}
void NuvaSdk_Android::OnStop() {
  Send("onStop");
}
void NuvaSdk_Android::OnDestroy() {
  Send("onDestroy");
}
void NuvaSdk_Android::OnKill() {
  Send("onKill");
}

// Sends a query and returns nothing, so an answer has to reach the caller by another route.
void NuvaSdk_Android::HasPaid(int32_t billingId) {
  Send("query", {billingId});
}
void NuvaSdk_Android::PayWithPayload2(int32_t billingId, const std::string& itemId, const std::string& payloadData) {
  Send("pay", {billingId, itemId, payloadData});
}

void NuvaSdk_Android::TrackEvent(const std::string& category, const std::string& action, const std::string& label,
                                 int32_t value) {
  Send("trackEvent", {category, action, label, value});
}
// Uses the same native name as the four-argument form, with the category and one prepared text in
// place of separate fields.
void NuvaSdk_Android::TrackEvent(const std::string& category, const std::string& keyValueData) {
  Send("trackEvent", {category, keyValueData});
}
void NuvaSdk_Android::TrackMainLine(const std::string& label, int32_t value) {
  Send("trackMainLine", {label, value});
}
void NuvaSdk_Android::RecordCoreAction(const std::string& label, int32_t count) {
  Send("recordCoreAction", {label, count});
}
void NuvaSdk_Android::CommitCoreAction(const std::string& label) {
  Send("commitCoreAction", {label});
}
void NuvaSdk_Android::TrackActivityStart(const std::string& label, const std::string& catalog) {
  Send("trackActivityStart", {label, catalog});
}
void NuvaSdk_Android::TrackActivityEnd(const std::string& label) {
  Send("trackActivityEnd", {label});
}
void NuvaSdk_Android::TrackActivityStep(const std::string& label, int32_t value) {
  Send("trackActivityStep", {label, value});
}
void NuvaSdk_Android::TrackActivityEvent(const std::string& label, const std::string& catalog, float value, bool iap) {
  Send("trackActivityEvent", {label, catalog, value, iap});
}
// The amounts go out as given, and nothing here checks that value and currentValue agree. The
// argument order is fixed, with the catalog last; EarnVirtualCurrency sends no catalog.
void NuvaSdk_Android::SpendVirtualCurrency(const std::string& label, const std::string& itemid, int32_t value,
                                           int32_t currentValue, const std::string& catalog) {
  Send("spendVirtualCurrency", {label, itemid, value, currentValue, catalog});
}
void NuvaSdk_Android::EarnVirtualCurrency(const std::string& label, const std::string& itemid, int32_t value,
                                          int32_t currentValue) {
  Send("earnVirtualCurrency", {label, itemid, value, currentValue});
}
void NuvaSdk_Android::TrackScreenStart(const std::string& label) {
  Send("trackScreenStart", {label});
}
void NuvaSdk_Android::TrackScreenEnd(const std::string& label) {
  Send("trackScreenEnd", {label});
}

// The fallback parses as an empty JSON object, so a caller that parses the result needs no special
// case for a missing bridge.
std::string NuvaSdk_Android::GetPaymentData(int32_t billingId) {
  return NativeBridge::AsString(Read("getPaymentData", {billingId}), "{}");
}
void NuvaSdk_Android::GetPaymentDataAsyn(int32_t billingId) {
  Send("getPaymentDataAsyn", {billingId});
}
// The fallback is a single underscore, which is not valid JSON, so a caller should compare with it
// before parsing.
std::string NuvaSdk_Android::GetConfig(int32_t configId) {
  return NativeBridge::AsString(Read("getConfig", {configId}), "_");
}
void NuvaSdk_Android::GetApp(const std::string& packageName) {
  Send("getApp", {packageName});
}
void NuvaSdk_Android::DisplayUrl(const std::string& title, const std::string& url) {
  Send("displayUrl", {title, url});
}
// The fallback is true, unlike that of HasRewardAd or IsAnonymous. Without the bridge a caller
// therefore sees a notch whose height is 0.
bool NuvaSdk_Android::HasNotch() {
  return NativeBridge::AsBool(Read("hasNotch"), true);
}
int32_t NuvaSdk_Android::GetNotchHeight() {
  return NativeBridge::AsInt(Read("getNotchHeight"), 0);
}

// The native name says message where the method says notification. The eight arguments are passed
// by position, and both times go out without conversion.
void NuvaSdk_Android::PushLocalNotification(const std::string& key, const std::string& title,
                                            const std::string& content, int32_t pushTime, int32_t interval,
                                            bool useSound, const std::string& soundName, const std::string& userInfo) {
  Send("pushLocalMessage", {key, title, content, pushTime, interval, useSound, soundName, userInfo});
}
void NuvaSdk_Android::CancelLocalNotification(const std::string& key) {
  Send("cancelLocalMessage", {key});
}
// A 0 can be the configured value or the fallback, so it does not prove that the key exists.
int32_t NuvaSdk_Android::GetRemoteConfigInt(const std::string& remoteKey) {
  return NativeBridge::AsInt(Read("getRemoteConfigInt", {remoteKey}), 0);
}
std::string NuvaSdk_Android::GetRemoteConfigString(const std::string& remoteKey) {
  return NativeBridge::AsString(Read("getRemoteConfigString", {remoteKey}), "");
}
void NuvaSdk_Android::SetUserProperty(const std::string& key, const std::string& value) {
  Send("setUserProperty", {key, value});
}

// The native names in this group are spelled differently from the methods. The strings are what
// the bridge looks up, so renaming a method must leave them alone.
void NuvaSdk_Android::DisplayLeaderboards() {
  Send("showGoogleLeaderBoards");
}
void NuvaSdk_Android::DisplayArchievements() {
  Send("showGoogleAchievements");
}
void NuvaSdk_Android::UpdateArchievement(const std::string& achievementId, int32_t step) {
  Send("updateGoogleAchievement", {achievementId, step});
}
void NuvaSdk_Android::UpdateLeaderboard(const std::string& learderboardId, int64_t score) {
  Send("updateGoogleLeaderBoard", {learderboardId, score});
}
void NuvaSdk_Android::TrackRetentionStep(int32_t stepId, const std::string& stepName) {
  SendGuarded("trackRetentionStep", {stepId, stepName});
}
// Neither argument is used: the page opened depends on contactFormUrl alone.
void NuvaSdk_Android::HelpEngagement(const std::string&, const std::string&) {
  // An empty address would open a blank page: no form is set up, so say so instead.
  if (contactFormUrl().empty()) {
    engine::Debug::LogWarning("[NuvaSdk] HelpEngagement: no contact form address is set");
    return;
  }
  // DisplayUrl uses the plain Send, which can throw, so the guard is written out here.
  try {
    DisplayUrl("Contact Us", contactFormUrl());
  } catch (...) {
  }
}
void NuvaSdk_Android::TrackEngagement(int64_t seconds) {
  SendGuarded("trackEngagement", {seconds});
}

std::string NuvaSdk_Android::GetFirebaseUserId() {
  return NativeBridge::AsString(ReadGuarded("getFirebaseUserId"), "");
}
void NuvaSdk_Android::SignInWithApple() {}
bool NuvaSdk_Android::IsProviderLinked(const std::string& providerId) {
  return NativeBridge::AsBool(ReadGuarded("isProviderLinked", {providerId}), false);
}
std::string NuvaSdk_Android::GetProviderLinkedDisplayName(const std::string& providerId) {
  return NativeBridge::AsString(ReadGuarded("getProviderLinkedDisplayName", {providerId}), "");
}
// False is also the answer after a failure, so it does not prove that the user has a linked
// account.
bool NuvaSdk_Android::IsAnonymous() {
  return NativeBridge::AsBool(ReadGuarded("isAnonymous"), false);
}
void NuvaSdk_Android::SignIn() {
  SendGuarded("signIn");
}
bool NuvaSdk_Android::CanUnlink(const std::string& providerId) {
  return NativeBridge::AsBool(ReadGuarded("canUnlink", {providerId}), false);
}
void NuvaSdk_Android::UnlinkProvider(const std::string& providerId) {
  SendGuarded("unlinkProvider", {providerId});
}
void NuvaSdk_Android::SetSignInProvider(const std::string& providerId, const std::string& email,
                                        const std::string& password) {
  SendGuarded("setSignInProvider", {providerId, email, password});
}
void NuvaSdk_Android::SignInWithPlayGames() {
  SendGuarded("signInWithPlayGames");
}
void NuvaSdk_Android::SignInWithFacebook() {
  SendGuarded("signInWithFacebook");
}
void NuvaSdk_Android::SignInWithEmailAndPassword(const std::string& email, const std::string& password) {
  SendGuarded("signInWithEmailAndPassword", {email, password});
}
void NuvaSdk_Android::SignInWithGameCenter() {}

void NuvaSdk_Android::ConsumePurchase(const std::string& purchaseToken) {
  SendGuarded("consumePurchase", {purchaseToken});
}
// A failed check looks the same as an app that is not installed.
bool NuvaSdk_Android::CheckAppInstalled(const std::string& packageName) {
  return NativeBridge::AsBool(ReadGuarded("checkAppInstalled", {packageName}), false);
}
void NuvaSdk_Android::OpenPromoteUrl(const std::string& pkgNameOrAppstoreId, const std::string& Url) {
  SendGuarded("openPromoteUrl", {pkgNameOrAppstoreId, Url});
}
void NuvaSdk_Android::OpenUrl(const std::string& Url) {
  SendGuarded("openUrl", {Url});
}
void NuvaSdk_Android::DisplayOfferwall() {
  SendGuarded("displayOfferwall");
}
void NuvaSdk_Android::CheckOfferwallCredits() {
  SendGuarded("checkOfferwallCredits");
}
std::string NuvaSdk_Android::GetLoadingPromotion() {
  return NativeBridge::AsString(ReadGuarded("getLoadingPromotion"), "");
}
void NuvaSdk_Android::CrossPromotionResPrepared() {
  SendGuarded("crossPromotionResPrepared");
}
void NuvaSdk_Android::CrossPromotionFinished() {
  SendGuarded("crossPromotionFinished");
}

}  // namespace Torvel
