/*
 * Declares the bridge-backed implementation of NuvaSdkBase, which covers ads, cloud data,
 * key-value storage, payments, tracking and sign-in. InitAsync comes first, since it is what lets
 * the other operations reach the native side; called earlier, they do nothing or return a
 * fallback. Void operations report no outcome, while the value-returning ones go through Read or
 * ReadGuarded and convert the answer. hasClass_ belongs to one object, but the progress flag and
 * the contact address are shared by the whole process.
 */
#pragma once
#include <string>
#include <vector>

#include "engine/NativeBridge.h"
#include "sdk/NuvaSdkBase.h"

namespace Torvel {

// The facade that reaches the native SDK: each operation is one call of the bridge by method name.
class NuvaSdk_Android : public NuvaSdkBase {
 public:
  // Whether the native progress indicator was shown and not hidden since (process-wide).
  static bool showBarDisplay;
  // Address of the customer contact form that HelpEngagement opens.
  static std::string& contactFormUrl();

  // Whether the bridge was reached at start-up; every operation takes its default without it.
  bool hasBridge() const { return hasClass_; }

  // Finishes after the SDK's initialized event or a timeout, so completion does not prove success;
  // ask hasBridge afterwards. A repeated call finishes at once, even while the first is still
  // waiting.
  engine::Routine InitAsync() override;

  // Has an empty body here: the value is dropped and nothing is sent.
  void SetPaymentSystemValid(bool valid) override;
  void ShowProgressBar() override;
  // Sends only if a show is outstanding, so it can be called without checking first.
  void HideProgressBar() override;
  void ShowBanner(int32_t pos) override;
  void CloseBanner() override;
  void ShowAd(const std::string& tag) override;
  // Gives the same result as the overload above, whichever ad type is passed.
  void ShowAd(const std::string& tag, NuvaSdk::FullAdType adType) override;
  // Asks the native side on each call and caches nothing, so the answer can change between this
  // call and ShowRewardAd.
  bool HasRewardAd() override;
  void ShowRewardAd(const std::string& tag, int32_t rewardId) override;

  void ClubSendChat(const std::string& leagueID, const std::string& json, const std::string& url) override;
  void ClubListenChat(const std::string& leagueID, const std::string& url) override;
  // Pass the same league id and url as to ClubListenChat, since together they name what is being
  // listened to.
  void ClubUnlistenChat(const std::string& leagueID, const std::string& url) override;

  // The reads return nothing here, so the data has to arrive by another route.
  void ReadFirestore(const std::string& collectionName) override;
  void ReadFirestore(const std::string& collectionName, const std::string& docementId) override;
  // Does nothing when jsonData is empty.
  void SetFirestore(const std::string& collectionName, const std::string& jsonData) override;
  void UpdateFirestore(const std::string& collectionName, const std::string& translationId,
                       const std::string& jsonData) override;
  void SnapshotFirestore(const std::string& collectionName) override;
  void SignOutFirestore() override;
  void CloudFunction(const std::string& funcName, const std::string& funcParamsJson) override;

  void CopyText(const std::string& str) override;
  std::string GetPushToken() override;

  void MMKVWithId(const std::string& collectionName) override;
  // The methods ending in 2 take the collection by name; their counterparts without the 2 name
  // none.
  void MMRemoveKey(const std::string& key) override;
  void MMRemoveKey2(const std::string& collectionName, const std::string& key) override;
  bool MMContainsKey(const std::string& key) override;
  bool MMContainsKey2(const std::string& collectionName, const std::string& key) override;
  void MMSetStringValue(const std::string& key, const std::string& value) override;
  void MMSetStringValue2(const std::string& collectionName, const std::string& key, const std::string& value) override;
  // The default also comes back when the bridge is missing, so a result equal to it does not prove
  // that the key is unset.
  std::string MMGetStringValue(const std::string& key, const std::string& defaultValue) override;
  std::string MMGetStringValue2(const std::string& collectionName, const std::string& key,
                                const std::string& defaultValue) override;
  // Setters return nothing, and without the bridge the value is not stored. A later read then
  // gives its default, not the value set.
  void MMSetIntValue(const std::string& key, int32_t value) override;
  void MMSetIntValue2(const std::string& collectionName, const std::string& key, int32_t value) override;
  int32_t MMGetIntValue(const std::string& key, int32_t defaultValue) override;
  int32_t MMGetIntValue2(const std::string& collectionName, const std::string& key, int32_t defaultValue) override;
  // Read a key back with the getter of the type it was written with; nothing here records or
  // checks the type.
  void MMSetLongValue(const std::string& key, int64_t value) override;
  void MMSetLongValue2(const std::string& collectionName, const std::string& key, int64_t value) override;
  int64_t MMGetLongValue(const std::string& key, int64_t defaultValue) override;
  int64_t MMGetLongValue2(const std::string& collectionName, const std::string& key, int64_t defaultValue) override;
  void MMSetBoolValue(const std::string& key, bool value) override;
  void MMSetBoolValue2(const std::string& collectionName, const std::string& key, bool value) override;
  bool MMGetBoolValue(const std::string& key, bool defaultValue) override;
  bool MMGetBoolValue2(const std::string& collectionName, const std::string& key, bool defaultValue) override;

  void SaveUserAttribute(const std::string& dataJsonString) override;
  void LogError(const std::string& errorMessage) override;
  // The body is empty, so the argument has no effect, whatever its value.
  void BackHomeAdTimeDelta(int32_t minAdTimeDelta = 2000) override;
  void OnResume() override;
  void OnPause() override;
  void OnStart() override;
  void OnStop() override;
  void OnDestroy() override;
  void OnKill() override;

  // Has no return value, so it cannot be used as a condition.
  void HasPaid(int32_t billingId) override;
  void PayWithPayload2(int32_t billingId, const std::string& itemId, const std::string& payloadData) override;

  void TrackEvent(const std::string& category, const std::string& action, const std::string& label,
                  int32_t value) override;
  void TrackEvent(const std::string& category, const std::string& keyValueData) override;
  void TrackMainLine(const std::string& label, int32_t value) override;
  void RecordCoreAction(const std::string& label, int32_t count) override;
  void CommitCoreAction(const std::string& label) override;
  // Default arguments follow the static type in C++: a call through a base pointer uses the
  // default declared in the base, not this one. Keep the two equal.
  void TrackActivityStart(const std::string& label, const std::string& catalog = "") override;
  void TrackActivityEnd(const std::string& label) override;
  void TrackActivityStep(const std::string& label, int32_t value) override;
  void TrackActivityEvent(const std::string& label, const std::string& catalog, float value, bool iap) override;
  void SpendVirtualCurrency(const std::string& label, const std::string& itemid, int32_t value, int32_t currentValue,
                            const std::string& catalog = "") override;
  void EarnVirtualCurrency(const std::string& label, const std::string& itemid, int32_t value,
                           int32_t currentValue) override;
  void TrackScreenStart(const std::string& label) override;
  void TrackScreenEnd(const std::string& label) override;

  // Returns the answer directly, while GetPaymentDataAsyn only sends the request and returns
  // nothing.
  std::string GetPaymentData(int32_t billingId) override;
  void GetPaymentDataAsyn(int32_t billingId) override;
  std::string GetConfig(int32_t configId) override;
  void GetApp(const std::string& packageName) override;
  void DisplayUrl(const std::string& title, const std::string& url) override;
  bool HasNotch() override;
  int32_t GetNotchHeight() override;

  void PushLocalNotification(const std::string& key, const std::string& title, const std::string& content,
                             int32_t pushTime, int32_t interval, bool useSound, const std::string& soundName,
                             const std::string& userInfo) override;
  // Takes the key that was given to PushLocalNotification, so callers need to keep keys distinct
  // and remember them.
  void CancelLocalNotification(const std::string& key) override;
  int32_t GetRemoteConfigInt(const std::string& remoteKey) override;
  std::string GetRemoteConfigString(const std::string& remoteKey) override;
  void SetUserProperty(const std::string& key, const std::string& value) override;

  void DisplayLeaderboards() override;
  void DisplayArchievements() override;
  void UpdateArchievement(const std::string& achievementId, int32_t step) override;
  void UpdateLeaderboard(const std::string& learderboardId, int64_t score) override;
  // Drops native failures, unlike the tracking calls further up, which let exceptions reach the
  // caller.
  void TrackRetentionStep(int32_t stepId, const std::string& stepName) override;
  // Needs contactFormUrl to be set first; otherwise it only logs a warning.
  void HelpEngagement(const std::string& uid, const std::string& userInfoJson) override;
  void TrackEngagement(int64_t seconds) override;

  std::string GetFirebaseUserId() override;
  // Empty here, as is SignInWithGameCenter: a caller waiting for a sign-in result gets none from
  // these two.
  void SignInWithApple() override;
  bool IsProviderLinked(const std::string& providerId) override;
  std::string GetProviderLinkedDisplayName(const std::string& providerId) override;
  bool IsAnonymous() override;
  // The sign-in calls return nothing and drop failures, so a return from them does not mean that
  // the user is signed in.
  void SignIn() override;
  bool CanUnlink(const std::string& providerId) override;
  void UnlinkProvider(const std::string& providerId) override;
  void SetSignInProvider(const std::string& providerId, const std::string& email, const std::string& password) override;
  void SignInWithPlayGames() override;
  void SignInWithFacebook() override;
  void SignInWithEmailAndPassword(const std::string& email, const std::string& password) override;
  void SignInWithGameCenter() override;

  void ConsumePurchase(const std::string& purchaseToken) override;
  bool CheckAppInstalled(const std::string& packageName) override;
  void OpenPromoteUrl(const std::string& pkgNameOrAppstoreId, const std::string& Url) override;
  void OpenUrl(const std::string& Url) override;
  void DisplayOfferwall() override;
  void CheckOfferwallCredits() override;
  std::string GetLoadingPromotion() override;
  void CrossPromotionResPrepared() override;
  void CrossPromotionFinished() override;

 private:
  using Args = std::vector<engine::NativeValue>;
  // One bridge call; nothing happens without the bridge.
  void Send(const char* method, Args args = {});
  // Gives an empty value without the bridge, so convert the result with a fallback and do not use
  // it directly.
  engine::NativeValue Read(const char* method, Args args = {});
  // Guarded forms: a native failure is dropped.
  void SendGuarded(const char* method, Args args = {});
  // Gives that same empty value after a failure too.
  engine::NativeValue ReadGuarded(const char* method, Args args = {});

  // Written only by InitAsync. It stays false if the bridge is not installed or onCreate throws.
  bool hasClass_ = false;
};

}  // namespace Torvel
