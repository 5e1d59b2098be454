/*
 * Supplies the facade's default behaviour for when a derived class does not override a call. Most
 * actions do nothing and most queries return a fixed neutral value, so callers need no null checks
 * or platform tests. The key-value group is the exception: it really stores data, in the engine's
 * preferences, with collections folded into the key and 64-bit and boolean values written as text.
 * InitAsync runs the start-up steps once per object.
 */
#include "sdk/NuvaSdkBase.h"

#include <cctype>
#include <charconv>
#include <locale>

#include "engine/PlayerPrefs.h"
#include "sdk/NuvaSdkListener.h"
#include "sdk/SdkText.h"

namespace Torvel {

namespace {

// Collection "shop" with key "gold" becomes "shop_gold", which is also what the plain key
// "shop_gold" reaches, so both forms address one value.
std::string CollectionKey(const std::string& collectionName, const std::string& key) {
  return collectionName + "_" + key;
}

}  // namespace

engine::Routine NuvaSdkBase::InitAsync() {
  // A repeated start ends here, so the hook below runs at most once for this object.
  if (hasInit_) co_return;
  // Set before the steps run, so a hook that starts the initialisation again meets the guard above
  // instead of recursing.
  hasInit_ = true;
  // The listener may be absent; the remaining steps do not depend on it.
  if (NuvaSdkListener* listener = NuvaSdkListener::Instance()) listener->set_enabled(true);
  SdkStartupSteps::SwitchEngineLogOff();
  // Comes before the game message hook, so streams created there already use the point as decimal
  // separator.
  SdkStartupSteps::UseEnglishCulture();
  if (auto& init = NuvaSdkStartupHooks::gameMessageInit()) init();
  co_return;
}

// From here on an empty body means the request is dropped silently: no result is returned and no
// callback is raised from here.
void NuvaSdkBase::SetPaymentSystemValid(bool) {}
void NuvaSdkBase::ShowProgressBar() {}
void NuvaSdkBase::HideProgressBar() {}
void NuvaSdkBase::ShowBanner(int32_t) {}
void NuvaSdkBase::CloseBanner() {}
void NuvaSdkBase::ShowAd(const std::string&) {}
void NuvaSdkBase::ShowAd(const std::string&, NuvaSdk::FullAdType) {}
// Agrees with the empty ShowRewardAd, so a caller that asks first never waits for an ad that will
// not appear.
bool NuvaSdkBase::HasRewardAd() {
  return false;
}
void NuvaSdkBase::ShowRewardAd(const std::string&, int32_t) {}

void NuvaSdkBase::ClubSendChat(const std::string&, const std::string&, const std::string&) {}
void NuvaSdkBase::ClubListenChat(const std::string&, const std::string&) {}
void NuvaSdkBase::ClubUnlistenChat(const std::string&, const std::string&) {}

// These requests produce no answer here, so callbacks that FirebaseSystem queued for them stay in
// its waiting tables.
void NuvaSdkBase::ReadFirestore(const std::string&) {}
void NuvaSdkBase::ReadFirestore(const std::string&, const std::string&) {}
void NuvaSdkBase::SetFirestore(const std::string&, const std::string&) {}
void NuvaSdkBase::UpdateFirestore(const std::string&, const std::string&, const std::string&) {}
void NuvaSdkBase::SnapshotFirestore(const std::string&) {}
void NuvaSdkBase::SignOutFirestore() {}
// No result or failure follows, so a caller that shows a progress bar until the answer cannot
// count on one from this body.
void NuvaSdkBase::CloudFunction(const std::string&, const std::string&) {}

void NuvaSdkBase::CopyText(const std::string&) {}
std::string NuvaSdkBase::GetPushToken() {
  return "";
}

// Without a native store the values live in the engine's preference store; a collection is a key prefix.
void NuvaSdkBase::MMKVWithId(const std::string&) {}
void NuvaSdkBase::MMRemoveKey(const std::string& key) {
  engine::PlayerPrefs::DeleteKey(key);
}
void NuvaSdkBase::MMRemoveKey2(const std::string& collectionName, const std::string& key) {
  engine::PlayerPrefs::DeleteKey(CollectionKey(collectionName, key));
}
// Looks in the same store that LegacyPrefsMigration treats as the old one, so with this body a
// migration finds either both copies or neither and moves nothing.
bool NuvaSdkBase::MMContainsKey(const std::string& key) {
  return engine::PlayerPrefs::HasKey(key);
}
bool NuvaSdkBase::MMContainsKey2(const std::string& collectionName, const std::string& key) {
  return engine::PlayerPrefs::HasKey(CollectionKey(collectionName, key));
}
void NuvaSdkBase::MMSetStringValue(const std::string& key, const std::string& value) {
  engine::PlayerPrefs::SetString(key, value);
}
void NuvaSdkBase::MMSetStringValue2(const std::string& collectionName, const std::string& key,
                                    const std::string& value) {
  engine::PlayerPrefs::SetString(CollectionKey(collectionName, key), value);
}
std::string NuvaSdkBase::MMGetStringValue(const std::string& key, const std::string& defaultValue) {
  return engine::PlayerPrefs::GetString(key, defaultValue);
}
std::string NuvaSdkBase::MMGetStringValue2(const std::string& collectionName, const std::string& key,
                                           const std::string& defaultValue) {
  return engine::PlayerPrefs::GetString(CollectionKey(collectionName, key), defaultValue);
}
// Integers use the store's integer slot while longs and booleans are written as text, so a key
// should be read with the getter that matches its setter.
void NuvaSdkBase::MMSetIntValue(const std::string& key, int32_t value) {
  engine::PlayerPrefs::SetInt(key, value);
}
void NuvaSdkBase::MMSetIntValue2(const std::string& collectionName, const std::string& key, int32_t value) {
  engine::PlayerPrefs::SetInt(CollectionKey(collectionName, key), value);
}
int32_t NuvaSdkBase::MMGetIntValue(const std::string& key, int32_t defaultValue) {
  return engine::PlayerPrefs::GetInt(key, defaultValue);
}
int32_t NuvaSdkBase::MMGetIntValue2(const std::string& collectionName, const std::string& key, int32_t defaultValue) {
  return engine::PlayerPrefs::GetInt(CollectionKey(collectionName, key), defaultValue);
}
// Decimal text keeps the full 64-bit range; 5000000000, too large for an int32, is stored as
// "5000000000".
void NuvaSdkBase::MMSetLongValue(const std::string& key, int64_t value) {
  engine::PlayerPrefs::SetString(key, std::to_string(value));
}
void NuvaSdkBase::MMSetLongValue2(const std::string& collectionName, const std::string& key, int64_t value) {
  MMSetLongValue(CollectionKey(collectionName, key), value);
}
int64_t NuvaSdkBase::MMGetLongValue(const std::string& key, int64_t defaultValue) {
  // For a missing key the default makes the trip through text and back, so both cases share one
  // parse.
  std::string text = engine::PlayerPrefs::GetString(key, std::to_string(defaultValue));
  int64_t v = 0;
  // A key that holds some other text answers the default rather than failing the caller.
  return SdkText::ParseInt64(text, v) ? v : defaultValue;
}
int64_t NuvaSdkBase::MMGetLongValue2(const std::string& collectionName, const std::string& key, int64_t defaultValue) {
  // The collection forms of long and bool go through the plain forms, which keeps the text format
  // in one place.
  return MMGetLongValue(CollectionKey(collectionName, key), defaultValue);
}
void NuvaSdkBase::MMSetBoolValue(const std::string& key, bool value) {
  // The getter must be able to parse these two words, and its own default is written the same way;
  // change them only together with values already stored in mind.
  engine::PlayerPrefs::SetString(key, value ? "True" : "False");
}
void NuvaSdkBase::MMSetBoolValue2(const std::string& collectionName, const std::string& key, bool value) {
  MMSetBoolValue(CollectionKey(collectionName, key), value);
}
bool NuvaSdkBase::MMGetBoolValue(const std::string& key, bool defaultValue) {
  std::string text = engine::PlayerPrefs::GetString(key, defaultValue ? "True" : "False");
  bool v = false;
  // Text that is not a boolean gives the caller's default, not false.
  return SdkText::ParseBool(text, v) ? v : defaultValue;
}
bool NuvaSdkBase::MMGetBoolValue2(const std::string& collectionName, const std::string& key, bool defaultValue) {
  return MMGetBoolValue(CollectionKey(collectionName, key), defaultValue);
}

void NuvaSdkBase::SaveUserAttribute(const std::string&) {}
// The core error hook ends here, so with this body its reports vanish without a trace.
void NuvaSdkBase::LogError(const std::string&) {}
void NuvaSdkBase::BackHomeAdTimeDelta(int32_t) {}
void NuvaSdkBase::OnResume() {}
void NuvaSdkBase::OnPause() {}
void NuvaSdkBase::OnStart() {}
void NuvaSdkBase::OnStop() {}
void NuvaSdkBase::OnDestroy() {}
void NuvaSdkBase::OnKill() {}

void NuvaSdkBase::HasPaid(int32_t) {}
void NuvaSdkBase::PayWithPayload2(int32_t, const std::string&, const std::string&) {}

void NuvaSdkBase::TrackEvent(const std::string&, const std::string&, const std::string&, int32_t) {}
void NuvaSdkBase::TrackEvent(const std::string&, const std::string&) {}
void NuvaSdkBase::TrackMainLine(const std::string&, int32_t) {}
void NuvaSdkBase::RecordCoreAction(const std::string&, int32_t) {}
void NuvaSdkBase::CommitCoreAction(const std::string&) {}
void NuvaSdkBase::TrackActivityStart(const std::string&, const std::string&) {}
void NuvaSdkBase::TrackActivityEnd(const std::string&) {}
void NuvaSdkBase::TrackActivityStep(const std::string&, int32_t) {}
void NuvaSdkBase::TrackActivityEvent(const std::string&, const std::string&, float, bool) {}
void NuvaSdkBase::SpendVirtualCurrency(const std::string&, const std::string&, int32_t, int32_t, const std::string&) {}
void NuvaSdkBase::EarnVirtualCurrency(const std::string&, const std::string&, int32_t, int32_t) {}
void NuvaSdkBase::TrackScreenStart(const std::string&) {}
void NuvaSdkBase::TrackScreenEnd(const std::string&) {}

// An empty JSON object rather than empty text, so a caller that parses the answer gets valid JSON
// with no fields.
std::string NuvaSdkBase::GetPaymentData(int32_t) {
  return "{}";
}
void NuvaSdkBase::GetPaymentDataAsyn(int32_t) {}
// The same text for every key. The core configuration hook reads through this call, so its users
// must cope with "_" as well.
std::string NuvaSdkBase::GetConfig(int32_t) {
  return "_";
}
void NuvaSdkBase::GetApp(const std::string&) {}
void NuvaSdkBase::DisplayUrl(const std::string&, const std::string&) {}
bool NuvaSdkBase::HasNotch() {
  return false;
}
// Matches HasNotch answering false, so a layout that adds the height without asking first is not
// shifted.
int32_t NuvaSdkBase::GetNotchHeight() {
  return 0;
}

void NuvaSdkBase::PushLocalNotification(const std::string&, const std::string&, const std::string&, int32_t, int32_t,
                                        bool, const std::string&, const std::string&) {}
void NuvaSdkBase::CancelLocalNotification(const std::string&) {}
// A caller cannot tell this 0 from a configured 0, so it has to treat 0 as usable.
int32_t NuvaSdkBase::GetRemoteConfigInt(const std::string&) {
  return 0;
}
std::string NuvaSdkBase::GetRemoteConfigString(const std::string&) {
  return "";
}
void NuvaSdkBase::SetUserProperty(const std::string&, const std::string&) {}

void NuvaSdkBase::DisplayLeaderboards() {}
void NuvaSdkBase::DisplayArchievements() {}
void NuvaSdkBase::UpdateArchievement(const std::string&, int32_t) {}
void NuvaSdkBase::UpdateLeaderboard(const std::string&, int64_t) {}
void NuvaSdkBase::TrackRetentionStep(int32_t, const std::string&) {}
void NuvaSdkBase::HelpEngagement(const std::string&, const std::string&) {}
void NuvaSdkBase::TrackEngagement(int64_t) {}

// A constant, not an identity: it is the same for every player and must not serve as a unique key.
std::string NuvaSdkBase::GetFirebaseUserId() {
  return "DEFAULT_USERID";
}
void NuvaSdkBase::SignInWithApple() {}
// No provider counts as linked and CanUnlink refuses each one, so the two answers agree.
bool NuvaSdkBase::IsProviderLinked(const std::string&) {
  return false;
}
// Chosen by the id alone, not by the link state: the Play Games id gives "Google" even while
// IsProviderLinked says false. An id outside the five gives empty text.
std::string NuvaSdkBase::GetProviderLinkedDisplayName(const std::string& providerId) {
  if (providerId == kPlayGamesProviderId) return "Google";
  if (providerId == kFacebookProviderId) return "Facebook";
  if (providerId == kAppleProviderId) return "Apple";
  if (providerId == kGameCenterProviderId) return "Game Center";
  if (providerId == kPasswordProviderId) return "Email";
  return "";
}
// False here does not prove that a player is signed in, as SignIn does nothing either.
bool NuvaSdkBase::IsAnonymous() {
  return false;
}
void NuvaSdkBase::SignIn() {}
bool NuvaSdkBase::CanUnlink(const std::string&) {
  return false;
}
void NuvaSdkBase::UnlinkProvider(const std::string&) {}
void NuvaSdkBase::SetSignInProvider(const std::string&, const std::string&, const std::string&) {}
void NuvaSdkBase::SignInWithPlayGames() {}
void NuvaSdkBase::SignInWithFacebook() {}
void NuvaSdkBase::SignInWithEmailAndPassword(const std::string&, const std::string&) {}
void NuvaSdkBase::SignInWithGameCenter() {}

void NuvaSdkBase::ConsumePurchase(const std::string&) {}
bool NuvaSdkBase::CheckAppInstalled(const std::string&) {
  return false;
}
void NuvaSdkBase::OpenPromoteUrl(const std::string&, const std::string&) {}
// A "promote" message that passed the address check in GameMessageUtil ends here without opening
// anything.
void NuvaSdkBase::OpenUrl(const std::string&) {}
void NuvaSdkBase::DisplayOfferwall() {}
void NuvaSdkBase::CheckOfferwallCredits() {}
// Empty text stands for no promotion, in line with the two empty notifications below.
std::string NuvaSdkBase::GetLoadingPromotion() {
  return "";
}
void NuvaSdkBase::CrossPromotionResPrepared() {}
void NuvaSdkBase::CrossPromotionFinished() {}

}  // namespace Torvel
