/*
 * Tests the two faces of the SDK: the fallback, which answers with fixed defaults and keeps
 * key-value data in the preference store, and the bridge, which turns operations into native
 * calls. FakeBridge records those calls; its answers supply return values, and its onCall hook can
 * send the initialised notice or throw. Operations reach the bridge only after StartSdk, whose
 * activity hand-over is itself recorded as onCreate. For that reason many tests clear the calls
 * after starting and before checking their own.
 */
#include <algorithm>
#include <stdexcept>

#include <gtest/gtest.h>

#include "SdkTestSupport.h"
#include "core/GameLog.h"
#include "engine/Clock.h"
#include "engine/Debug.h"
#include "engine/MainThread.h"
#include "engine/PlayerPrefs.h"
#include "engine/Time.h"
#include "sdk/NuvaSdkListener.h"
#include "sdk/NuvaSdk_Android.h"

namespace kastel::test {
namespace {

using engine::NativeValue;
using Torvel::NuvaSdk;
using Torvel::NuvaSdk_Android;
using Torvel::NuvaSdk_WebGL;
using Torvel::NuvaSdkListener;

// ---- the fallback facade (no native SDK) ----------------------------------------------------------

class BaseFacadeTest : public SdkTest {
 protected:
  // An object of the fixture's own, not NuvaSdk::Instance(), so each test begins with a facade
  // that hasn't been started.
  NuvaSdk_WebGL sdk;
};

TEST_F(BaseFacadeTest, ReadsGiveTheirFixedDefaults) {
  // These defaults belong to the fallback alone. The bridge facade, asked before its start-up,
  // says there is a notch and gives an empty user id instead.
  EXPECT_FALSE(sdk.HasNotch());
  EXPECT_EQ(sdk.GetNotchHeight(), 0);
  EXPECT_EQ(sdk.GetConfig(9), "_");
  EXPECT_EQ(sdk.GetConfig(10), "_");
  EXPECT_EQ(sdk.GetPaymentData(3), "{}");
  EXPECT_EQ(sdk.GetFirebaseUserId(), "DEFAULT_USERID");
  EXPECT_FALSE(sdk.HasRewardAd());
  EXPECT_FALSE(sdk.IsAnonymous());
  EXPECT_FALSE(sdk.IsProviderLinked("password"));
  EXPECT_FALSE(sdk.CanUnlink("password"));
  EXPECT_FALSE(sdk.CheckAppInstalled("x"));
  EXPECT_EQ(sdk.GetRemoteConfigInt("k"), 0);
  EXPECT_EQ(sdk.GetRemoteConfigString("k"), "");
  EXPECT_EQ(sdk.GetPushToken(), "");
  EXPECT_EQ(sdk.GetLoadingPromotion(), "");
}

TEST_F(BaseFacadeTest, ProviderDisplayNames) {
  const std::pair<const char*, const char*> rows[] = {
      {"playgames.google.com", "Google"},
      {"facebook.com", "Facebook"},
      {"apple.com", "Apple"},
      {"gc.apple.com", "Game Center"},
      {"password", "Email"},
      {"twitter.com", ""},
      {"", ""},
  };
  // The ids are matched whole, so gc.apple.com is not taken for apple.com. An unknown or empty id
  // gives an empty name rather than the id itself.
  for (auto& [id, name] : rows) EXPECT_EQ(sdk.GetProviderLinkedDisplayName(id), name) << id;
}

TEST_F(BaseFacadeTest, KeyValueFallbackLivesInThePreferenceStore) {
  // The two-part calls join container and key with an underscore, so "a" and "b" become the entry
  // "a_b", which the one-key calls can reach as well. A long is stored as decimal text.
  sdk.MMSetLongValue2("a", "b", 5);
  EXPECT_EQ(engine::PlayerPrefs::GetString("a_b"), "5");
  EXPECT_EQ(sdk.MMGetLongValue2("a", "b", 9), 5);
  EXPECT_TRUE(sdk.MMContainsKey("a_b"));
  EXPECT_TRUE(sdk.MMContainsKey2("a", "b"));

  // The smallest 64-bit value, to show that the way through text loses nothing. It is written as a
  // subtraction because 9223372036854775808 doesn't fit a long long literal.
  sdk.MMSetLongValue("big", -9223372036854775807LL - 1);
  EXPECT_EQ(sdk.MMGetLongValue("big", 0), -9223372036854775807LL - 1);
  EXPECT_EQ(sdk.MMGetLongValue("absent", 42), 42);

  // Bools are stored as the words True and False. "flag" and "c_flag" are separate entries, so the
  // false written to the second leaves the first true.
  sdk.MMSetBoolValue("flag", true);
  EXPECT_EQ(engine::PlayerPrefs::GetString("flag"), "True");
  EXPECT_TRUE(sdk.MMGetBoolValue("flag", false));
  sdk.MMSetBoolValue2("c", "flag", false);
  EXPECT_EQ(engine::PlayerPrefs::GetString("c_flag"), "False");
  EXPECT_FALSE(sdk.MMGetBoolValue2("c", "flag", true));
  EXPECT_TRUE(sdk.MMGetBoolValue("absent", true));
  EXPECT_FALSE(sdk.MMGetBoolValue("absent", false));

  // Unlike longs and bools, an int goes into the store as an int and is read back with GetInt.
  sdk.MMSetIntValue("n", 7);
  EXPECT_EQ(engine::PlayerPrefs::GetInt("n"), 7);
  EXPECT_EQ(sdk.MMGetIntValue("n", 0), 7);
  EXPECT_EQ(sdk.MMGetIntValue("absent", -3), -3);

  sdk.MMSetStringValue2("c", "s", "text|with|bars");
  EXPECT_EQ(sdk.MMGetStringValue2("c", "s", ""), "text|with|bars");
  EXPECT_EQ(sdk.MMGetStringValue("absent", "dflt"), "dflt");

  sdk.MMRemoveKey2("a", "b");
  EXPECT_FALSE(sdk.MMContainsKey2("a", "b"));
  sdk.MMRemoveKey("flag");
  EXPECT_FALSE(sdk.MMContainsKey("flag"));
}

TEST_F(BaseFacadeTest, MistypedLongOrBoolTextGivesTheDefault) {
  // The key exists but its text is neither a number nor a bool, so both reads return the caller's
  // default just as they would for an absent key.
  sdk.MMSetStringValue("k", "not a number");
  EXPECT_EQ(sdk.MMGetLongValue("k", 11), 11);
  EXPECT_TRUE(sdk.MMGetBoolValue("k", true));
  // Surrounding spaces and small letters are accepted in a bool. The default is false here, so
  // true can only have come from the text.
  engine::PlayerPrefs::SetString("b", " true ");
  EXPECT_TRUE(sdk.MMGetBoolValue("b", false));
}

TEST_F(BaseFacadeTest, StartupEndsAtOnceAndOnlyOnce) {
  EXPECT_FALSE(sdk.hasInit());
  // Switched on beforehand so that finding it off afterwards proves start-up did it. The flag is
  // shared by the whole program, so it is switched on again before the test goes on.
  core::GameLog::enabled = true;
  int frame = engine::Time::frameCount;
  ASSERT_TRUE(RunToEnd(sdk.InitAsync()));
  EXPECT_LE(engine::Time::frameCount - frame, 1);
  EXPECT_TRUE(sdk.hasInit());
  EXPECT_FALSE(core::GameLog::enabled);  // the fallback start-up silences the game's log
  core::GameLog::enabled = true;
  NuvaSdkListener* listener = NuvaSdkListener::Instance();
  ASSERT_NE(listener, nullptr);
  EXPECT_TRUE(listener->enabled());
  // A second start must finish too and keep the listener it has; another one would show up as a
  // different pointer.
  ASSERT_TRUE(RunToEnd(sdk.InitAsync()));
  EXPECT_EQ(NuvaSdkListener::Instance(), listener);
}

TEST_F(SdkTest, CurrentTimeInMillsIsLocalWallTime) {
  // Noon UTC with the local clock 90 minutes ahead. The expected value is 1710417600000 + 5400000
  // = 1710423000000, so this is not a Unix timestamp: devices in different time zones get
  // different numbers at the same moment.
  clock().SetUtcNow(engine::DateTime(2024, 3, 14, 12, 0, 0, engine::DateTimeKind::Utc));
  clock().SetUtcOffsetMinutes(90);
  // 12:00 UTC is 1710417600000 ms after 1970-01-01; the local clock reads 13:30.
  EXPECT_DOUBLE_EQ(NuvaSdk::GetCurrentTimeInMills(), 1710417600000.0 + 90 * 60000.0);
  clock().AdvanceMilliseconds(1);
  EXPECT_DOUBLE_EQ(NuvaSdk::GetCurrentTimeInMills(), 1710417600001.0 + 90 * 60000.0);
}

// ---- the bridge facade --------------------------------------------------------------------------

class BridgeFacadeTest : public SdkTest {
 protected:
  // The base set-up runs first, then the bridge is installed, before any test asks for
  // NuvaSdk::Instance(). Tests that want a silent or failing native side replace the onCall hook
  // before they call StartSdk.
  void SetUp() override {
    SdkTest::SetUp();
    bridge.Install();
    // The native side answers the activity hand-over with its initialised notice.
    bridge.onCall = [](const std::string& m) {
      // The notice is posted to the main thread instead of being sent from inside the call, so it
      // arrives after onCreate has returned. It finds the listener by its object name, which has
      // to match exactly.
      if (m == "onCreate")
        engine::MainThread::Post([] { engine::SendMessage("NuvaSdkListener", "onInitialized", ""); });
    };
  }
  // The cast is unchecked and relies on the instance being the Android facade while the bridge is
  // installed. The first test below confirms that with a dynamic_cast.
  NuvaSdk_Android& sdk() { return *static_cast<NuvaSdk_Android*>(NuvaSdk::Instance()); }
  // Reads the test's clock, so the waits below are measured in its time and not in that of the
  // machine running the test.
  double Now() { return clock().Monotonic(); }

  FakeBridge bridge;
};

TEST_F(BridgeFacadeTest, BeforeStartupNothingReachesTheBridge) {
  EXPECT_NE(dynamic_cast<NuvaSdk_Android*>(NuvaSdk::Instance()), nullptr);
  EXPECT_EQ(NuvaSdk::Instance(), NuvaSdk::Instance());
  EXPECT_TRUE(sdk().HasNotch());
  EXPECT_EQ(sdk().GetNotchHeight(), 0);
  EXPECT_EQ(sdk().GetConfig(9), "_");
  EXPECT_EQ(sdk().GetPaymentData(1), "{}");
  // A key-value read hands back the default its caller passed, whereas the reads above have
  // defaults of their own.
  EXPECT_EQ(sdk().MMGetIntValue("k", 12), 12);
  EXPECT_EQ(sdk().GetFirebaseUserId(), "");
  // Writes and commands before start-up are dropped, not queued: nothing is recorded for them.
  sdk().ShowProgressBar();
  sdk().MMSetIntValue("k", 1);
  EXPECT_TRUE(bridge.calls.empty());
}

TEST_F(BridgeFacadeTest, StartupHandsOverTheActivityAndWaitsForTheNotice) {
  double t0 = Now();
  ASSERT_TRUE(StartSdk());
  // The listener forwards its creation before the bridge is known, so the hand-over is the first call.
  ASSERT_EQ(bridge.calls.size(), 1u);
  EXPECT_EQ(bridge.calls[0].method, "onCreate");
  EXPECT_EQ(bridge.calls[0].args.size(), 1u);
  // The hook posts the notice as soon as the activity is handed over, yet start-up is still
  // expected to last at least half a second.
  double took = Now() - t0;
  EXPECT_GE(took, 0.5);
  EXPECT_LT(took, 1.0);
  EXPECT_TRUE(sdk().hasBridge());
  EXPECT_TRUE(core::GameLog::enabled);  // this start-up leaves the log on

  // Starting again must neither hand the activity over a second time nor repeat the wait.
  size_t before = bridge.calls.size();
  double t1 = Now();
  ASSERT_TRUE(StartSdk());
  EXPECT_EQ(bridge.calls.size(), before);
  EXPECT_LT(Now() - t1, 0.1);
}

TEST_F(BridgeFacadeTest, StartupWithoutANoticeEndsJustAfterTenAndAHalfSeconds) {
  // Without the hook no notice ever comes. Start-up gives up after its time limit but keeps the
  // bridge, so a missing notice doesn't put the operations back on their defaults, as a failed
  // hand-over does.
  bridge.onCall = nullptr;
  double t0 = Now();
  ASSERT_TRUE(StartSdk());
  double took = Now() - t0;
  EXPECT_GT(took, 10.5);
  EXPECT_LT(took, 10.6);
  EXPECT_TRUE(sdk().hasBridge());
}

TEST_F(BridgeFacadeTest, FailedHandOverIsLoggedAndLeavesEveryOperationOnItsDefault) {
  // The exception comes out of the hand-over itself. StartSdk still has to run to its end, so a
  // broken native side costs the SDK's services but not the game's start.
  bridge.onCall = [](const std::string& m) {
    if (m == "onCreate") throw std::runtime_error("no activity");
  };
  std::vector<std::string> errors;
  // Collects errors only, so that ordinary log lines during start-up don't upset the count of one.
  auto sub = engine::Debug::logMessageReceived().Add([&](engine::LogType t, const std::string& msg) {
    if (t == engine::LogType::Error) errors.push_back(msg);
  });
  ASSERT_TRUE(StartSdk());
  ASSERT_EQ(errors.size(), 1u);
  // rfind with position 0 can match only at the very start, so this checks the message's
  // beginning. The cause follows it on a later line.
  EXPECT_EQ(errors[0].rfind("NuvaSdk Init Error:::\n", 0), 0u) << errors[0];
  EXPECT_NE(errors[0].find("no activity"), std::string::npos);
  EXPECT_FALSE(sdk().hasBridge());

  // Whatever start-up recorded is cleared away, so an empty list below means that none of these
  // operations tried the bridge.
  bridge.calls.clear();
  EXPECT_TRUE(sdk().HasNotch());
  EXPECT_EQ(sdk().GetConfig(9), "_");
  sdk().MMSetStringValue("k", "v");
  EXPECT_TRUE(bridge.calls.empty());
}

// Every operation's native method, argument order and boxed widths.
TEST_F(BridgeFacadeTest, OperationsReachTheirNativeMethods) {
  ASSERT_TRUE(StartSdk());
  using Args = std::vector<NativeValue>;
  using S = std::string;
  // One operation and the call it must produce. The label tells apart overloads that share a
  // native method, such as the two ShowAd rows, and names the row when a check fails.
  struct Row {
    const char* what;
    std::function<void(NuvaSdk_Android&)> call;
    const char* method;
    Args args;
  };
  // Arguments are compared with their types: 5 is an int and int64_t{5} a long, which are
  // different parameter types on Android, so the wrong width would ask for another method. S()
  // makes each text a std::string. Some operations change what they are given: the chat calls put
  // the user first and turn "42" into "chats/42", ShowAd leaves its type out, and
  // TrackActivityStart and SpendVirtualCurrency add an empty text for what was left out.
  const Row rows[] = {
      {"ShowBanner", [](auto& s) { s.ShowBanner(3); }, "showBanner", {3}},
      {"CloseBanner", [](auto& s) { s.CloseBanner(); }, "closeBanner", {}},
      {"ShowAd", [](auto& s) { s.ShowAd("Spin"); }, "showFullAd", {S("Spin")}},
      {"ShowAd typed", [](auto& s) { s.ShowAd("Spin", NuvaSdk::FullAdType::flash); }, "showFullAd", {S("Spin")}},
      {"HasRewardAd", [](auto& s) { s.HasRewardAd(); }, "hasRewardAd", {}},
      {"ShowRewardAd", [](auto& s) { s.ShowRewardAd("Coins", 1); }, "showRewardAd", {S("Coins"), 1}},
      {"ClubSendChat", [](auto& s) { s.ClubSendChat("42", "j", "u"); }, "sendChat", {S("u"), S("chats/42"), S("j")}},
      {"ClubListenChat", [](auto& s) { s.ClubListenChat("42", "u"); }, "listen", {S("u"), S("chats/42")}},
      {"ClubUnlistenChat",
       [](auto& s) { s.ClubUnlistenChat("42", "u"); },
       "unlistenFirebaseDatabase",
       {S("u"), S("chats/42")}},
      {"ReadFirestore", [](auto& s) { s.ReadFirestore("c"); }, "readFirestore", {S("c")}},
      {"ReadFirestore doc", [](auto& s) { s.ReadFirestore("c", "d"); }, "readFirestore", {S("c"), S("d")}},
      {"SetFirestore", [](auto& s) { s.SetFirestore("c", "{}"); }, "setFirestore", {S("c"), S("{}")}},
      {"UpdateFirestore",
       [](auto& s) { s.UpdateFirestore("c", "t", "{}"); },
       "updateFirestore",
       {S("c"), S("t"), S("{}")}},
      {"SnapshotFirestore", [](auto& s) { s.SnapshotFirestore("messages"); }, "snapshotFirestore", {S("messages")}},
      {"SignOutFirestore", [](auto& s) { s.SignOutFirestore(); }, "signOutFirestore", {}},
      {"CloudFunction", [](auto& s) { s.CloudFunction("f", "{}"); }, "cloudfunction", {S("f"), S("{}")}},
      {"CopyText", [](auto& s) { s.CopyText("id"); }, "copyText", {S("id")}},
      {"GetPushToken", [](auto& s) { s.GetPushToken(); }, "getPushToken", {}},
      {"MMKVWithId", [](auto& s) { s.MMKVWithId("c"); }, "mmkvWithId", {S("c")}},
      {"MMRemoveKey2", [](auto& s) { s.MMRemoveKey2("c", "k"); }, "mmRemoveKey2", {S("c"), S("k")}},
      {"MMContainsKey", [](auto& s) { s.MMContainsKey("k"); }, "mmContainsKey", {S("k")}},
      {"MMSetStringValue2",
       [](auto& s) { s.MMSetStringValue2("c", "k", "v"); },
       "mmSetStringValue2",
       {S("c"), S("k"), S("v")}},
      {"MMGetStringValue", [](auto& s) { s.MMGetStringValue("k", "d"); }, "mmGetStringValue", {S("k"), S("d")}},
      {"MMSetIntValue", [](auto& s) { s.MMSetIntValue("k", 5); }, "mmSetIntValue", {S("k"), 5}},
      {"MMGetIntValue2", [](auto& s) { s.MMGetIntValue2("c", "k", 5); }, "mmGetIntValue2", {S("c"), S("k"), 5}},
      {"MMSetLongValue", [](auto& s) { s.MMSetLongValue("k", 5); }, "mmSetLongValue", {S("k"), int64_t{5}}},
      {"MMGetLongValue2",
       [](auto& s) { s.MMGetLongValue2("c", "k", 5); },
       "mmGetLongValue2",
       {S("c"), S("k"), int64_t{5}}},
      {"MMSetBoolValue", [](auto& s) { s.MMSetBoolValue("k", true); }, "mmSetBoolValue", {S("k"), true}},
      {"MMGetBoolValue2",
       [](auto& s) { s.MMGetBoolValue2("c", "k", false); },
       "mmGetBoolValue2",
       {S("c"), S("k"), false}},
      {"SaveUserAttribute", [](auto& s) { s.SaveUserAttribute(""); }, "saveUserAttribute", {S("")}},
      {"LogError", [](auto& s) { s.LogError("m"); }, "logError", {S("m")}},
      {"OnResume", [](auto& s) { s.OnResume(); }, "onResume", {}},
      {"OnPause", [](auto& s) { s.OnPause(); }, "onPause", {}},
      {"OnKill", [](auto& s) { s.OnKill(); }, "onKill", {}},
      {"HasPaid", [](auto& s) { s.HasPaid(-1); }, "query", {-1}},
      {"PayWithPayload2", [](auto& s) { s.PayWithPayload2(3, "save", "p|q"); }, "pay", {3, S("save"), S("p|q")}},
      {"TrackEvent 4", [](auto& s) { s.TrackEvent("c", "a", "l", 2); }, "trackEvent", {S("c"), S("a"), S("l"), 2}},
      {"TrackEvent 2", [](auto& s) { s.TrackEvent("c", "k=v"); }, "trackEvent", {S("c"), S("k=v")}},
      {"TrackActivityStart", [](auto& s) { s.TrackActivityStart("l"); }, "trackActivityStart", {S("l"), S("")}},
      {"TrackActivityEvent",
       [](auto& s) { s.TrackActivityEvent("l", "c", 1.5f, true); },
       "trackActivityEvent",
       {S("l"), S("c"), 1.5f, true}},
      {"SpendVirtualCurrency",
       [](auto& s) { s.SpendVirtualCurrency("l", "gems", 5, 10); },
       "spendVirtualCurrency",
       {S("l"), S("gems"), 5, 10, S("")}},
      {"EarnVirtualCurrency",
       [](auto& s) { s.EarnVirtualCurrency("l", "gems", 5, 10); },
       "earnVirtualCurrency",
       {S("l"), S("gems"), 5, 10}},
      {"GetPaymentData", [](auto& s) { s.GetPaymentData(4); }, "getPaymentData", {4}},
      {"GetPaymentDataAsyn", [](auto& s) { s.GetPaymentDataAsyn(4); }, "getPaymentDataAsyn", {4}},
      {"GetConfig", [](auto& s) { s.GetConfig(9); }, "getConfig", {9}},
      {"DisplayUrl", [](auto& s) { s.DisplayUrl("", "u"); }, "displayUrl", {S(""), S("u")}},
      {"PushLocalNotification",
       [](auto& s) { s.PushLocalNotification("k", "t", "c", 60, 0, true, "snd", "{}"); },
       "pushLocalMessage",
       {S("k"), S("t"), S("c"), 60, 0, true, S("snd"), S("{}")}},
      {"CancelLocalNotification", [](auto& s) { s.CancelLocalNotification("k"); }, "cancelLocalMessage", {S("k")}},
      {"GetRemoteConfigInt", [](auto& s) { s.GetRemoteConfigInt("r"); }, "getRemoteConfigInt", {S("r")}},
      {"SetUserProperty", [](auto& s) { s.SetUserProperty("coins", "5"); }, "setUserProperty", {S("coins"), S("5")}},
      {"DisplayLeaderboards", [](auto& s) { s.DisplayLeaderboards(); }, "showGoogleLeaderBoards", {}},
      {"DisplayArchievements", [](auto& s) { s.DisplayArchievements(); }, "showGoogleAchievements", {}},
      {"UpdateArchievement", [](auto& s) { s.UpdateArchievement("s1", 50); }, "updateGoogleAchievement", {S("s1"), 50}},
      {"UpdateLeaderboard",
       [](auto& s) { s.UpdateLeaderboard("world_rank", 12); },
       "updateGoogleLeaderBoard",
       {S("world_rank"), int64_t{12}}},
      {"TrackRetentionStep", [](auto& s) { s.TrackRetentionStep(2, "n"); }, "trackRetentionStep", {2, S("n")}},
      {"TrackEngagement", [](auto& s) { s.TrackEngagement(30); }, "trackEngagement", {int64_t{30}}},
      {"GetFirebaseUserId", [](auto& s) { s.GetFirebaseUserId(); }, "getFirebaseUserId", {}},
      {"IsProviderLinked", [](auto& s) { s.IsProviderLinked("password"); }, "isProviderLinked", {S("password")}},
      {"SetSignInProvider",
       [](auto& s) { s.SetSignInProvider("password", "e", "p"); },
       "setSignInProvider",
       {S("password"), S("e"), S("p")}},
      {"SignInWithEmailAndPassword",
       [](auto& s) { s.SignInWithEmailAndPassword("e", "p"); },
       "signInWithEmailAndPassword",
       {S("e"), S("p")}},
      {"ConsumePurchase", [](auto& s) { s.ConsumePurchase("tok"); }, "consumePurchase", {S("tok")}},
      {"OpenPromoteUrl", [](auto& s) { s.OpenPromoteUrl("pkg", "u"); }, "openPromoteUrl", {S("pkg"), S("u")}},
      {"OpenUrl", [](auto& s) { s.OpenUrl("u"); }, "openUrl", {S("u")}},
      {"GetLoadingPromotion", [](auto& s) { s.GetLoadingPromotion(); }, "getLoadingPromotion", {}},
      {"CrossPromotionFinished", [](auto& s) { s.CrossPromotionFinished(); }, "crossPromotionFinished", {}},
  };
  for (const Row& row : rows) {
    // Cleared for each row, so that the count of one also catches an operation that makes an extra
    // call.
    bridge.calls.clear();
    row.call(sdk());
    ASSERT_EQ(bridge.calls.size(), 1u) << row.what;
    EXPECT_EQ(bridge.calls[0].method, row.method) << row.what;
    EXPECT_EQ(bridge.calls[0].args, row.args) << row.what;
  }
}

TEST_F(BridgeFacadeTest, LocalOperationsMakeNoNativeCall) {
  ASSERT_TRUE(StartSdk());
  bridge.calls.clear();
  sdk().SetPaymentSystemValid(true);
  sdk().BackHomeAdTimeDelta();
  sdk().SignInWithApple();
  sdk().SignInWithGameCenter();
  // Setting "messages" to an empty text stays local, although SetFirestore with "{}" for another
  // collection reaches the bridge in the table above.
  sdk().SetFirestore("messages", "");
  EXPECT_TRUE(bridge.calls.empty());
}

TEST_F(BridgeFacadeTest, ReadsReturnTheNativeAnswer) {
  ASSERT_TRUE(StartSdk());
  // Answers are keyed by native method name and carry the type the read expects. Where it matters
  // they differ from the defaults: hasNotch is false because true would also come without a
  // bridge, and 1 << 40 doesn't fit 32 bits, so a long cut short would show.
  bridge.answers = {{"hasNotch", false},
                    {"getNotchHeight", 88},
                    {"getConfig", std::string("1.2.3")},
                    {"mmGetLongValue", int64_t{1} << 40},
                    {"getFirebaseUserId", std::string("uid-1")},
                    {"isAnonymous", true}};
  EXPECT_FALSE(sdk().HasNotch());
  EXPECT_EQ(sdk().GetNotchHeight(), 88);
  EXPECT_EQ(sdk().GetConfig(9), "1.2.3");
  EXPECT_EQ(sdk().MMGetLongValue("k", 0), int64_t{1} << 40);
  EXPECT_EQ(sdk().GetFirebaseUserId(), "uid-1");
  EXPECT_TRUE(sdk().IsAnonymous());
  // A method that answers nothing leaves the caller's default.
  EXPECT_EQ(sdk().MMGetStringValue("k", "dflt"), "dflt");
}

TEST_F(BridgeFacadeTest, ProgressIndicatorHidesOnlyWhatWasShown) {
  ASSERT_TRUE(StartSdk());
  bridge.calls.clear();
  // Nothing has been shown yet, so this hide must not reach the native side.
  sdk().HideProgressBar();
  EXPECT_EQ(bridge.CountOf("hideProgressBar"), 0u);
  sdk().ShowProgressBar();
  sdk().HideProgressBar();
  sdk().HideProgressBar();
  EXPECT_EQ(bridge.CountOf("hideProgressBar"), 1u);
  // Shows are passed on even when one is already up: one before and two here make three. Of the
  // four hides in this test only two get through, each the first after a show.
  sdk().ShowProgressBar();
  sdk().ShowProgressBar();
  sdk().HideProgressBar();
  EXPECT_EQ(bridge.CountOf("showProgressBar"), 3u);
  EXPECT_EQ(bridge.CountOf("hideProgressBar"), 2u);
}

TEST_F(BridgeFacadeTest, GuardedOperationsSwallowNativeFailuresOthersPassThemOn) {
  ASSERT_TRUE(StartSdk());
  // Set only after start-up, since a throw during onCreate would leave the facade without a bridge
  // and the operations would never get as far as failing.
  bridge.onCall = [](const std::string&) { throw std::runtime_error("native down"); };
  // Guarded operations turn the failure into an empty text or false, or simply return.
  EXPECT_EQ(sdk().GetFirebaseUserId(), "");
  EXPECT_FALSE(sdk().IsProviderLinked("password"));
  EXPECT_FALSE(sdk().CanUnlink("password"));
  EXPECT_FALSE(sdk().CheckAppInstalled("pkg"));
  EXPECT_EQ(sdk().GetLoadingPromotion(), "");
  EXPECT_NO_THROW(sdk().SignIn());
  EXPECT_NO_THROW(sdk().ConsumePurchase("tok"));
  EXPECT_NO_THROW(sdk().TrackEngagement(5));
  EXPECT_NO_THROW(sdk().HelpEngagement("uid", "{}"));
  // These two let the exception out, so code that calls them has to be ready for it.
  EXPECT_THROW(sdk().ShowBanner(4), std::runtime_error);
  EXPECT_THROW(sdk().MMGetIntValue("k", 0), std::runtime_error);
}

TEST_F(BridgeFacadeTest, HelpEngagementOpensTheContactForm) {
  ASSERT_TRUE(StartSdk());
  // The function returns a reference to a setting shared by the whole class, which is why it can
  // be assigned here and is cleared again below.
  NuvaSdk_Android::contactFormUrl() = "https://support.invalid/contact";
  bridge.calls.clear();
  sdk().HelpEngagement("uid", "{\"a\":1}");
  ASSERT_EQ(bridge.calls.size(), 1u);
  EXPECT_EQ(bridge.calls[0].method, "displayUrl");
  // Only the title and the form's address are sent. The user id and the JSON given to
  // HelpEngagement don't appear among the arguments.
  EXPECT_EQ(bridge.calls[0].args,
            (std::vector<NativeValue>{std::string("Contact Us"), std::string("https://support.invalid/contact")}));
  NuvaSdk_Android::contactFormUrl().clear();
  // Without an address nothing is sent; the log says why.
  std::string said;
  // Joins everything logged from here on, whatever its type, so the search below works without
  // knowing how the message is logged or what else is logged with it.
  auto sub = engine::Debug::logMessageReceived().Add([&](engine::LogType, const std::string& m) { said += m; });
  bridge.calls.clear();
  sdk().HelpEngagement("uid", "{\"a\":1}");
  EXPECT_TRUE(bridge.calls.empty());
  EXPECT_NE(said.find("no contact form address"), std::string::npos) << said;
}

}  // namespace
}  // namespace kastel::test
