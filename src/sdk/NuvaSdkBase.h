/*
 * Declares the virtual entry points through which game code asks the SDK for payments, ads, chat,
 * cloud data, storage, analytics and sign-in. A derived class overrides the calls it can serve and
 * inherits the fallback for the rest. Many requests return nothing; NuvaSdkListener is the
 * incoming side, where native messages arrive by name and leave as events. The listener also
 * drives the lifecycle here: OnStart from its Awake, OnPause when the app pauses, OnResume when it
 * gains focus, then OnStop followed by OnDestroy at quit. The one field is the initialised flag, a
 * plain bool without locking.
 */
#pragma once
#include <cstdint>
#include <string>

#include "engine/Routine.h"
#include "sdk/NuvaSdk.h"

namespace Torvel {

// The facade to the native SDK. Its own bodies are the fallback used when no native SDK is present:
// calls do nothing, reads give fixed defaults and the key-value store lives in the preference store.
class NuvaSdkBase {
 public:
  NuvaSdkBase() = default;
  // Virtual because implementations are used through a NuvaSdkBase pointer, and deleting a derived
  // object through that pointer needs the derived destructor to run.
  virtual ~NuvaSdkBase() = default;
  // Copying would slice a derived object down to its base part and leave two objects with separate
  // hasInit_ flags, so the object is shared by pointer only.
  NuvaSdkBase(const NuvaSdkBase&) = delete;
  NuvaSdkBase& operator=(const NuvaSdkBase&) = delete;

  bool hasInit() const { return hasInit_; }
  // Setting the flag starts and stops nothing; it just records a state for hasInit() to report.
  // Whoever runs the start-up has to set it.
  void set_hasInit(bool v) { hasInit_ = v; }

  // Start-up and lifecycle.
  virtual engine::Routine InitAsync();

  // Payment system, progress indicator, banners and advertisements.
  virtual void SetPaymentSystemValid(bool valid);
  virtual void ShowProgressBar();
  virtual void HideProgressBar();
  virtual void ShowBanner(int32_t pos);
  virtual void CloseBanner();
  virtual void ShowAd(const std::string& tag);
  // Overload of the one-argument ShowAd. In C++ a derived class that overrides just one of the two
  // hides the other for calls made on the derived type, so override both or add a
  // using-declaration.
  virtual void ShowAd(const std::string& tag, NuvaSdk::FullAdType adType);
  virtual bool HasRewardAd();
  virtual void ShowRewardAd(const std::string& tag, int32_t rewardId);

  // Team chat.
  virtual void ClubSendChat(const std::string& leagueID, const std::string& json, const std::string& url);
  virtual void ClubListenChat(const std::string& leagueID, const std::string& url);
  virtual void ClubUnlistenChat(const std::string& leagueID, const std::string& url);

  // Cloud documents and functions.
  virtual void ReadFirestore(const std::string& collectionName);
  // The two-argument form names a single document. Neither form returns data, so a caller cannot
  // read the result from the call itself; the listener has separate entries for read data and read
  // failure. The hiding rule for overloads applies here as well.
  virtual void ReadFirestore(const std::string& collectionName, const std::string& docementId);
  virtual void SetFirestore(const std::string& collectionName, const std::string& jsonData);
  virtual void UpdateFirestore(const std::string& collectionName, const std::string& translationId,
                               const std::string& jsonData);
  virtual void SnapshotFirestore(const std::string& collectionName);
  virtual void SignOutFirestore();
  virtual void CloudFunction(const std::string& funcName, const std::string& funcParamsJson);

  // Clipboard and push token.
  virtual void CopyText(const std::string& str);
  virtual std::string GetPushToken();

  // Key-value store: plain forms on the default store, "2" forms on a named collection.
  virtual void MMKVWithId(const std::string& collectionName);
  virtual void MMRemoveKey(const std::string& key);
  virtual void MMRemoveKey2(const std::string& collectionName, const std::string& key);
  virtual bool MMContainsKey(const std::string& key);
  virtual bool MMContainsKey2(const std::string& collectionName, const std::string& key);
  virtual void MMSetStringValue(const std::string& key, const std::string& value);
  virtual void MMSetStringValue2(const std::string& collectionName, const std::string& key, const std::string& value);
  virtual std::string MMGetStringValue(const std::string& key, const std::string& defaultValue);
  virtual std::string MMGetStringValue2(const std::string& collectionName, const std::string& key,
                                        const std::string& defaultValue);
  // Int and long have separate method names instead of overloads, so the stored width is picked by
  // the name and not by the argument. Passing an int64_t value here would narrow it to 32 bits;
  // use MMSetLongValue for large numbers.
  virtual void MMSetIntValue(const std::string& key, int32_t value);
  virtual void MMSetIntValue2(const std::string& collectionName, const std::string& key, int32_t value);
  virtual int32_t MMGetIntValue(const std::string& key, int32_t defaultValue);
  virtual int32_t MMGetIntValue2(const std::string& collectionName, const std::string& key, int32_t defaultValue);
  virtual void MMSetLongValue(const std::string& key, int64_t value);
  virtual void MMSetLongValue2(const std::string& collectionName, const std::string& key, int64_t value);
  virtual int64_t MMGetLongValue(const std::string& key, int64_t defaultValue);
  virtual int64_t MMGetLongValue2(const std::string& collectionName, const std::string& key, int64_t defaultValue);
  virtual void MMSetBoolValue(const std::string& key, bool value);
  virtual void MMSetBoolValue2(const std::string& collectionName, const std::string& key, bool value);
  virtual bool MMGetBoolValue(const std::string& key, bool defaultValue);
  virtual bool MMGetBoolValue2(const std::string& collectionName, const std::string& key, bool defaultValue);

  // User attributes, error log, app lifecycle.
  virtual void SaveUserAttribute(const std::string& dataJsonString);
  virtual void LogError(const std::string& errorMessage);
  // A default argument is taken from the static type at the call site. Called through a
  // NuvaSdkBase pointer without an argument, an override receives 2000 even if it declares another
  // default, so keep the defaults equal in derived classes.
  virtual void BackHomeAdTimeDelta(int32_t minAdTimeDelta = 2000);
  virtual void OnResume();
  virtual void OnPause();
  // The listener calls this at the end of its Awake, after its message entries are registered, so
  // an implementation may already cause messages to be sent from here.
  virtual void OnStart();
  virtual void OnStop();
  // At quit the listener calls this directly after OnStop on the same object, so an override can
  // count on OnStop having run first on that path.
  virtual void OnDestroy();
  virtual void OnKill();

  // Billing.
  virtual void HasPaid(int32_t billingId);
  virtual void PayWithPayload2(int32_t billingId, const std::string& itemId, const std::string& payloadData);

  // Analytics.
  virtual void TrackEvent(const std::string& category, const std::string& action, const std::string& label,
                          int32_t value);
  // Told apart from the other TrackEvent by the number of arguments: two strings select this one,
  // three strings and an int the other. Here the details travel as one string.
  virtual void TrackEvent(const std::string& category, const std::string& keyValueData);
  virtual void TrackMainLine(const std::string& label, int32_t value);
  virtual void RecordCoreAction(const std::string& label, int32_t count);
  virtual void CommitCoreAction(const std::string& label);
  // Leaving out the catalog passes an empty string, not a missing value, so an implementation
  // cannot tell an omitted catalog from one given as "".
  virtual void TrackActivityStart(const std::string& label, const std::string& catalog = "");
  virtual void TrackActivityEnd(const std::string& label);
  virtual void TrackActivityStep(const std::string& label, int32_t value);
  virtual void TrackActivityEvent(const std::string& label, const std::string& catalog, float value, bool iap);
  virtual void SpendVirtualCurrency(const std::string& label, const std::string& itemid, int32_t value,
                                    int32_t currentValue, const std::string& catalog = "");
  virtual void EarnVirtualCurrency(const std::string& label, const std::string& itemid, int32_t value,
                                   int32_t currentValue);
  virtual void TrackScreenStart(const std::string& label);
  virtual void TrackScreenEnd(const std::string& label);

  // Payment data, configuration, store pages, web pages, screen notch.
  virtual std::string GetPaymentData(int32_t billingId);
  // Unlike GetPaymentData this has no return value, so a caller must not expect the data when the
  // call returns. The listener's onPaymentData entry passes payment data on through an event.
  virtual void GetPaymentDataAsyn(int32_t billingId);
  virtual std::string GetConfig(int32_t configId);
  virtual void GetApp(const std::string& packageName);
  virtual void DisplayUrl(const std::string& title, const std::string& url);
  virtual bool HasNotch();
  virtual int32_t GetNotchHeight();

  // Local notifications and remote configuration.
  virtual void PushLocalNotification(const std::string& key, const std::string& title, const std::string& content,
                                     int32_t pushTime, int32_t interval, bool useSound, const std::string& soundName,
                                     const std::string& userInfo);
  virtual void CancelLocalNotification(const std::string& key);
  virtual int32_t GetRemoteConfigInt(const std::string& remoteKey);
  virtual std::string GetRemoteConfigString(const std::string& remoteKey);
  virtual void SetUserProperty(const std::string& key, const std::string& value);

  // Leaderboards and achievements, retention and engagement.
  virtual void DisplayLeaderboards();
  virtual void DisplayArchievements();
  virtual void UpdateArchievement(const std::string& achievementId, int32_t step);
  virtual void UpdateLeaderboard(const std::string& learderboardId, int64_t score);
  virtual void TrackRetentionStep(int32_t stepId, const std::string& stepName);
  virtual void HelpEngagement(const std::string& uid, const std::string& userInfoJson);
  virtual void TrackEngagement(int64_t seconds);

  // Sign-in.
  virtual std::string GetFirebaseUserId();
  virtual void SignInWithApple();
  virtual bool IsProviderLinked(const std::string& providerId);
  virtual std::string GetProviderLinkedDisplayName(const std::string& providerId);
  virtual bool IsAnonymous();
  virtual void SignIn();
  virtual bool CanUnlink(const std::string& providerId);
  virtual void UnlinkProvider(const std::string& providerId);
  virtual void SetSignInProvider(const std::string& providerId, const std::string& email, const std::string& password);
  virtual void SignInWithPlayGames();
  virtual void SignInWithFacebook();
  virtual void SignInWithEmailAndPassword(const std::string& email, const std::string& password);
  virtual void SignInWithGameCenter();

  // Purchases, other apps, offer wall and promotion.
  virtual void ConsumePurchase(const std::string& purchaseToken);
  virtual bool CheckAppInstalled(const std::string& packageName);
  virtual void OpenPromoteUrl(const std::string& pkgNameOrAppstoreId, const std::string& Url);
  virtual void OpenUrl(const std::string& Url);
  virtual void DisplayOfferwall();
  virtual void CheckOfferwallCredits();
  virtual std::string GetLoadingPromotion();
  virtual void CrossPromotionResPrepared();
  virtual void CrossPromotionFinished();

  // Provider ids of the sign-in service, as the native side names them.
  static constexpr const char* kPlayGamesProviderId = "playgames.google.com";
  // These ids are plain character pointers. They convert to std::string when handed to methods
  // such as IsProviderLinked, but comparing two of them with == compares addresses, so wrap one
  // side in a std::string before comparing text.
  static constexpr const char* kFacebookProviderId = "facebook.com";
  static constexpr const char* kAppleProviderId = "apple.com";
  static constexpr const char* kGameCenterProviderId = "gc.apple.com";
  static constexpr const char* kPasswordProviderId = "password";

 private:
  // Starts as false, so a new facade reports itself as not initialised until set_hasInit(true) is
  // called.
  bool hasInit_ = false;
};

// The base behaviour alone; never created by the holder.
class NuvaSdk_WebGL : public NuvaSdkBase {};

}  // namespace Torvel
