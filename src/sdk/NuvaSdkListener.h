/*
 * Turns text callbacks from the native side into typed events that the rest of the program can
 * subscribe to, and gives access to the stores that hold some callbacks back. One macro table
 * drives the event declarations, so an event's name and argument list are written once. Control
 * comes in through an entry point taking a single string and goes out through a static event
 * accessor, with private Raise helpers for shapes that several callbacks share. Events and
 * held-back queues are static and can be reached without a listener object, while the deep link
 * belongs to the instance. Consumers should subscribe before asking for a replay, because replayed
 * records go out through these same events.
 */
#pragma once
#include <cstdint>
#include <deque>
#include <optional>
#include <string>

#include "engine/Component.h"
#include "engine/Event.h"
#include "sdk/NuvaSdk.h"

namespace Torvel {

// Every typed event the listener raises: (name, argument types...).
#define NUVA_SDK_LISTENER_EVENTS(X)                                                                          \
  /* payments and purchases */                                                                               \
  X(OnPaymentEvent, ::Torvel::NuvaSdk::PaymentResult, int32_t)                                               \
  X(OnPaymentWithPayloadEvent, ::Torvel::NuvaSdk::PaymentResult, int32_t, const std::optional<std::string>&) \
  X(OnPaymentSuccessWithPurchase, const std::string&)                                                        \
  X(OnConsumeSuccess, const std::string&)                                                                    \
  X(OnConsumeError, const std::string&)                                                                      \
  X(OnPaymentData, const std::string&)                                                                       \
  X(OnPaymentSystemValid, bool)                                                                              \
  X(OnReceivePaymentsPrice, const std::string&)                                                              \
  X(OnStoreLoaded, const std::string&)                                                                       \
  X(OnCheckSubscriptionResult, int32_t, int64_t)                                                             \
  X(OnRestoreSuccessEvent, int32_t)                                                                          \
  X(OnRestoreFailureEvent)                                                                                   \
  /* advertisements */                                                                                       \
  X(OnAdEvent, ::Torvel::NuvaSdk::AdEventType, int32_t, const std::string&, int32_t)                         \
  X(OnAdLoaded, const std::string&)                                                                          \
  X(OnResumeAdEvent)                                                                                         \
  X(OnOfferwallAdCredited, const std::string&)                                                               \
  /* start-up, configuration, messages and promotion */                                                      \
  X(OnInitialized)                                                                                           \
  X(OnRemoteConfigPrepared)                                                                                  \
  X(OnGameMessage, const std::string&)                                                                       \
  X(OnInAppMessageDisplayed, const std::string&)                                                             \
  X(OnInAppMessageEvent, const std::string&)                                                                 \
  X(OnCrossPromotionDisplayed)                                                                               \
  X(OnLoadingPromotion, const std::string&)                                                                  \
  X(OnGetMoreGames, const std::string&)                                                                      \
  X(OnInvitedPlayerData, const std::string&)                                                                 \
  X(OnDeepLinkReceived, const std::string&)                                                                  \
  X(OnPauseGameMusic)                                                                                        \
  X(OnResumeGameMusic)                                                                                       \
  /* cloud documents and functions */                                                                        \
  X(OnFirestoreConnected, const std::string&)                                                                \
  X(OnFirestoreConnectError, const std::string&)                                                             \
  X(OnFirestoreLinkError, const std::string&)                                                                \
  X(OnFirestoreUnlinked, const std::string&)                                                                 \
  X(OnFirestoreUnlinkedError, const std::string&)                                                            \
  X(OnFirestoreReadData, const std::string&)                                                                 \
  X(OnFirestoreReadFail, const std::string&)                                                                 \
  X(OnFirestoreUpdateSuccess, const std::string&)                                                            \
  X(OnFirestoreUpdateFail, const std::string&)                                                               \
  X(OnFirestoreSetSuccess, const std::string&)                                                               \
  X(OnFirestoreSetFail, const std::string&)                                                                  \
  X(OnFirestoreMergeSuccess, const std::string&)                                                             \
  X(OnFirestoreMergeFail, const std::string&)                                                                \
  X(OnFirestoreSnapshot, const std::string&)                                                                 \
  X(OnCloudFunctionResult, const std::string&)                                                               \
  X(OnCloudFunctionFailed, const std::string&)                                                               \
  /* team chat */                                                                                            \
  X(OnChatMessage, const std::string&)                                                                       \
  X(OnChatMessageChanged, const std::string&)                                                                \
  X(OnChatMessageRemoved, const std::string&)                                                                \
  /* sign-in and social services */                                                                          \
  X(OnSignInSuccess, const std::string&)                                                                     \
  X(OnSignInFailed, const std::string&)                                                                      \
  X(OnSilentLoginGoogleEvent, ::Torvel::NuvaSdk::GoogleEventType)                                            \
  X(OnLoginGoogleEvent, ::Torvel::NuvaSdk::GoogleEventType, const std::string&)                              \
  X(OnLogoutGoogleEvent, ::Torvel::NuvaSdk::GoogleEventType)                                                 \
  X(SignInAppleSuccess, const std::string&)                                                                  \
  X(SignInAppleFailure, const std::string&)                                                                  \
  X(OnLoginAppleSuccess, const std::string&)                                                                 \
  X(OnLoginAppleFailed, const std::string&)                                                                  \
  X(OnGameCenterLoginSuccessEvent, const std::string&)                                                       \
  X(OnGameCenterLoginFailureEvent)                                                                           \
  X(OnSNSEvent, ::Torvel::NuvaSdk::SnsEventType, int32_t)                                                    \
  X(OnShareSuccess, const std::string&)                                                                      \
  X(OnReceiveIdCardVerifiedResult, const std::string&)                                                       \
  /* leaderboards and achievements */                                                                        \
  X(OnLeaderBoardEvent, bool, bool, const std::string&, const std::string&)                                  \
  X(OnUpdateLeaderBoardEvent, ::Torvel::NuvaSdk::GoogleEventType, const std::string&)                        \
  X(OnUpdateAchievementEvent, ::Torvel::NuvaSdk::GoogleEventType, const std::string&)                        \
  /* network, server and device storage */                                                                   \
  X(OnNetworkChangedEvent, ::Torvel::NuvaSdk::NetworkStatus)                                                 \
  X(OnReceiveServerResult, int32_t, bool, const std::string&)                                                \
  X(OnReceiveServerExtra, const std::string&)                                                                \
  X(OnReceiveNotificationData, const std::string&)                                                           \
  X(OnCacheUrlResult, bool, int32_t, const std::string&)                                                     \
  X(OnSavedGameRead, const std::string&)                                                                     \
  X(OnSaveGameSuccess, const std::string&)

// The one object the native side talks back to. Each callback text is split, converted and raised as
// a typed process-wide event; callbacks nobody listens to are dropped, except payments, purchase
// records, in-app messages and deep links, which wait for their consumer.
class NuvaSdkListener : public engine::MonoBehaviour {
 public:
  // Held-back stores never grow past this; the oldest entry goes first, with a log line.
  static constexpr size_t kMaxHeldBack = 100;

  // The listener: an existing one in the loaded scenes, else a new persistent object
  // "NuvaSdkListener". Null only when no engine runtime is running.
  static NuvaSdkListener* Instance();

// The first macro argument becomes the accessor's name and the rest become the template arguments.
// X(OnCheckSubscriptionResult, int32_t, int64_t) turns into static engine::Event<int32_t,
// int64_t>& OnCheckSubscriptionResult(); and a row with just a name, such as OnInitialized, gives
// engine::Event<>. The result must stay a reference, so that subscribers and raisers work on one
// shared event and not on copies.
#define NUVA_SDK_DECLARE_EVENT(name, ...) static engine::Event<__VA_ARGS__>& name();
  // This expansion only declares the accessors; a new row also needs a definition in a source
  // file, or its first use fails to link. Several accessors differ from an entry point by the case
  // of one letter: OnPaymentData() returns the event, while onPaymentData(text) receives the
  // callback.
  NUVA_SDK_LISTENER_EVENTS(NUVA_SDK_DECLARE_EVENT)
#undef NUVA_SDK_DECLARE_EVENT

  // Removes every handler of OnAdEvent.
  static void ClearOnAdEvent();

  // Held-back stores (absent until first used, as the consumers expect).
  static std::optional<std::deque<std::string>>& LastPaySuccessData();
  // Kept apart from LastPaySuccessData, so arrival order between the two stores is lost on replay:
  // if a payload payment A arrives before a plain payment B, CompletedLoadPayData raises B first,
  // then A. Test the optional before using the deque, since absent and empty are different states.
  // A std::deque has no limit of its own, so code that pushes through this reference must apply
  // kMaxHeldBack itself.
  static std::optional<std::deque<std::string>>& LastPayWithLoadSuccessData();
  // Billing drains this itself once it subscribes.
  static std::optional<std::deque<std::string>>& OnPaymentSuccessWithPurchaseDelayQueue();
  // The in-app message system drains this once it has loaded.
  static std::deque<std::string>& inAppMessageDisplayed_DelayDisplay();
  // Read-only view of the instance's stored link. The reference points into the listener, so copy
  // the string if it must outlive that object, and check for a value before reading it.
  const std::optional<std::string>& DeepLinkReceivedData() const;

  // Puts a purchase record (back) into the held-back queue.
  void AddPaymentPurchaseData(const std::string& data);
  // Replays held-back purchase records to OnPaymentSuccessWithPurchase.
  void OnHandlePaymentPurchaseData(const std::string& unused = "");
  // Replays held-back payment successes: plain ones first, then those with payload.
  void CompletedLoadPayData(const std::string& unused = "");

  // Entry points, by the names the native side sends.
  void onPaymentSuccess(const std::string& billId);
  // The payload reaches handlers of OnPaymentWithPayloadEvent as an optional, so they must cope
  // with no payload at all, which is not the same as an empty one.
  void onPaymentSuccessWithPayload(const std::string& data);
  // This name and onPaymentFailure are two separate messages the native side can send. Dropping or
  // merging either would leave that message without a receiver.
  void onPaymentFail(const std::string& text);
  void onPaymentFailure(const std::string& text);
  // Payment events lead with a PaymentResult, so a handler has to test that value before granting
  // anything: the event being raised does not by itself mean the payment went through.
  void onPaymentCanceled(const std::string& text);
  void onPaymentSystemError(const std::string& text);
  // The matching event carries a bool, so the text must be reduced to true or false on this side;
  // subscribers don't see the original string.
  void onPaymentSystemValid(const std::string& text);
  // Purchase records have their own queue, separate from the two payment success stores.
  // AddPaymentPurchaseData fills it and OnHandlePaymentPurchaseData replays it, whereas
  // CompletedLoadPayData does not cover these records.
  void onPaymentSuccessWithPurchase(const std::string& data);
  void onConsumeSuccess(const std::string& text);
  void onConsumeError(const std::string& text);
  void onPaymentData(const std::string& text);
  void onReceiveBillPrices(const std::string& text);
  void onStoreLoaded(const std::string& text);
  // One text has to supply two numbers of different width. The second is an int64_t, and narrowing
  // it to 32 bits on the way would corrupt large values.
  void onCheckSubscriptionResult(const std::string& text);
  void onRestoreSuccess(const std::string& text);
  // OnRestoreFailureEvent has no arguments, so whatever this text says cannot reach subscribers
  // through it.
  void onRestoreFailure(const std::string& text);

  // The advertisement callbacks come under many names, while OnAdEvent offers one shape: event
  // type, placement, tag and kind. Handlers tell the cases apart by the AdEventType, and
  // ClearOnAdEvent removes the handlers for all of them at once.
  void onReceiveReward(const std::string& text);
  void adReward(const std::string& text);
  void onFullAdClosed(const std::string& text);
  void onFullAdClicked(const std::string& text);
  void onVideoAdClosed(const std::string& text);
  void onBannerAdClicked(const std::string& text);
  void onCrossAdClicked(const std::string& text);
  void onAdShow(const std::string& text);
  void onAdClicked(const std::string& text);
  void adDidClick(const std::string& text);
  void adLoaded(const std::string& text);
  void adShowFailed(const std::string& text);
  void adDidShown(const std::string& text);
  void adDidClose(const std::string& text);
  // Distinct from adLoaded despite the similar name. The OnAdLoaded event carries one string, with
  // no event type, placement or kind.
  void onAdLoaded(const std::string& text);
  // The capital O is part of the message name, unlike the neighbouring entry points. The default
  // argument lets C++ code call it directly while it still accepts the one string that a native
  // message brings.
  void OnResumeAd(const std::string& unused = "");
  void onOfferwallAdCredited(const std::string& text);

  // Document and cloud function events each carry one string, so making sense of its contents is
  // left to the subscriber. Success and failure are separate events here, so a consumer that waits
  // for an outcome must subscribe to both.
  void onFirestoreConnected(const std::string& text);
  void onFirestoreConnectError(const std::string& text);
  void onFirestoreLinkError(const std::string& text);
  void onFirestoreUnlinked(const std::string& text);
  void onFirestoreUnlinkedError(const std::string& text);
  void onFirestoreReadData(const std::string& text);
  void onFirestoreReadFail(const std::string& text);
  void onFirestoreUpdateSuccess(const std::string& text);
  void onFirestoreUpdateFail(const std::string& text);
  void onFirestoreSetSuccess(const std::string& text);
  void onFirestoreSetFail(const std::string& text);
  void onFirestoreMergeSuccess(const std::string& text);
  void onFirestoreMergeFail(const std::string& text);
  void onFirestoreSnapshot(const std::string& text);
  void onCloudFunctionResult(const std::string& text);
  void onCloudFunctionFailed(const std::string& text);

  // New, changed and removed messages have separate events with the same signature, so subscribing
  // a handler to the wrong one still compiles.
  void onChatMessage(const std::string& text);
  void onChatMessageChanged(const std::string& text);
  void onChatMessageRemoved(const std::string& text);

  void onSignInSuccess(const std::string& text);
  void onSignInFailed(const std::string& text);
  // OnSilentLoginGoogleEvent carries only a GoogleEventType, unlike OnLoginGoogleEvent, which adds
  // a string. A handler that needs account text cannot get it from the silent event.
  void onSilentLoginGoogle(const std::string& text);
  void onLoginGoogleSuccess(const std::string& text);
  // The parameter is declared as unused, yet OnLoginGoogleEvent takes a string for every outcome,
  // so the failure case has to supply one itself.
  void onLoginGoogleFailure(const std::string& unused = "");
  void onLogoutGoogle(const std::string& text);
  void signInAppleSuccess(const std::string& text);
  void signInAppleFailure(const std::string& text);
  void onLoginAppleSuccess(const std::string& text);
  void onLoginAppleFailed(const std::string& text);
  void onGameCenterLoginSuccess(const std::string& text);
  // The failure event has no arguments, so the text given here is not available to its
  // subscribers.
  void onGameCenterLoginFailure(const std::string& text);
  // Social outcomes share OnSNSEvent, which carries an SnsEventType and an int32_t but no string.
  // Subscribers separate login, share and the other results by the type alone.
  void snsLoginSuccess(const std::string& text);
  void snsLoginFailure(const std::string& text);
  void snsShareSuccess(const std::string& text);
  void snsShareFailure(const std::string& text);
  void snsShareCancel(const std::string& text);
  void onReceiveLoginResult(const std::string& text);
  void onReceiveInviteResult(const std::string& text);
  void onReceiveLikeResult(const std::string& text);
  void onReceiveChallengeResult(const std::string& text);
  void onShareSuccess(const std::string& text);
  void onReceiveIdCardVerifiedResult(const std::string& text);

  // OnLeaderBoardEvent starts with two bools followed by two strings. Swapping either pair
  // compiles without a warning, so check the argument order when changing the leaderboard
  // callbacks.
  void onSubmitSuccess(const std::string& text);
  void onSubmitFailure(const std::string& text);
  void onLoadSuccess(const std::string& text);
  void onLoadFailure(const std::string& text);
  // Has the same event signature as onUpdateAchievement, which is what allows RaiseUpdateResult to
  // serve both with the target event passed in.
  void onUpdateLeaderBoard(const std::string& text);
  void onUpdateAchievement(const std::string& text);

  // OnInitialized takes no arguments, so it tells subscribers that the moment has come and nothing
  // about this text.
  void onInitialized(const std::string& text);
  void onRemoteConfigPrepared(const std::string& unused = "");
  void onGameMessage(const std::string& text);
  // The store for these messages is a plain deque, not an optional one, so its consumer can test
  // for empty directly.
  void onInAppMessageDisplayed(const std::string& json);
  void onInAppMessageEvent(const std::string& text);
  void onCrossPromotionDisplayed(const std::string& unused = "");
  void onLoadingPromotion(const std::string& text);
  void onGetMoreGames(const std::string& text);
  void onInvitedPlayerData(const std::string& text);
  // There is room for one link, not a queue: with two links stored in turn, the second replaces
  // the first.
  void onDeepLinkReceived(const std::string& data);
  // The music events carry no count or reason. A subscriber that can receive overlapping pauses
  // must keep its own count to know when to resume.
  void onPauseGameMusic(const std::string& unused = "");
  void onResumeGameMusic(const std::string& unused = "");

  // Subscribers get a NetworkStatus value in place of text, so a new native state needs a matching
  // enumerator before they can recognise it.
  void onNetworkChanged(const std::string& text);
  // OnReceiveServerResult takes the number first and then the bool, while OnCacheUrlResult takes
  // the bool first. The two types convert to each other implicitly, so copying the argument order
  // from one to the other would compile and deliver wrong values.
  void onServerResult(const std::string& text);
  void onReceiveServerExtra(const std::string& text);
  void onReceiveNotificationData(const std::string& text);
  void onCacheUrlResult(const std::string& text);
  void onSavedGameRead(const std::string& text);
  void onSaveGameSuccess(const std::string& text);
  void onSaveGameFailed(const std::string& text);

  // Engine hooks: message routing and lifecycle forwarding to the facade.
  void Awake() override;
  // One hook serves both directions, so the flag has to be passed on: true for entering the pause
  // and false for leaving it.
  void OnApplicationPause(bool paused) override;
  void OnApplicationFocus(bool focused) override;
  void OnApplicationQuit() override;

 private:
  // Parameters follow the argument order of OnAdEvent. Placement and kind are both int32_t on
  // either side of the tag, so exchanging them compiles silently.
  void RaiseAd(NuvaSdk::AdEventType type, int32_t placement, const std::string& tag, int32_t kind);
  // The caller fixes both type and kind, which suits callbacks whose name already settles them.
  void RaiseTagAd(const std::string& text, NuvaSdk::AdEventType type, int32_t kind);
  // Has no kind parameter, so a caller that must set the kind itself needs RaiseTagAd.
  void RaiseTagKindAd(const std::string& text, NuvaSdk::AdEventType type);
  // The caller names both possible outcomes and the helper picks between them. Both have the same
  // type, so passing them in the wrong order reports successes as failures with no compile error.
  void RaiseSnsResult(const std::string& text, NuvaSdk::SnsEventType ok, NuvaSdk::SnsEventType fail);
  // The event is taken by non-const reference so the shared one is raised. OnLoginGoogleEvent has
  // this same type too, so the compiler will not catch a wrong event being passed.
  void RaiseUpdateResult(const std::string& text, engine::Event<NuvaSdk::GoogleEventType, const std::string&>& ev,
                         NuvaSdk::GoogleEventType ok, NuvaSdk::GoogleEventType fail);

  // An optional keeps "no link yet" apart from an empty link. Unlike the queues behind static
  // accessors, this value goes away with the listener object.
  std::optional<std::string> deepLinkReceivedData_;
};

}  // namespace Torvel
