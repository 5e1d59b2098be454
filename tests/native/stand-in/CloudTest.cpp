// The local cloud: shared between profiles, listeners that see other players' changes, the
// function registry, and the offline switch.
#include <fstream>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "harness/NativeTest.h"
#include "native/CloudFunctions.h"
#include "native/LocalCloud.h"
#include "native/StandIn.h"

namespace kastel::test {
namespace {

using engine::NativeBridge;
using engine::NativeValue;
using S = std::string;
using ::testing::ElementsAre;

class Cloud : public NativeTest {
 protected:
  native::StandIn& standIn() { return *native::StandIn::Current(); }
  // The id can be read only after the sign-in has been answered, hence the frames between the two
  // calls.
  S SignInNow() {
    Call("signIn");
    RunFrames(2);
    return NativeBridge::AsString(Call("getFirebaseUserId"));
  }
  // Another process on the same file: a connection of its own.
  native::LocalCloud& Other() {
    // Opened on first use, on the cloud file of the profile installed at that moment; later calls
    // keep that connection.
    if (!other_.open()) other_.Open(standIn().cloudPath());
    return other_;
  }
  // The extra connection is closed first, so it no longer holds the cloud file when the base class
  // clears up.
  void TearDown() override {
    other_.Close();
    NativeTest::TearDown();
  }
  native::LocalCloud other_;
};

// Two profiles stand for two players. They run one after the other in this process and share
// nothing but the cloud file.
TEST_F(Cloud, TwoProfilesOnOneFileSeeEachOthersDocuments) {
  S uidA = SignInNow();
  Call("setFirestore", {S("player_data"), S(R"({"level":3})")});
  RunFrames(2);
  // Taken while the first profile is still installed, since standIn() refers to another one later.
  S cloudFile = standIn().cloudPath();

  TempDir b;
  // The settings must exist before Install reads them. The path is pasted into the JSON as it is,
  // so it must not contain quotes or backslashes.
  std::ofstream(b.path() + "/native.json") << R"({"cloud": {"file": ")" << cloudFile << R"("}})";
  native::Uninstall();
  native::Install(b.path());
  S uidB = SignInNow();
  ASSERT_NE(uidA, uidB);
  callbacks().clear();
  // With an id the read goes to that player's document, without one to the caller's own. The
  // second player has written nothing, so the second answer ends in an empty field.
  Call("readFirestore", {S("player_data"), uidA});
  Call("readFirestore", {S("player_data")});
  RunFrames(2);
  EXPECT_THAT(TextsOf("onFirestoreReadData"), ElementsAre("player_data|" + uidA + "|{\"level\":3}", "player_data|"));
  // The second profile is taken down before its TempDir goes out of scope, and the fixture's own
  // is installed again for teardown.
  native::Uninstall();
  native::Install(profileDir());
}

// A snapshot is for news from elsewhere. Echoing the player's own write would make the game handle
// its own change as if it came from the server.
TEST_F(Cloud, SnapshotsReportOtherWritersButNotTheClientsOwnWriteBack) {
  S uid = SignInNow();
  Call("snapshotFirestore", {S("messages")});
  RunFrames(2);
  EXPECT_TRUE(TextsOf("onFirestoreSnapshot").empty()) << "no document yet";

  Other().Merge("messages", uid, {{"mail_message", true}}, "server");
  // Changes made through another connection are noticed by looking at the file from time to time,
  // so the test lets half a second pass where a few frames do for the client's own calls.
  Advance(0.5);
  EXPECT_THAT(TextsOf("onFirestoreSnapshot"), ElementsAre("messages|{\"mail_message\":true}"));

  callbacks().clear();
  Call("setFirestore", {S("messages"), S(R"({"time":"3/14/2024 12:00:00 PM +00:00"})")});
  Advance(0.5);
  EXPECT_TRUE(TextsOf("onFirestoreSnapshot").empty());
  EXPECT_THAT(TextsOf("onFirestoreSetSuccess"), ElementsAre("messages"));
}

// Follows one listener through history, new messages, a change, a removal and the end of
// listening. The message counts are cumulative, since the callbacks are not cleared in between.
TEST_F(Cloud, ChatListenersReceiveHistoryAndOtherPlayersMessages) {
  SignInNow();
  const S url = "https://db.example";
  // Posted before anyone listens; it must still arrive, as history.
  Other().PostChat(url, "chats/7", {{"type", "join"}, {"timestamp", "t0"}});
  Call("listen", {url, S("chats/7")});
  RunFrames(2);
  ASSERT_EQ(TextsOf("onChatMessage").size(), 1u);
  Other().PostChat(url, "chats/7", {{"type", "text"}, {"content", "hi"}});
  // The same database but another path. Only one of these two posts may raise the count, from 1 to
  // 2.
  Other().PostChat(url, "chats/8", {{"type", "text"}, {"content", "elsewhere"}});
  Advance(0.5);
  auto texts = TextsOf("onChatMessage");
  ASSERT_EQ(texts.size(), 2u);
  auto msg = nlohmann::json::parse(texts[1]);
  EXPECT_EQ(msg["content"], "hi");
  EXPECT_EQ(msg["path"], "chats/7");
  EXPECT_TRUE(msg["_id"].is_string());
  EXPECT_TRUE(msg["timestamp"].is_string());

  // Server work on a message (a help request filled, a message taken down) reaches the listener.
  S id = msg["_id"];
  // The update is merged into the stored message: the listener receives the full message, with the
  // old content next to the new current_helps.
  EXPECT_TRUE(Other().UpdateChat(url, "chats/7", id, {{"current_helps", {{"u2", {{"name", "Bo"}}}}}}));
  Advance(0.5);
  ASSERT_EQ(TextsOf("onChatMessageChanged").size(), 1u);
  auto changed = nlohmann::json::parse(TextsOf("onChatMessageChanged")[0]);
  EXPECT_EQ(changed["_id"], id);
  EXPECT_EQ(changed["content"], "hi");
  EXPECT_EQ(changed["current_helps"]["u2"]["name"], "Bo");
  EXPECT_TRUE(Other().RemoveChat(url, "chats/7", id));
  // The return value tells whether there was something to remove, so a repeated removal gives
  // false.
  EXPECT_FALSE(Other().RemoveChat(url, "chats/7", id));
  // Added and removed between two looks: never heard of.
  S gone = Other().PostChat(url, "chats/7", {{"type", "text"}})["_id"];
  Other().RemoveChat(url, "chats/7", gone);
  Advance(0.5);
  // One removal for two removed messages: the id is that of the message the listener had been told
  // about.
  ASSERT_EQ(TextsOf("onChatMessageRemoved").size(), 1u);
  EXPECT_EQ(nlohmann::json::parse(TextsOf("onChatMessageRemoved")[0])["_id"], id);
  EXPECT_EQ(TextsOf("onChatMessage").size(), 2u);

  Call("unlistenFirebaseDatabase", {url, S("chats/7")});
  Other().PostChat(url, "chats/7", {{"type", "text"}, {"content", "unheard"}});
  Advance(0.5);
  EXPECT_EQ(TextsOf("onChatMessage").size(), 2u);
  // A path that is not made of ids is refused outright.
  Call("sendChat", {url, S("chats/../x"), S(R"({"type":"text"})")});
  Call("listen", {url, S("chats/../x")});
  Advance(0.5);
  // The listener for chats/7 is already gone, so the unchanged count covers the unheard post as
  // well as the two refused calls.
  EXPECT_EQ(TextsOf("onChatMessage").size(), 2u);
}

// Calls one function twice, once so that it succeeds and once so that it refuses, and checks that
// each answer goes to its own callback.
TEST_F(Cloud, RegisteredFunctionsAnswerTheirCallerAndMayWriteAsTheServer) {
  S uid = SignInNow();
  // The registry is reached through static functions and is not tied to this fixture, so the entry
  // must be removed again at the end.
  native::CloudFunctions::Register("test-grant", [](native::FunctionCall& c) {
    if (!c.params.contains("amount")) return native::FunctionResult::Fail("invalid-argument", "no amount");
    // Written under the name "server" and not as the client, which is why the caller's own
    // snapshot listener hears of it.
    c.cloud.Merge("messages", c.uid, {{"league_join", c.params["amount"]}}, "server");
    return native::FunctionResult::Ok({{"granted", c.params["amount"]}});
  });
  Call("snapshotFirestore", {S("messages")});
  // The handler returns only granted; func_unique_id is copied from the parameters into the
  // answer, so the game can match it to its request.
  Call("cloudfunction", {S("test-grant"), S(R"({"amount":5,"func_unique_id":"17"})")});
  // Empty parameters are allowed and reach the handler without an amount. With no func_unique_id
  // sent, the failure text has none either.
  Call("cloudfunction", {S("test-grant"), S("")});
  RunFrames(3);
  // Done before the checks, so that a failing one cannot leave the function registered.
  native::CloudFunctions::Unregister("test-grant");
  EXPECT_THAT(TextsOf("onCloudFunctionResult"), ElementsAre("test-grant|{\"func_unique_id\":\"17\",\"granted\":5}"));
  EXPECT_THAT(TextsOf("onCloudFunctionFailed"),
              ElementsAre("test-grant|{\"code\":\"invalid-argument\",\"message\":\"no amount\"}"));
  EXPECT_THAT(TextsOf("onFirestoreSnapshot"), ElementsAre("messages|{\"league_join\":5}"));
}

// Only the start of the text is compared, because the wording of an error message after the code
// is free to change.
struct OfflineRow {
  const char* method;
  std::vector<NativeValue> args;
  const char* callback;
  const char* prefix;
};

TEST_F(Cloud, OfflineEveryCloudCallFails) {
  S uid = SignInNow();
  const S url = "https://db.example";
  // Set up while still online, so that the listener is in place for the chat check at the end.
  Call("listen", {url, S("chats/1")});
  RunFrames(2);
  standIn().SetOnline(false);
  callbacks().clear();
  std::vector<OfflineRow> rows = {
      {"readFirestore", {S("player_data")}, "onFirestoreReadFail", "player_data|{\"code\":\"unavailable\""},
      {"readFirestore",
       {S("global_notify"), S("mails")},
       "onFirestoreReadFail",
       "global_notify|mails|{\"code\":\"unavailable\""},
      {"setFirestore", {S("player_data"), S("{}")}, "onFirestoreSetFail", "player_data"},
      {"updateFirestore", {S("player_data"), S("t1"), S("{}")}, "onFirestoreUpdateFail", "player_data|t1"},
      {"cloudfunction", {S("league-x"), S("")}, "onCloudFunctionFailed", "league-x|{\"code\":\"unavailable\""},
      {"signIn", {}, "onFirestoreConnectError", "ERROR_NETWORK_REQUEST_FAILED|"},
      {"signInWithPlayGames", {}, "onFirestoreConnectError", "ERROR_NETWORK_REQUEST_FAILED|"},
      {"unlinkProvider", {S("facebook.com")}, "onFirestoreUnlinkedError", "facebook.com"},
      {"updateGoogleLeaderBoard", {S("world_rank"), int64_t{5}}, "onUpdateLeaderBoard", "world_rank|1"},
  };
  for (auto& row : rows) {
    callbacks().clear();
    Call(row.method, row.args);
    RunFrames(2);
    // Exactly one callback: a failed call must not stay silent, nor report success as well. Fatal
    // because the next lines read element 0.
    ASSERT_EQ(callbacks().size(), 1u) << row.method;
    EXPECT_EQ(callbacks()[0].method, row.callback);
    EXPECT_THAT(callbacks()[0].text, ::testing::StartsWith(row.prefix)) << row.method;
  }
  EXPECT_EQ(Call("getFirebaseUserId"), NativeValue{uid}) << "the account is still known on the device";
  callbacks().clear();
  // Sent while offline and looked for after coming back online, which shows that the message is
  // not queued for later.
  Call("sendChat", {url, S("chats/1"), S(R"({"type":"text"})")});
  Advance(0.5);
  standIn().SetOnline(true);
  Advance(0.5);
  EXPECT_TRUE(TextsOf("onChatMessage").empty()) << "an offline chat message is dropped";
}

TEST_F(Cloud, TheOfflineSettingAppliesFromTheFile) {
  PatchSettings(R"({"cloud": {"online": false}})");
  Restart();
  Call("signIn");
  RunFrames(2);
  EXPECT_THAT(TextsOf("onFirestoreConnectError"), ElementsAre(::testing::StartsWith("ERROR_NETWORK_REQUEST_FAILED|")));
}

}  // namespace
}  // namespace kastel::test
