// Calls through the bridge and the callback texts the listener receives for them.
#include <fstream>
#include <regex>

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "engine/Application.h"
#include "engine/Debug.h"
#include "harness/NativeTest.h"
#include "native/StandIn.h"

namespace kastel::test {
namespace {

using engine::NativeValue;
using Args = std::vector<NativeValue>;

// Inside a fixture the plain name Call finds the inherited member function first, so the test
// bodies reach these structs through auto& and pass method and args on separately.
struct Call {
  std::string method;
  Args args;
};
// One callback that must arrive. The pattern goes through regex_match, so it has to cover the text
// from start to end; an empty pattern demands an empty text, as for onInitialized.
struct Expect {
  std::string callback;
  std::string pattern;  // regular expression over the whole text
};
// The name becomes part of the test's name, so it must be unique in the table and made of
// characters GoogleTest accepts there. The prep calls build up state, such as an account or a
// stored document, and their callbacks are thrown away before the call under test.
struct Row {
  std::string name;
  std::vector<Call> prep;
  Call call;
  std::vector<Expect> expect;  // in this order, among whatever else arrives
};

// GoogleTest finds this through the argument's namespace and prints the row's name where it would
// otherwise dump the bytes of the struct.
void PrintTo(const Row& r, std::ostream* os) {
  *os << r.name;
}

// The Chat row passes it to both listen and sendChat: listener and message have to name the same
// database as well as the same path.
const std::string kUrl = "https://chat.example";

// Strings are wrapped in std::string and numbers carry an explicit width, so that a NativeValue is
// built from exactly that type; a bare literal would arrive as const char* or int. To add a case,
// add a row: the test body knows nothing about single methods.
std::vector<Row> Rows() {
  // The id is different for each account, so the rows check its form: exactly 28 letters or
  // digits.
  const std::string uid = "[A-Za-z0-9]{28}";
  // Shared by the rows that need an account. It is the call under test in SignInAnonymous and a
  // preparation step elsewhere.
  Call signIn{"signIn", {}};
  return {
      {"StartUp",
       {},
       {"onCreate", {NativeValue{}}},
       {{"onInitialized", ""}, {"onRemoteConfigPrepared", ""}, {"onAdLoaded", "2"}}},
      {"RewardedAd",
       {},
       {"showRewardAd", {std::string("Coins"), int32_t{1}}},
       {{"onAdShow", "2\\|Coins"},
        {"onReceiveReward", "0\\|1\\|Coins"},
        {"onVideoAdClosed", "Coins"},
        {"onAdLoaded", "2"}}},
      {"Interstitial",
       {},
       {"showFullAd", {std::string("Spin")}},
       {{"onAdShow", "1\\|Spin"}, {"onFullAdClosed", "Spin"}}},
      {"Banner", {}, {"showBanner", {int32_t{3}}}, {{"adLoaded", "Banner\\|3"}}},
      {"Purchase",
       {},
       {"pay", {int32_t{7}, std::string("gems_1"), std::string("p1")}},
       {{"onPaymentSuccessWithPurchase",
         "7\\|GPA\\.[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{5}\\|[0-9a-f]{48}\\|p1"}}},
      {"PriceData",
       {},
       {"getPaymentDataAsyn", {int32_t{5}}},
       {{"onPaymentData", "5\\|\\{.*\"price\":\"\\$0\\.99\".*\\}"}}},
      {"ConsumeUnknown", {}, {"consumePurchase", {std::string("nope")}}, {{"onConsumeError", ".+"}}},
      {"SignInAnonymous", {}, signIn, {{"onFirestoreConnected", uid}}},
      {"SetDocument",
       {signIn},
       {"setFirestore", {std::string("player_data"), std::string("{\"a\":1}")}},
       {{"onFirestoreSetSuccess", "player_data"}}},
      {"ReadMissingOwnDocument",
       {signIn},
       {"readFirestore", {std::string("player_data")}},
       {{"onFirestoreReadData", "player_data\\|"}}},
      {"ReadOwnDocument",
       {signIn, {"setFirestore", {std::string("player_data"), std::string("{\"a\":\"x|y\"}")}}},
       {"readFirestore", {std::string("player_data")}},
       {{"onFirestoreReadData", "player_data\\|\\{\"a\":\"x\\\\u007cy\"\\}"}}},
      {"UpdateMerges",
       {signIn,
        {"setFirestore", {std::string("player_data"), std::string("{\"a\":1,\"b\":1}")}},
        {"updateFirestore", {std::string("player_data"), std::string("needDownload"), std::string("{\"b\":2}")}}},
       {"readFirestore", {std::string("player_data")}},
       {{"onFirestoreReadData", "player_data\\|\\{\"a\":1,\"b\":2\\}"}}},
      {"Update",
       {signIn},
       {"updateFirestore", {std::string("player_data"), std::string("needDownload"), std::string("{\"b\":2}")}},
       {{"onFirestoreUpdateSuccess", "player_data\\|needDownload"}}},
      {"ReadMissingNamedDocument",
       {signIn},
       {"readFirestore", {std::string("global_notify"), std::string("mails")}},
       {{"onFirestoreReadData", "global_notify\\|mails\\|\\{\\}"}}},
      {"BadCollectionRefused",
       {signIn},
       {"readFirestore", {std::string("a/b")}},
       {{"onFirestoreReadFail", "a/b\\|\\{\"code\":\"invalid-argument\".*\\}"}}},
      {"BadDocumentIdRefused",
       {signIn},
       {"readFirestore", {std::string("c"), std::string("../x")}},
       {{"onFirestoreReadFail", "c\\|\\.\\./x\\|\\{\"code\":\"invalid-argument\".*\\}"}}},
      {"BadIdInWriteRefused",
       {signIn},
       {"setFirestore", {std::string("x y"), std::string("{}")}},
       {{"onFirestoreSetFail", "x y"}}},
      {"UnknownFunction",
       {signIn},
       {"cloudfunction", {std::string("league-none"), std::string("{\"func_unique_id\":\"17\"}")}},
       {{"onCloudFunctionFailed", "league-none\\|\\{\"code\":\"not-found\"[^|]*\"func_unique_id\":\"17\"[^|]*\\}"}}},
      {"FunctionWithBadParams",
       {signIn},
       {"cloudfunction", {std::string("f"), std::string("[1")}},
       {{"onCloudFunctionFailed", "f\\|\\{\"code\":\"invalid-argument\".*"}}},
      {"Chat",
       {signIn, {"listen", {kUrl, std::string("chats/42")}}},
       {"sendChat", {kUrl, std::string("chats/42"), std::string("{\"type\":\"text\",\"content\":\"a|b\"}")}},
       {{"onChatMessage",
         "\\{\"_id\":\"-[0-9]{13}[0-9a-f]{8}\",\"content\":\"a\\\\u007cb\",\"path\":\"chats/42\","
         "\"timestamp\":\"[0-9T:.Z-]+\",\"type\":\"text\"\\}"}}},
      {"Snapshot",
       {signIn, {"setFirestore", {std::string("notes"), std::string("{\"x\":1}")}}},
       {"snapshotFirestore", {std::string("notes")}},
       {{"onFirestoreSnapshot", "notes\\|\\{\"x\":1\\}"}}},
      {"EmailLink",
       {signIn},
       {"signInWithEmailAndPassword", {std::string("a@b.co"), std::string("secret1")}},
       {{"onFirestoreConnected", uid}}},
      {"EmailBad",
       {signIn},
       {"signInWithEmailAndPassword", {std::string("nomail"), std::string("secret1")}},
       {{"onFirestoreConnectError", "ERROR_INVALID_EMAIL\\|.+"}}},
      {"EmailWeakPassword",
       {signIn},
       {"signInWithEmailAndPassword", {std::string("a@b.co"), std::string("12345")}},
       {{"onFirestoreConnectError", "ERROR_WEAK_PASSWORD\\|.+"}}},
      {"Unlink",
       {signIn, {"signInWithPlayGames", {}}},
       {"unlinkProvider", {std::string("playgames.google.com")}},
       {{"onFirestoreUnlinked", "playgames\\.google\\.com"}}},
      {"UnlinkNotLinked",
       {signIn},
       {"unlinkProvider", {std::string("facebook.com")}},
       {{"onFirestoreUnlinkedError", "facebook\\.com"}}},
      {"Leaderboard",
       {},
       {"updateGoogleLeaderBoard", {std::string("world_rank"), int64_t{1200}}},
       {{"onUpdateLeaderBoard", "world_rank\\|0"}}},
  };
}

// NativeTest is already a fixture, so the parameter comes in through WithParamInterface rather
// than TestWithParam, which would bring a second fixture base.
class BridgeTable : public NativeTest, public ::testing::WithParamInterface<Row> {};

// Runs one row in three stages: preparation with its answers discarded, the call itself, then a
// single forward pass over the received callbacks.
TEST_P(BridgeTable, AnswersWithTheListenersLayout) {
  const Row& row = GetParam();
  // Each preparation step gets its own frames, so a later step can rely on an earlier one, for
  // example setFirestore on the account that signIn made.
  for (auto& c : row.prep) {
    Call(c.method, c.args);
    RunFrames(2);
  }
  // Without this, a sign-in from the preparation could satisfy an onFirestoreConnected that the
  // row expects from its own call, as in EmailLink.
  callbacks().clear();
  Call(row.call.method, row.call.args);
  // Checked before a frame has run: a callback delivered from inside the call would reach the
  // caller while it is still busy with that call.
  EXPECT_TRUE(callbacks().empty()) << "answers wait for a later frame";
  RunFrames(3);
  // The search position is shared by all expectations of the row and does not go back, and that is
  // what enforces the order.
  size_t from = 0;
  for (auto& e : row.expect) {
    bool found = false;
    for (; from < callbacks().size(); ++from) {
      auto& c = callbacks()[from];
      // Other callbacks may arrive in between; they are skipped without failing the row.
      if (c.method != e.callback) continue;
      // The first callback with the right name is taken, whether or not its text fits. A wrong
      // text is reported here, and the search does not go on to look for a better one.
      EXPECT_TRUE(std::regex_match(c.text, std::regex(e.pattern))) << e.callback << ": " << c.text;
      found = true;
      // The break skips the loop's own increment. Without this step the next expectation would
      // start at the same callback, and one arrival could count twice.
      ++from;
      break;
    }
    // After a miss the position is at the end of the list, so the expectations that follow fail
    // too. The first message is the one to read.
    EXPECT_TRUE(found) << "no " << e.callback << " (in order)";
  }
}

// The lambda replaces the running index in the test name, giving
// Families/BridgeTable.AnswersWithTheListenersLayout/StartUp, which can be picked with a filter.
INSTANTIATE_TEST_SUITE_P(Families, BridgeTable, ::testing::ValuesIn(Rows()),
                         [](const auto& info) { return info.param.name; });

class ImmediateReads : public NativeTest {};

// These methods hand their result back from the call itself, so no frame is run and no callback is
// looked at.
TEST_F(ImmediateReads, AnswerAtOnceWithTheDefaults) {
  using engine::NativeBridge;
  EXPECT_EQ(NativeBridge::AsString(Call("getConfig", {int32_t{9}})), engine::Application::version());
  EXPECT_EQ(NativeBridge::AsString(Call("getConfig", {int32_t{10}})), engine::Application::identifier());
  // A number for which there is no particular value here, unlike 9 and 10 above, is answered with
  // an underscore and not with an empty string.
  EXPECT_EQ(NativeBridge::AsString(Call("getConfig", {int32_t{3}})), "_");
  EXPECT_EQ(Call("hasNotch"), NativeValue{false});
  EXPECT_EQ(Call("getNotchHeight"), NativeValue{int32_t{0}});
  EXPECT_EQ(Call("hasRewardAd"), NativeValue{true});
  // The whole text is compared, so the alphabetical order of the keys and the form of the numbers
  // are part of what is checked: price is a string with its currency sign, usd a bare number.
  EXPECT_EQ(NativeBridge::AsString(Call("getPaymentData", {int32_t{3}})),
            "{\"descStr\":\"\",\"price\":\"$0.99\",\"title\":\"\",\"usd\":0.99}");
  EXPECT_EQ(Call("getRemoteConfigInt", {std::string("reward_ads_times")}), NativeValue{int32_t{25}});
  EXPECT_EQ(Call("getRemoteConfigString", {std::string("no_such_key")}), NativeValue{std::string()});
  // Nobody has signed in within this test. Having no account is reported as not anonymous,
  // together with an empty user id.
  EXPECT_EQ(Call("isAnonymous"), NativeValue{false});
  EXPECT_EQ(Call("getFirebaseUserId"), NativeValue{std::string()});
  EXPECT_EQ(Call("checkAppInstalled", {std::string("com.other.app")}), NativeValue{false});
  // Searching backwards from position 0 can match only at the very start, so this is a prefix
  // test; the rest of the token is left open.
  EXPECT_EQ(NativeBridge::AsString(Call("getPushToken")).rfind("push-", 0), 0u);
}

// The settings are put in place through the BeforeInstall hook, so the test needs no Restart
// before it sees them.
class SettingsDriven : public NativeTest {
  void BeforeInstall() override {
    // JSON keys are strings, so the price of product 4 is stored under "4". The empty
    // default_price is what product 5 falls back to below, and the three fill switches make each
    // ad request fail.
    PatchSettings(R"({"device": {"has_notch": true, "notch_height": 88, "store_id": "com.kastel.test",
                      "installed_apps": ["com.other.app"]},
                      "billing": {"prices": {"4": {"price": "$4.99", "usd": 4.99, "title": "Gems", "descStr": "d"}},
                                  "default_price": {}},
                      "ads": {"rewarded_fill": false, "interstitial_fill": false, "banner_fill": false,
                              "offerwall_credits": 30}})");
  }
};

TEST_F(SettingsDriven, ReadsAndAnswersFollowTheSettingsFile) {
  using engine::NativeBridge;
  EXPECT_EQ(Call("hasNotch"), NativeValue{true});
  EXPECT_EQ(Call("getNotchHeight"), NativeValue{int32_t{88}});
  // The store_id setting takes the place of the application identifier that number 10 gives by
  // default.
  EXPECT_EQ(NativeBridge::AsString(Call("getConfig", {int32_t{10}})), "com.kastel.test");
  EXPECT_EQ(Call("checkAppInstalled", {std::string("com.other.app")}), NativeValue{true});
  EXPECT_EQ(NativeBridge::AsString(Call("getPaymentData", {int32_t{4}})),
            "{\"descStr\":\"d\",\"price\":\"$4.99\",\"title\":\"Gems\",\"usd\":4.99}");
  // Product 5 has no entry of its own and gets the emptied default, where the built-in default
  // would have been $0.99.
  EXPECT_EQ(NativeBridge::AsString(Call("getPaymentData", {int32_t{5}})), "{}");
  EXPECT_EQ(Call("hasRewardAd"), NativeValue{false});

  Call("showRewardAd", {std::string("Coins"), int32_t{1}});
  Call("showFullAd", {std::string("Spin")});
  Call("showBanner", {int32_t{4}});
  Call("checkOfferwallCredits");
  RunFrames(2);
  // A rewarded ad that cannot be shown still answers through onReceiveReward, with 1|-1 in front
  // where a shown one has 0|1. The game therefore hears an outcome either way.
  EXPECT_THAT(TextsOf("onReceiveReward"), ::testing::ElementsAre("1|-1|Coins"));
  // The order follows the calls. The 3 after Banner is not the argument, which is 4 here.
  EXPECT_THAT(TextsOf("adShowFailed"), ::testing::ElementsAre("Spin|1", "Banner|3"));
  EXPECT_TRUE(TextsOf("onAdShow").empty());
  EXPECT_THAT(TextsOf("onOfferwallAdCredited"), ::testing::ElementsAre("30|offerwall"));

  // Credits are granted once, also across runs.
  Restart();
  // Drops the grant of the first run, so that the empty list below speaks about the second run
  // alone.
  callbacks().clear();
  Call("checkOfferwallCredits");
  RunFrames(2);
  EXPECT_TRUE(TextsOf("onOfferwallAdCredited").empty());
}

class BrokenSettings : public NativeTest {};

// Covers both halves of the rule: the game starts as if there were no settings, and the user's
// file with its typing mistake is not overwritten.
TEST_F(BrokenSettings, AFileThatDoesNotParseKeepsTheDefaultsAndIsLeftAlone) {
  std::string path = profileDir() + "/native.json";
  // The temporary stream closes at the end of this statement, so the broken text is on disk before
  // Restart reads it.
  std::ofstream(path, std::ios::trunc) << "{ not json";
  Restart();
  EXPECT_EQ(Call("hasNotch"), NativeValue{false});
  std::ifstream in(path);
  // The extra parentheses around the first iterator keep the compiler from reading this line as a
  // function declaration.
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(text, "{ not json");
}

class UnknownMethods : public NativeTest {};

TEST_F(UnknownMethods, AreLoggedOnceAndAnswerNothing) {
  int warnings = 0;
  // Counts only messages that contain the method's name, since other parts of the engine may log
  // during the test as well.
  auto sub = engine::Debug::logMessageReceived().Add([&](engine::LogType, const std::string& m) {
    if (m.find("frobnicate") != std::string::npos) ++warnings;
  });
  EXPECT_EQ(Call("frobnicate", {int32_t{1}}), NativeValue{});
  // The second call has different arguments on purpose: the warning is counted once per method
  // name, not once per distinct call.
  EXPECT_EQ(Call("frobnicate"), NativeValue{});
  RunFrames(2);
  EXPECT_EQ(warnings, 1);
  EXPECT_TRUE(callbacks().empty());
}

}  // namespace
}  // namespace kastel::test

namespace kastel::test {
namespace {

class EventLogLines : public NativeTest {};

// Five calls are made and four lines expected. The sign-in leaves no line, which keeps the e-mail
// address and the password out of the log.
TEST_F(EventLogLines, CallsWithoutAnswerAreAppendedAsJsonLines) {
  Call("trackEvent", {std::string("level"), std::string("win"), std::string(""), int32_t{3}});
  Call("pushLocalMessage", {std::string("k"), std::string("T"), std::string("C"), int32_t{60}, int32_t{0}, true,
                            std::string(""), std::string("{}")});
  Call("copyText", {std::string("uid-1")});
  Call("trackActivityEvent", {std::string("l"), std::string("c"), 1.5f, false});
  Call("signInWithEmailAndPassword", {std::string("a@b.co"), std::string("s3cret-pw")});
  native::Uninstall();
  std::ifstream in(profileDir() + "/native_events.jsonl");
  std::vector<nlohmann::json> lines;
  // Each line has to be a complete JSON document by itself; parse throws on anything else and so
  // fails the test.
  for (std::string line; std::getline(in, line);) lines.push_back(nlohmann::json::parse(line));
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_TRUE(std::regex_match(lines[0]["time"].get<std::string>(),
                               std::regex("\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d\\.\\d{3}Z")));
  EXPECT_EQ(lines[0]["method"], "trackEvent");
  EXPECT_EQ(lines[0]["args"], nlohmann::json::parse(R"(["level","win","",3])"));
  EXPECT_EQ(lines[1]["method"], "pushLocalMessage");
  EXPECT_EQ(lines[1]["args"][5], true);
  EXPECT_EQ(lines[2]["args"][0], "uid-1");
  // 1.5 has an exact binary form, so the float survives the way through JSON and can be compared
  // for equality.
  EXPECT_EQ(lines[3]["args"][2], 1.5);
  native::Install(profileDir());
}

}  // namespace
}  // namespace kastel::test
