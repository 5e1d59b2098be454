// Sections:
//   raises - one text per raise, so a table can say what a callback must produce
//   held-back payments - payments kept until the game takes them
//   held-back records - purchase records, in-app messages, deep links
//   the object and the app lifecycle - the listener object and the app's states

#include <stdexcept>
#include <type_traits>

#include <gtest/gtest.h>

#include "SdkTestSupport.h"
#include "core/PlatformHooks.h"
#include "engine/Debug.h"
#include "engine/GameObject.h"
#include "engine/MainThread.h"
#include "engine/Runtime.h"
#include "sdk/NuvaSdkListener.h"
#include "sdk/NuvaSdk_Android.h"

namespace kastel::test {
namespace {

using Torvel::NuvaSdk;
using Torvel::NuvaSdkListener;
using AdT = NuvaSdk::AdEventType;
using PayR = NuvaSdk::PaymentResult;
using GT = NuvaSdk::GoogleEventType;
using SnsT = NuvaSdk::SnsEventType;

// --- raises --------------------------------------------------------------------------------------

std::string Fmt(const std::string& s) {
  // Brackets keep an empty text visible and mark where each text ends, so an empty string prints
  // as "[]" and "a|b" as "[a|b]".
  return "[" + s + "]";
}
// A missing value prints as null without brackets, so it can't be mistaken for an empty text
// ("[]") or for the text "null" ("[null]"). The payload rows rely on this: "5|" carries an empty
// payload, while onPaymentFailure carries none at all.
std::string Fmt(const std::optional<std::string>& s) {
  return s ? Fmt(*s) : std::string("null");
}
// Being a non-template, this overload wins over the generic one for bool; without it true would
// print as 1 and look like a number.
std::string Fmt(bool b) {
  return b ? "true" : "false";
}
// Takes numbers and enums. A string literal would also bind here, as a pointer, and fail to
// compile in std::to_string, which is why the tables wrap their literal arguments in std::string.
template <class T>
std::string Fmt(T v) {
  // Scoped enums don't convert to a number by themselves, so they are cast first. The printed
  // value is the underlying number, so an enum and an integer of equal value give the same text;
  // only the event name and the position tell them apart.
  if constexpr (std::is_enum_v<T>)
    return std::to_string(static_cast<int64_t>(v));
  else
    return std::to_string(v);
}

// Handles events without arguments, whose text is the bare name.
std::string Raise(const char* name) {
  return name;
}
template <class... A>
std::string Raise(const char* name, const A&... a) {
  // The fold appends the arguments from left to right, each after one space.
  // Raise("OnReceiveServerResult", 9, true, std::string("ok")) gives "OnReceiveServerResult 9 true
  // [ok]". Recorded and expected raises both go through here, so a plain string comparison checks
  // the event, the arguments and their order.
  std::string s = name;
  ((s += " " + Fmt(a)), ...);
  return s;
}
// In the tables kind goes with the ad event: 1 for full-screen, 2 for rewarded, 3 for banner, and
// -1 where the callback names no kind. A placement of -1 means that the text gave none or that the
// callback doesn't report it.
std::string Ad(AdT t, int32_t placement, const std::string& tag, int32_t kind) {
  return Raise("OnAdEvent", t, placement, tag, kind);
}
std::string Pay(PayR r, int32_t id) {
  return Raise("OnPaymentEvent", r, id);
}
// Pass std::nullopt for a raise without payload, as a failure has; an empty string stands for a
// payload that was there but empty.
std::string PayLoad(PayR r, int32_t id, std::optional<std::string> p) {
  return Raise("OnPaymentWithPayloadEvent", r, id, p);
}

// Turns raised events into texts, in the order they arrive. Its handlers hold a pointer to the
// recorder, so it must stay at the same address for as long as they can be called.
struct Recorder {
  std::vector<std::string> raised;
  std::vector<engine::Subscription> subs;

  template <class... A>
  std::function<void(A...)> Rec(const char* name) {
    // The argument types are spelled out by the caller because the handler must match the
    // signature of its event. The name is captured as a bare pointer, so it has to be a literal or
    // something else that outlives the subscription.
    return [this, name](A... a) { raised.push_back(Raise(name, a...)); };
  }
  void SubscribeAll() {
// NUVA_SDK_LISTENER_EVENTS applies this macro to its entries, each an event name followed by its
// argument types. The recorded name is the accessor's own name turned into text, so an event added
// to that list is recorded without any change here.
#define NUVA_TEST_SUBSCRIBE(name, ...) subs.push_back(NuvaSdkListener::name().Add(Rec<__VA_ARGS__>(#name)));
    NUVA_SDK_LISTENER_EVENTS(NUVA_TEST_SUBSCRIBE)
#undef NUVA_TEST_SUBSCRIBE
  }
};

// Fixture for tests that send callbacks to a live listener. The base set-up runs first, then the
// listener is obtained so that an object with the expected name exists before the first Deliver.
class ListenerTest : public SdkTest {
 protected:
  void SetUp() override {
    SdkTest::SetUp();
    listener = NuvaSdkListener::Instance();
    // A fatal failure in SetUp keeps the test body from running, so the tests can use the pointer
    // without checking it again.
    ASSERT_NE(listener, nullptr);
  }
  // Delivered as the native side does: by object name and method name.
  void Deliver(const std::string& callback, const std::string& text) {
    engine::SendMessage("NuvaSdkListener", callback, text);
  }
  NuvaSdkListener* listener = nullptr;
  Recorder rec;
};

// One table line: the callback, the text it is given and the complete list of raises expected in
// order. An empty list means the callback must drop the text without raising anything.
struct Row {
  const char* callback;
  const char* text;
  std::vector<std::string> raised;
};

// Checks how the listener splits and reads native texts. Field order differs between callbacks:
// onAdShow takes the kind first ("2|Spin"), adDidClick takes it last ("Spin|3"). What a bad field
// does differs too: strict numbers drop the whole callback, lenient ones become 0, and a missing
// field may fall back to a default.
TEST_F(ListenerTest, NativeTextsBecomeTypedEvents) {
  // All listed events are subscribed, not just the expected one, so a callback that raises
  // something extra fails its row as well.
  rec.SubscribeAll();
  // The tag used when the text holds none. An empty first field is still a tag: onFullAdClosed
  // with "" reports "Default", but with "|x" it reports an empty tag.
  const std::string D = "Default";
  // Some edges worth knowing: 2147483648 is one above the largest 32-bit integer, so that id is
  // dropped, while the second subscription field is 64-bit and takes 9999999999. Without a comma
  // the subscription result falls back to -1 and 0, yet "2,x" raises nothing. onAdShow with "2"
  // has no separator, so the 2 isn't read as a kind and the result is a full-screen ad of kind 1.
  // onUpdateAchievement with "ach7" and no status reports the id as "-1", not "ach7".
  const Row rows[] = {
      // payments: strict billing ids
      {"onPaymentSuccess", "12", {Pay(PayR::Success, 12)}},
      {"onPaymentSuccess", " -7 ", {Pay(PayR::Success, -7)}},
      {"onPaymentSuccess", "abc", {}},
      {"onPaymentSuccess", "2147483648", {}},
      {"onPaymentSuccess", "", {}},
      // the payload is the last field and keeps its own separators
      {"onPaymentSuccessWithPayload", "5|a|b", {PayLoad(PayR::Success, 5, "a|b")}},
      {"onPaymentSuccessWithPayload", "5|", {PayLoad(PayR::Success, 5, "")}},
      {"onPaymentSuccessWithPayload", "5", {}},
      {"onPaymentSuccessWithPayload", "x|a", {}},
      {"onPaymentSuccessWithPayload", "", {}},
      {"onPaymentFail", "5", {Pay(PayR::Failed, 5)}},
      {"onPaymentFail", "5x", {}},
      {"onPaymentFailure", "5", {Pay(PayR::Failed, 5), PayLoad(PayR::Failed, 5, std::nullopt)}},
      {"onPaymentCanceled", "5", {Pay(PayR::Cancel, 5)}},
      {"onPaymentSystemError", "ignored", {Pay(PayR::PaymentSystemError, -1)}},
      {"onPaymentSystemValid", "", {Pay(PayR::PaymentSystemValid, -1), Raise("OnPaymentSystemValid", true)}},
      {"onPaymentSuccessWithPurchase", "1|o|t|p|q", {Raise("OnPaymentSuccessWithPurchase", std::string("1|o|t|p|q"))}},
      {"onConsumeSuccess", "tok", {Raise("OnConsumeSuccess", std::string("tok"))}},
      // both consume-error layouts go on whole
      {"onConsumeError", "Item not owned", {Raise("OnConsumeError", std::string("Item not owned"))}},
      {"onConsumeError", "tok|8|Item not owned", {Raise("OnConsumeError", std::string("tok|8|Item not owned"))}},
      {"onPaymentData", "3|{\"price\":\"1\"}", {Raise("OnPaymentData", std::string("3|{\"price\":\"1\"}"))}},
      {"onReceiveBillPrices", "p", {Raise("OnReceivePaymentsPrice", std::string("p"))}},
      {"onStoreLoaded", "", {Raise("OnStoreLoaded", std::string(""))}},
      {"onCheckSubscriptionResult", "2,77", {Raise("OnCheckSubscriptionResult", 2, int64_t{77})}},
      {"onCheckSubscriptionResult", "2,9999999999", {Raise("OnCheckSubscriptionResult", 2, int64_t{9999999999})}},
      {"onCheckSubscriptionResult", "", {Raise("OnCheckSubscriptionResult", -1, int64_t{0})}},
      {"onCheckSubscriptionResult", "2|77", {Raise("OnCheckSubscriptionResult", -1, int64_t{0})}},
      {"onCheckSubscriptionResult", "2,x", {}},
      {"onRestoreSuccess", "4", {Raise("OnRestoreSuccessEvent", 4)}},
      {"onRestoreSuccess", "x", {}},
      {"onRestoreFailure", "", {Raise("OnRestoreFailureEvent")}},
      // rewarded results: status and placement strict
      {"onReceiveReward", "0|12|Coins", {Ad(AdT::RewardAdShowFinished, 12, "Coins", 2)}},
      {"onReceiveReward", "1|12|Coins", {Ad(AdT::RewardAdShowFailed, 12, "Coins", 2)}},
      {"onReceiveReward", "0|12", {Ad(AdT::RewardAdShowFinished, 12, D, 2)}},
      {"onReceiveReward", "0", {Ad(AdT::RewardAdShowFailed, -1, D, 2)}},
      {"onReceiveReward", "", {Ad(AdT::RewardAdShowFailed, -1, D, 2)}},
      {"onReceiveReward", "x|12", {}},
      {"onReceiveReward", "0|x|Coins", {}},
      // lenient numbers give 0
      {"adReward", "Spin|4", {Ad(AdT::RewardAdShowFinished, 4, "Spin", 2)}},
      {"adReward", "Spin", {Ad(AdT::RewardAdShowFinished, -1, "Spin", 2)}},
      {"adReward", "Spin|x", {Ad(AdT::RewardAdShowFinished, 0, "Spin", 2)}},
      {"adReward", "", {Ad(AdT::RewardAdShowFinished, -1, D, 2)}},
      {"onFullAdClosed", "Spin|9", {Ad(AdT::FullAdClosed, -1, "Spin", 1)}},
      {"onFullAdClosed", "", {Ad(AdT::FullAdClosed, -1, D, 1)}},
      {"onFullAdClosed", "|x", {Ad(AdT::FullAdClosed, -1, "", 1)}},
      {"onFullAdClicked", "Spin", {Ad(AdT::FullAdClicked, -1, "Spin", 1)}},
      {"onVideoAdClosed", "Spin", {Ad(AdT::RewardAdClosed, -1, "Spin", 2)}},
      {"onBannerAdClicked", "Spin", {Ad(AdT::BannerAdClicked, -1, "Spin", 3)}},
      {"onCrossAdClicked", "Spin", {Ad(AdT::CrossAdClicked, -1, "Spin", -1)}},
      {"onAdShow", "2|Spin", {Ad(AdT::RewardAdShown, -1, "Spin", 2)}},
      {"onAdShow", "4|Spin", {Ad(AdT::AdShown, -1, "Spin", 4)}},
      {"onAdShow", "9|Spin", {Ad(AdT::FullAdShown, -1, "Spin", 9)}},
      {"onAdShow", "x|Spin", {Ad(AdT::FullAdShown, -1, "Spin", 0)}},
      {"onAdShow", "2", {Ad(AdT::FullAdShown, -1, D, 1)}},
      {"onAdShow", "", {Ad(AdT::FullAdShown, -1, D, 1)}},
      {"onAdClicked", "3|Spin", {Ad(AdT::BannerAdClicked, -1, "Spin", 3)}},
      {"onAdClicked", "5|Spin", {Ad(AdT::NativeAdClicked, -1, "Spin", 5)}},
      {"onAdClicked", "1|Spin", {Ad(AdT::FullAdClicked, -1, "Spin", 1)}},
      {"onAdClicked", "x|Spin", {Ad(AdT::FullAdClicked, -1, "Spin", 0)}},
      {"adDidClick", "Spin", {Ad(AdT::FullAdClicked, -1, "Spin", 1)}},
      {"adDidClick", "Spin|3", {Ad(AdT::BannerAdClicked, -1, "Spin", 3)}},
      {"adDidClick", "Spin|4", {Ad(AdT::IconAdClicked, -1, "Spin", 4)}},
      {"adDidClick", "", {Ad(AdT::FullAdClicked, -1, D, 1)}},
      {"adLoaded", "Spin", {Ad(AdT::AdLoadCompleted, -1, "Spin", -1)}},
      {"adLoaded", "Spin|x", {Ad(AdT::AdLoadCompleted, -1, "Spin", 0)}},
      {"adLoaded", "", {Ad(AdT::AdLoadCompleted, -1, D, -1)}},
      {"adShowFailed", "Spin|2", {Ad(AdT::AdLoadFailed, -1, "Spin", 2)}},
      {"adDidShown", "Spin|1", {Ad(AdT::AdShown, -1, "Spin", 1)}},
      {"adDidClose", "Spin|2", {Ad(AdT::AdClosed, -1, "Spin", 2)}},
      {"onAdLoaded", "2", {Raise("OnAdLoaded", std::string("2"))}},
      {"OnResumeAd", "", {Raise("OnResumeAdEvent")}},
      {"onOfferwallAdCredited", "5|x", {Raise("OnOfferwallAdCredited", std::string("5|x"))}},
      // sign-in and social
      {"onSilentLoginGoogle", "0", {Raise("OnSilentLoginGoogleEvent", GT::SilentLoginSuccess)}},
      {"onSilentLoginGoogle", "2", {Raise("OnSilentLoginGoogleEvent", GT::SilentLoginSuccess)}},
      {"onSilentLoginGoogle", "1", {Raise("OnSilentLoginGoogleEvent", GT::SilentLoginFailed)}},
      {"onSilentLoginGoogle", "", {Raise("OnSilentLoginGoogleEvent", GT::SilentLoginFailed)}},
      {"onLoginGoogleSuccess", "acc", {Raise("OnLoginGoogleEvent", GT::LoginSuccess, std::string("acc"))}},
      {"onLoginGoogleFailure", "", {Raise("OnLoginGoogleEvent", GT::LoginFailed, std::string(""))}},
      {"onLogoutGoogle", "0", {Raise("OnLogoutGoogleEvent", GT::LogoutSuccess)}},
      {"onLogoutGoogle", "1", {Raise("OnLogoutGoogleEvent", GT::LogoutFailed)}},
      {"onGameCenterLoginSuccess", "p1", {Raise("OnGameCenterLoginSuccessEvent", std::string("p1"))}},
      {"onGameCenterLoginFailure", "x", {Raise("OnGameCenterLoginFailureEvent")}},
      {"snsShareCancel", "x", {Raise("OnSNSEvent", SnsT::ShareCancel, 0)}},
      {"snsLoginSuccess", "", {Raise("OnSNSEvent", SnsT::LoginSuccess, 0)}},
      {"snsLoginFailure", "x", {Raise("OnSNSEvent", SnsT::LoginFailed, 0)}},
      {"snsShareSuccess", "", {Raise("OnSNSEvent", SnsT::ShareSuccess, 0)}},
      {"snsShareFailure", "x", {Raise("OnSNSEvent", SnsT::ShareFailed, 0)}},
      {"onReceiveLoginResult", "0", {Raise("OnSNSEvent", SnsT::LoginSuccess, 0)}},
      {"onReceiveLoginResult", "3", {Raise("OnSNSEvent", SnsT::LoginFailed, 0)}},
      {"onReceiveLoginResult", "x", {}},
      {"onReceiveInviteResult", "0", {Raise("OnSNSEvent", SnsT::InviteSuccess, 0)}},
      {"onReceiveLikeResult", "1", {Raise("OnSNSEvent", SnsT::LikeFailed, 0)}},
      {"onReceiveChallengeResult", "3", {Raise("OnSNSEvent", SnsT::ChallengeSuccess, 3)}},
      {"onReceiveChallengeResult", "0", {Raise("OnSNSEvent", SnsT::ChallengeFailed, 0)}},
      {"onReceiveChallengeResult", "-2", {Raise("OnSNSEvent", SnsT::ChallengeFailed, -2)}},
      {"onReceiveChallengeResult", "", {}},
      // leaderboards and achievements
      {"onSubmitSuccess", "lb", {Raise("OnLeaderBoardEvent", true, true, std::string("lb"), std::string(""))}},
      {"onSubmitFailure", "lb", {Raise("OnLeaderBoardEvent", true, false, std::string("lb"), std::string(""))}},
      {"onLoadSuccess", "lb|d", {Raise("OnLeaderBoardEvent", false, true, std::string("lb"), std::string("d"))}},
      {"onLoadSuccess", "lb", {}},
      {"onLoadFailure", "lb", {Raise("OnLeaderBoardEvent", false, false, std::string("lb"), std::string(""))}},
      {"onUpdateAchievement",
       "ach7|0",
       {Raise("OnUpdateAchievementEvent", GT::UpdateAchievementSuccess, std::string("ach7"))}},
      {"onUpdateAchievement",
       "ach7|1",
       {Raise("OnUpdateAchievementEvent", GT::UpdateAchievementFailed, std::string("ach7"))}},
      {"onUpdateAchievement",
       "ach7|",
       {Raise("OnUpdateAchievementEvent", GT::UpdateAchievementFailed, std::string("ach7"))}},
      {"onUpdateAchievement",
       "ach7",
       {Raise("OnUpdateAchievementEvent", GT::UpdateAchievementFailed, std::string("-1"))}},
      {"onUpdateLeaderBoard", "", {Raise("OnUpdateLeaderBoardEvent", GT::UpdateLeaderBoardFailed, std::string("-1"))}},
      {"onUpdateLeaderBoard",
       "lb|ok",
       {Raise("OnUpdateLeaderBoardEvent", GT::UpdateLeaderBoardSuccess, std::string("lb"))}},
      // start-up, configuration and promotion
      {"onInitialized", "anything", {Raise("OnInitialized")}},
      {"onRemoteConfigPrepared", "", {Raise("OnRemoteConfigPrepared")}},
      {"onCrossPromotionDisplayed", "", {Raise("OnCrossPromotionDisplayed")}},
      {"onPauseGameMusic", "", {Raise("OnPauseGameMusic")}},
      {"onResumeGameMusic", "", {Raise("OnResumeGameMusic")}},
      {"onGameMessage", "promote|https://x", {Raise("OnGameMessage", std::string("promote|https://x"))}},
      {"onInAppMessageDisplayed", "{\"id\":1}", {Raise("OnInAppMessageDisplayed", std::string("{\"id\":1}"))}},
      {"onDeepLinkReceived", "kastel://a", {Raise("OnDeepLinkReceived", std::string("kastel://a"))}},
      // network, server and device storage
      {"onNetworkChanged", "2", {Raise("OnNetworkChangedEvent", NuvaSdk::NetworkStatus::StatusReachable)}},
      {"onNetworkChanged", "0", {Raise("OnNetworkChangedEvent", NuvaSdk::NetworkStatus::StatusNotReachable)}},
      {"onNetworkChanged", "-1", {Raise("OnNetworkChangedEvent", NuvaSdk::NetworkStatus::StatusNotReachable)}},
      {"onNetworkChanged", "wifi", {}},
      {"onServerResult", "9|0|ok", {Raise("OnReceiveServerResult", 9, true, std::string("ok"))}},
      {"onServerResult", "9|2|ok", {Raise("OnReceiveServerResult", 9, false, std::string("ok"))}},
      {"onServerResult", "9|0", {}},
      {"onServerResult", "9|x|ok", {}},
      {"onCacheUrlResult", "4|0|/tmp/a", {Raise("OnCacheUrlResult", true, 4, std::string("/tmp/a"))}},
      {"onCacheUrlResult", "4|5", {Raise("OnCacheUrlResult", false, 4, std::string(""))}},
      {"onCacheUrlResult", "4|0", {}},
      {"onCacheUrlResult", "4", {}},
      {"onSaveGameFailed", "x", {}},
  };
  for (const Row& row : rows) {
    // The recorder is shared by all rows, so raises from the row before would otherwise count
    // against this one.
    rec.raised.clear();
    Deliver(row.callback, row.text);
    // Comparing whole lists checks number and order too, as for onPaymentFailure, which must raise
    // two events. The check isn't fatal, so the remaining rows still run, and the message names
    // the row that failed.
    EXPECT_EQ(rec.raised, row.raised) << row.callback << " \"" << row.text << "\"";
  }
}

// Callbacks that only pass their text on, each to its own event.
TEST_F(ListenerTest, PassThroughCallbacksKeepTheirTextWhole) {
  rec.SubscribeAll();
  // Pairs of callback and event. Names mostly differ just in the first letter, so a callback wired
  // to a neighbour's event is an easy slip; with all events recorded, such a mix-up shows as a
  // wrong name.
  const std::pair<const char*, const char*> rows[] = {
      {"onFirestoreConnected", "OnFirestoreConnected"},
      {"onFirestoreConnectError", "OnFirestoreConnectError"},
      {"onFirestoreLinkError", "OnFirestoreLinkError"},
      {"onFirestoreUnlinked", "OnFirestoreUnlinked"},
      {"onFirestoreUnlinkedError", "OnFirestoreUnlinkedError"},
      {"onFirestoreReadData", "OnFirestoreReadData"},
      {"onFirestoreReadFail", "OnFirestoreReadFail"},
      {"onFirestoreUpdateSuccess", "OnFirestoreUpdateSuccess"},
      {"onFirestoreUpdateFail", "OnFirestoreUpdateFail"},
      {"onFirestoreSetSuccess", "OnFirestoreSetSuccess"},
      {"onFirestoreSetFail", "OnFirestoreSetFail"},
      {"onFirestoreMergeSuccess", "OnFirestoreMergeSuccess"},
      {"onFirestoreMergeFail", "OnFirestoreMergeFail"},
      {"onFirestoreSnapshot", "OnFirestoreSnapshot"},
      {"onCloudFunctionResult", "OnCloudFunctionResult"},
      {"onCloudFunctionFailed", "OnCloudFunctionFailed"},
      {"onChatMessage", "OnChatMessage"},
      {"onChatMessageChanged", "OnChatMessageChanged"},
      {"onChatMessageRemoved", "OnChatMessageRemoved"},
      {"onSignInSuccess", "OnSignInSuccess"},
      {"onSignInFailed", "OnSignInFailed"},
      {"signInAppleSuccess", "SignInAppleSuccess"},
      {"signInAppleFailure", "SignInAppleFailure"},
      {"onLoginAppleSuccess", "OnLoginAppleSuccess"},
      {"onLoginAppleFailed", "OnLoginAppleFailed"},
      {"onShareSuccess", "OnShareSuccess"},
      {"onReceiveIdCardVerifiedResult", "OnReceiveIdCardVerifiedResult"},
      {"onInAppMessageEvent", "OnInAppMessageEvent"},
      {"onLoadingPromotion", "OnLoadingPromotion"},
      {"onGetMoreGames", "OnGetMoreGames"},
      {"onInvitedPlayerData", "OnInvitedPlayerData"},
      {"onReceiveServerExtra", "OnReceiveServerExtra"},
      {"onReceiveNotificationData", "OnReceiveNotificationData"},
      {"onSavedGameRead", "OnSavedGameRead"},
      {"onSaveGameSuccess", "OnSaveGameSuccess"},
  };
  // The first text has separators and quotes inside, so any splitting would shorten or change it.
  // The empty one shows that these callbacks still raise their event with an empty text instead of
  // dropping it or filling in a default.
  for (const char* text : {"messages|doc|{\"a\":\"x|y\"}", ""}) {
    for (auto& [callback, event] : rows) {
      rec.raised.clear();
      Deliver(callback, text);
      EXPECT_EQ(rec.raised, std::vector<std::string>{Raise(event, std::string(text))}) << callback;
    }
  }
}

// Nothing is subscribed here, so the listener has nobody to raise to and must still take text that
// doesn't fit the callback's layout without throwing.
TEST_F(ListenerTest, CallbacksWithoutHandlerAreDroppedEvenWhenMalformed) {
  for (const char* cb : {"onReceiveReward", "onServerResult", "onCacheUrlResult", "onCheckSubscriptionResult",
                         "onPaymentFail", "onPaymentFailure", "onPaymentSystemError", "onNetworkChanged",
                         "onLoadSuccess", "onUpdateAchievement", "onAdShow", "adDidClick"})
    EXPECT_NO_THROW(Deliver(cb, "x|y|z|||")) << cb;
  // A later subscriber sees none of them.
  rec.SubscribeAll();
  // Both replay calls run after subscribing, because a callback wrongly held back would surface
  // only here. Failed and malformed payments must not be kept for replay; just successes are.
  Deliver("CompletedLoadPayData", "");
  Deliver("OnHandlePaymentPurchaseData", "");
  EXPECT_TRUE(rec.raised.empty());
}

// Handlers run in the order they were added, and an exception leaves the raise at once, so later
// handlers miss that event.
TEST_F(ListenerTest, AHandlerErrorStopsTheRestOfThatRaise) {
  std::vector<int> calls;
  auto a = NuvaSdkListener::OnConsumeSuccess().Add([&](const std::string&) {
    calls.push_back(1);
    throw std::runtime_error("billing broke");
  });
  auto b = NuvaSdkListener::OnConsumeSuccess().Add([&](const std::string&) { calls.push_back(2); });
  // The method is called directly, not through Deliver, so that the exception can be caught at the
  // call itself.
  EXPECT_THROW(listener->onConsumeSuccess("tok"), std::runtime_error);
  EXPECT_EQ(calls, std::vector<int>{1});
  a.Unsubscribe();
  listener->onConsumeSuccess("tok");
  // The list was not cleared in between: the 1 is from the failed raise, the 2 from the second.
  // The remaining handler works normally once the failing one is gone.
  EXPECT_EQ(calls, (std::vector<int>{1, 2}));
}

TEST_F(ListenerTest, ClearOnAdEventRemovesEveryHandler) {
  int n = 0;
  auto a = NuvaSdkListener::OnAdEvent().Add([&](AdT, int32_t, const std::string&, int32_t) { ++n; });
  auto b = NuvaSdkListener::OnAdEvent().Add([&](AdT, int32_t, const std::string&, int32_t) { ++n; });
  Deliver("adLoaded", "Spin");
  EXPECT_EQ(n, 2);
  // Clears the event as a whole while both subscriptions are still held by the test, so it doesn't
  // depend on the owners unsubscribing. The count then stays at 2 after another delivery.
  NuvaSdkListener::ClearOnAdEvent();
  EXPECT_TRUE(NuvaSdkListener::OnAdEvent().empty());
  Deliver("adLoaded", "Spin");
  EXPECT_EQ(n, 2);
}

// --- held-back payments --------------------------------------------------------------------------

class HeldBackTest : public ListenerTest {
 protected:
  // Subscribes just the two payment events, and does so when the test asks for it, because
  // payments are held back only while their event has no handler.
  void SubscribePayments() {
    subs.push_back(NuvaSdkListener::OnPaymentEvent().Add(rec.Rec<PayR, int32_t>("OnPaymentEvent")));
    subs.push_back(NuvaSdkListener::OnPaymentWithPayloadEvent().Add(
        rec.Rec<PayR, int32_t, const std::optional<std::string>&>("OnPaymentWithPayloadEvent")));
  }
  std::vector<engine::Subscription> subs;
};

// Payments that succeed before the game listens are kept as raw texts in two stores, one for plain
// ids and one for ids with payload. CompletedLoadPayData is the call that hands them over.
TEST_F(HeldBackTest, SuccessesWaitForTheReplayAndArriveOnceInOrder) {
  Deliver("onPaymentSuccess", "12");
  Deliver("onPaymentSuccessWithPayload", "7|x|y");
  Deliver("onPaymentSuccess", "13");
  Deliver("onPaymentSuccess", "");  // nothing to keep
  ASSERT_TRUE(NuvaSdkListener::LastPaySuccessData().has_value());
  // Two, not three: "7|x|y" went to the payload store, and the empty text was not kept.
  EXPECT_EQ(NuvaSdkListener::LastPaySuccessData()->size(), 2u);

  SubscribePayments();
  EXPECT_TRUE(rec.raised.empty());  // subscribing alone replays nothing
  Deliver("CompletedLoadPayData", "");
  // Order holds within a store, not across them. The plain ids 12 and 13 come first and payload
  // payment 7 last, although it arrived between them.
  EXPECT_EQ(rec.raised, (std::vector<std::string>{Pay(PayR::Success, 12), Pay(PayR::Success, 13),
                                                  PayLoad(PayR::Success, 7, "x|y")}));
  // A drained payment store is reset to no value, not left as an empty list, so callers must test
  // has_value() before reading it.
  EXPECT_FALSE(NuvaSdkListener::LastPaySuccessData().has_value());
  EXPECT_FALSE(NuvaSdkListener::LastPayWithLoadSuccessData().has_value());
  // A second replay must raise nothing, or the game would grant the same purchase twice; the count
  // stays at 3.
  Deliver("CompletedLoadPayData", "");
  EXPECT_EQ(rec.raised.size(), 3u);
}

// Without a handler the replay must leave both stores as they are. A loop that waited for them to
// empty would never end, and one that removed entries would lose paid purchases.
TEST_F(HeldBackTest, ReplayWithoutHandlerEndsAtOnceAndKeepsEverything) {
  Deliver("onPaymentSuccess", "12");
  Deliver("onPaymentSuccessWithPayload", "7|x");
  Deliver("CompletedLoadPayData", "");
  ASSERT_TRUE(NuvaSdkListener::LastPaySuccessData().has_value());
  EXPECT_EQ(*NuvaSdkListener::LastPaySuccessData(), std::deque<std::string>{"12"});
  EXPECT_EQ(*NuvaSdkListener::LastPayWithLoadSuccessData(), std::deque<std::string>{"7|x"});
}

// An entry may leave the store only after its handler has returned. Here the first raise throws,
// so 12 must still be at the front for the next replay.
TEST_F(HeldBackTest, AFailingHandlerLosesNoPayment) {
  Deliver("onPaymentSuccess", "12");
  Deliver("onPaymentSuccess", "13");
  int failures = 1;
  std::vector<int32_t> paid;
  auto sub = NuvaSdkListener::OnPaymentEvent().Add([&](PayR, int32_t id) {
    // Throws on the first call only: failures goes from 1 to 0 there, and later calls find 0 or
    // less.
    if (failures-- > 0) throw std::runtime_error("shop not ready");
    paid.push_back(id);
  });
  EXPECT_THROW(listener->CompletedLoadPayData(), std::runtime_error);
  // Both entries remain in their old order: 12 was not removed, and 13 was not tried after the
  // error.
  EXPECT_EQ(*NuvaSdkListener::LastPaySuccessData(), (std::deque<std::string>{"12", "13"}));
  listener->CompletedLoadPayData();
  EXPECT_EQ(paid, (std::vector<int32_t>{12, 13}));
  EXPECT_FALSE(NuvaSdkListener::LastPaySuccessData().has_value());
}

TEST_F(HeldBackTest, AnUnreadableEntryDoesNotHoldUpTheOthers) {
  // The store is filled directly, since the accessor gives write access to it. "abc" can't be read
  // as a billing id; the replay must discard it and go on, or it would block 13 on this and every
  // later replay.
  NuvaSdkListener::LastPaySuccessData().emplace(std::deque<std::string>{"abc", "13"});
  SubscribePayments();
  listener->CompletedLoadPayData();
  EXPECT_EQ(rec.raised, std::vector<std::string>{Pay(PayR::Success, 13)});
  EXPECT_FALSE(NuvaSdkListener::LastPaySuccessData().has_value());
}

// Stores have a fixed limit. When one is full the oldest entry makes room for the newest, and the
// loss is logged, because a dropped entry is a payment the player made.
TEST_F(HeldBackTest, StoresAreBoundedOldestFirstOutAndSaySo) {
  std::vector<std::string> errors;
  auto logSub = engine::Debug::logMessageReceived().Add([&](engine::LogType t, const std::string& m) {
    if (t == engine::LogType::Error) errors.push_back(m);
  });
  std::vector<std::string> nativeErrors;
  // This is a copy of the hooks, taken before one of them is replaced, so that they can be put
  // back as they were.
  auto savedHooks = core::PlatformHooks::Get();
  core::PlatformHooks::Get().logErrorToNative = [&](const std::string& m) { nativeErrors.push_back(m); };
  // One more than the limit: after 101 payments the ids 2 to 101 remain, which is 100 entries, and
  // id 1 is the one dropped.
  for (int i = 1; i <= 101; ++i) listener->onPaymentSuccess(std::to_string(i));
  auto& list = *NuvaSdkListener::LastPaySuccessData();
  ASSERT_EQ(list.size(), NuvaSdkListener::kMaxHeldBack);
  EXPECT_EQ(list.front(), "2");
  EXPECT_EQ(list.back(), "101");
  ASSERT_EQ(errors.size(), 1u);
  // The log entry must name the dropped payment, so that it can still be traced by its billing id.
  EXPECT_NE(errors[0].find("billing id 1)"), std::string::npos) << errors[0];
  ASSERT_EQ(nativeErrors.size(), 1u);  // and the native error log hears of it
  // rfind with start position 0 finds a match only at the very beginning, so this tests for a
  // prefix.
  EXPECT_EQ(nativeErrors[0].rfind("msg:[NuvaSdkListener.HeldBack] LastPaySuccessData is full", 0), 0u)
      << nativeErrors[0];

  // Purchase records carry a token as their third field. Five of the 105 are pushed out, and the
  // errors logged up to then are searched to make sure that no token was written to the log.
  for (int i = 0; i < 105; ++i) listener->onPaymentSuccessWithPurchase(std::to_string(i) + "|ord|secret-token|p");
  EXPECT_EQ(NuvaSdkListener::OnPaymentSuccessWithPurchaseDelayQueue()->size(), NuvaSdkListener::kMaxHeldBack);
  for (auto& e : errors) EXPECT_EQ(e.find("secret-token"), std::string::npos) << "a purchase token was logged";

  // The replaced hook refers to a local list of this test, so it must not stay installed after the
  // test returns.
  core::PlatformHooks::Get() = savedHooks;
  for (int i = 0; i < 101; ++i) listener->onInAppMessageDisplayed("{}");
  EXPECT_EQ(NuvaSdkListener::inAppMessageDisplayed_DelayDisplay().size(), NuvaSdkListener::kMaxHeldBack);
}

// --- held-back records ---------------------------------------------------------------------------

TEST_F(HeldBackTest, PurchaseRecordsWaitAndReplayInArrivalOrder) {
  Deliver("onPaymentSuccessWithPurchase", "1|a|t1|p");
  Deliver("onPaymentSuccessWithPurchase", "2|b|t2|p");
  // A replay without a handler leaves the records queued, as it does for payments.
  Deliver("OnHandlePaymentPurchaseData", "");  // nobody yet: stays
  ASSERT_EQ(NuvaSdkListener::OnPaymentSuccessWithPurchaseDelayQueue()->size(), 2u);

  std::vector<std::string> got;
  bool fail = true;
  auto sub = NuvaSdkListener::OnPaymentSuccessWithPurchase().Add([&](const std::string& r) {
    if (fail) {
      fail = false;
      throw std::runtime_error("not ready");
    }
    got.push_back(r);
  });
  // The handler fails on the first record, and both must still be queued afterwards; the next
  // replay then delivers them in arrival order.
  EXPECT_THROW(listener->OnHandlePaymentPurchaseData(), std::runtime_error);
  EXPECT_EQ(NuvaSdkListener::OnPaymentSuccessWithPurchaseDelayQueue()->size(), 2u);
  Deliver("OnHandlePaymentPurchaseData", "");
  EXPECT_EQ(got, (std::vector<std::string>{"1|a|t1|p", "2|b|t2|p"}));
  // Unlike the payment stores, this queue is still present after draining and is merely empty.
  EXPECT_TRUE(NuvaSdkListener::OnPaymentSuccessWithPurchaseDelayQueue()->empty());

  Deliver("onPaymentSuccessWithPurchase", "3|c|t3|p");  // subscribed now: straight through
  EXPECT_EQ(got.back(), "3|c|t3|p");
}

// Having a handler isn't enough for a live record to count as delivered. If the handler throws,
// the record goes into the queue unchanged and waits for the next OnHandlePaymentPurchaseData.
TEST_F(HeldBackTest, ALivePurchaseWhoseHandlerThrowsIsHeldBackAndReplayed) {
  std::vector<std::string> got;
  bool fail = true;
  auto sub = NuvaSdkListener::OnPaymentSuccessWithPurchase().Add([&](const std::string& r) {
    if (fail) throw std::runtime_error("billing not ready");
    got.push_back(r);
  });
  Deliver("onPaymentSuccessWithPurchase", "7|g|t7|p");
  EXPECT_TRUE(got.empty());
  ASSERT_EQ(*NuvaSdkListener::OnPaymentSuccessWithPurchaseDelayQueue(), std::deque<std::string>{"7|g|t7|p"});
  fail = false;
  Deliver("OnHandlePaymentPurchaseData", "");
  EXPECT_EQ(got, std::vector<std::string>{"7|g|t7|p"});
  EXPECT_TRUE(NuvaSdkListener::OnPaymentSuccessWithPurchaseDelayQueue()->empty());
}

// A handler may return a record by calling AddPaymentPurchaseData while the replay is still
// running. The replay must cover only what was queued when it began; otherwise this handler would
// be given the same record forever.
TEST_F(HeldBackTest, ARecordPutBackDuringReplayWaitsForTheNextOne) {
  listener->AddPaymentPurchaseData("1|a|t1|p");
  int seen = 0;
  auto sub = NuvaSdkListener::OnPaymentSuccessWithPurchase().Add([&](const std::string& r) {
    ++seen;
    listener->AddPaymentPurchaseData(r);  // billing is not ready and hands it back
  });
  listener->OnHandlePaymentPurchaseData();
  EXPECT_EQ(seen, 1);
  // The record is there exactly once: the returned copy is kept, and the one being replayed is
  // gone.
  EXPECT_EQ(*NuvaSdkListener::OnPaymentSuccessWithPurchaseDelayQueue(), std::deque<std::string>{"1|a|t1|p"});
}

TEST_F(HeldBackTest, InAppMessagesAndDeepLinksWaitForTheirConsumer) {
  Deliver("onInAppMessageDisplayed", "{\"id\":1}");
  Deliver("onInAppMessageDisplayed", "");
  // An empty message is kept too, unlike an empty payment text.
  EXPECT_EQ(NuvaSdkListener::inAppMessageDisplayed_DelayDisplay(), (std::deque<std::string>{"{\"id\":1}", ""}));
  std::vector<std::string> shown;
  auto sub = NuvaSdkListener::OnInAppMessageDisplayed().Add([&](const std::string& j) { shown.push_back(j); });
  Deliver("onInAppMessageDisplayed", "{\"id\":2}");
  EXPECT_EQ(shown, std::vector<std::string>{"{\"id\":2}"});
  // Subscribing and receiving a live message don't empty the store. The new message goes straight
  // to the handler, and the two older ones stay until someone takes them.
  EXPECT_EQ(NuvaSdkListener::inAppMessageDisplayed_DelayDisplay().size(), 2u);

  EXPECT_FALSE(listener->DeepLinkReceivedData().has_value());
  Deliver("onDeepLinkReceived", "kastel://one");
  Deliver("onDeepLinkReceived", "kastel://two");
  // Deep links aren't queued. A single value is kept, and a newer link replaces the older one.
  EXPECT_EQ(listener->DeepLinkReceivedData(), std::optional<std::string>("kastel://two"));
}

// --- the object and the app lifecycle ------------------------------------------------------------

TEST_F(ListenerTest, OneListenerObjectThatSurvivesSceneLoads) {
  EXPECT_EQ(NuvaSdkListener::Instance(), listener);
  EXPECT_EQ(listener->gameObject()->name(), "NuvaSdkListener");
  EXPECT_EQ(listener->gameObject()->scene(), engine::SceneManager::persistentScene());
  // Destruction takes effect with the next frame, hence RunFrames. After that the listener pointer
  // of the fixture is stale and must not be used; fresh takes its place.
  engine::Object::Destroy(listener->gameObject());
  RunFrames(1);
  NuvaSdkListener* fresh = NuvaSdkListener::Instance();
  ASSERT_NE(fresh, nullptr);
  // The replacement needs the same name, because native callbacks find their target by object
  // name.
  EXPECT_EQ(fresh->gameObject()->name(), "NuvaSdkListener");
  // Process-wide state outlives the object.
  rec.SubscribeAll();
  Deliver("onAdLoaded", "2");
  EXPECT_EQ(rec.raised, std::vector<std::string>{Raise("OnAdLoaded", std::string("2"))});
}

// Uses the plain SdkTest fixture, since ListenerTest would already have created a listener in its
// set-up. Instance must adopt the one placed in the scene, and the repeated call shows that it
// stays with that choice.
TEST_F(SdkTest, AListenerAlreadyInTheSceneIsTakenOver) {
  auto* placed = engine::GameObject::Create("NuvaSdkListener")->AddComponent<NuvaSdkListener>();
  EXPECT_EQ(NuvaSdkListener::Instance(), placed);
  EXPECT_EQ(NuvaSdkListener::Instance(), placed);
}

class LifecycleTest : public SdkTest {
 protected:
  void SetUp() override {
    SdkTest::SetUp();
    // The fake bridge goes in before the SDK starts, so that start-up calls already reach it. They
    // are cleared afterwards, so a test sees just the calls it caused itself.
    bridge.Install();
    ASSERT_TRUE(StartSdk());
    bridge.calls.clear();
  }
  // Returns the method names recorded since the last call and empties the log, so each check in a
  // test covers one step alone.
  std::vector<std::string> Methods() {
    std::vector<std::string> m;
    for (auto& c : bridge.calls) m.push_back(c.method);
    bridge.calls.clear();
    return m;
  }
  FakeBridge bridge;
};

// Pausing is reported by the pause state but resuming by focus: leaving pause and losing focus
// send nothing, while gaining focus sends onResume. Repeated focus isn't filtered, so two calls
// give two onResume. Quitting sends onStop before onDestroy.
TEST_F(LifecycleTest, PauseFocusAndQuitReachTheNativeSide) {
  runtime().SetPaused(true);
  EXPECT_EQ(Methods(), std::vector<std::string>{"onPause"});
  runtime().SetPaused(false);
  EXPECT_EQ(Methods(), std::vector<std::string>{});
  runtime().SetFocus(false);
  EXPECT_EQ(Methods(), std::vector<std::string>{});
  runtime().SetFocus(true);
  runtime().SetFocus(true);
  EXPECT_EQ(Methods(), (std::vector<std::string>{"onResume", "onResume"}));
  runtime().Quit();
  EXPECT_EQ(Methods(), (std::vector<std::string>{"onStop", "onDestroy"}));
}

}  // namespace
}  // namespace kastel::test
