/*
 * Checks the path of server messages: a snapshot of the "messages" document arrives, keys with a
 * listener are dispatched, and one update then removes the handled keys and stamps the time. Some
 * tests write to the store through a second connection that plays the server, and must let frames
 * run before the client sees the change. Others hand OnSnapshot an exact text and can check the
 * dispatch at once. The fixture signs in first, because the user's id names the document.
 */
#include <gtest/gtest.h>

#include "OnlineTestSupport.h"
#include "engine/DateTime.h"
#include "native/LocalCloud.h"
#include "sdk/FirebaseSystem.h"
#include "sdk/SnapMessageSystem.h"

namespace kastel::test {
namespace {

using nlohmann::json;
using Torvel::Firebase::FirebaseSystem;
using Torvel::Firebase::SnapMessageSystem;

class SnapMessageTest : public OnlineTest {
 protected:
  void SetUp() override {
    OnlineTest::SetUp();
    ASSERT_TRUE(StartSdk());
    FirebaseSystem::Instance().InitSystem();
    bool done = false;
    // No failure callback is given; a failed sign-in leaves done false and ends the wait after 3
    // seconds.
    FirebaseSystem::Instance().SignInAuto([&](const std::string&) { done = true; }, nullptr);
    ASSERT_TRUE(RunUntil([&] { return done; }, 3.0));
    uid = FirebaseSystem::Instance().FirebaseID();
    // The operator writes through a connection of its own, as the server would.
    server.Open(standIn().cloudPath());
  }
  void TearDown() override {
    // Closed first, so this connection is gone before the base class takes the runtime and its
    // native side down.
    server.Close();
    OnlineTest::TearDown();
  }
  SnapMessageSystem& snap() { return SnapMessageSystem::Instance(); }
  // A missing document gives a null value, for which contains() is false. A check that a key is
  // absent therefore also holds when there is no document at all.
  json Document() {
    auto d = server.Get("messages", uid);
    return d ? d->data : json();
  }

  std::string uid;
  native::LocalCloud server;
};

TEST_F(SnapMessageTest, AServerMessageIsDispatchedOnceAndTakenOut) {
  std::vector<json> forced, mails;
  // Listeners are added before InitSystem, so a message already in the first snapshot would find
  // its handler.
  snap().AddListener("force_download", [&](const json& v) { forced.push_back(v); });
  snap().AddListener("mail_message", [&](const json& v) { mails.push_back(v); });
  snap().InitSystem();
  RunFrames(5);

  server.Merge("messages", uid, {{"force_download", true}}, "server");
  ASSERT_TRUE(RunUntil([&] { return !forced.empty(); }, 3.0));
  // The write-back changes the same document. These 3 seconds give a repeated dispatch time to
  // show up in forced.
  Advance(3.0);
  EXPECT_EQ(forced, std::vector<json>{true});
  json doc = Document();
  EXPECT_FALSE(doc.contains("force_download")) << doc.dump();
  engine::DateTimeOffset stamped;
  ASSERT_TRUE(doc.contains("time"));
  EXPECT_TRUE(engine::DateTimeOffset::TryParse(doc["time"].get<std::string>(), stamped)) << doc.dump();
  const double age = (engine::DateTimeOffset::UtcNow() - stamped).TotalSeconds();
  EXPECT_GE(age, 0.0);
  // The stamp is set around the dispatch and 3 seconds pass after it, so the age is about 3; the
  // limit leaves one second of slack.
  EXPECT_LT(age, 4.0);

  // A key nobody listens to stays for later; the handled one goes. The write-back is not echoed.
  server.Merge("messages", uid, {{"mail_message", 7}, {"league_join", "t1"}}, "server");
  ASSERT_TRUE(RunUntil([&] { return !mails.empty(); }, 3.0));
  Advance(3.0);
  EXPECT_EQ(mails, std::vector<json>{7});
  EXPECT_EQ(forced.size(), 1u);
  doc = Document();
  EXPECT_EQ(doc["league_join"], "t1");
  EXPECT_FALSE(doc.contains("mail_message")) << doc.dump();
  // One update for each of the two handled messages. The snapshots caused by the write-backs
  // themselves add none.
  EXPECT_EQ(CallsOf("updateFirestore").size(), 2u);
  EXPECT_TRUE(CallsOf("setFirestore").empty());
}

TEST_F(SnapMessageTest, WriteBackKeepsWhatTheServerWroteMeanwhile) {
  int handled = 0;
  snap().AddListener("mail_message", [&](const json&) { ++handled; });
  // The snapshot was taken before the server added "league_leader".
  server.Merge("messages", uid, {{"mail_message", 1}, {"league_leader", true}}, "server");
  // This text lacks league_leader, which the store already holds. Writing the whole snapshot back
  // would lose that key, so the update may name only what it changes.
  snap().OnSnapshot(R"(messages|{"mail_message":1,"time":"3/14/2024 11:00:00 AM +00:00"})");
  // The stored document has no time yet, only the text above does, so its appearance shows that
  // the write-back has landed.
  RunUntil([&] { return Document().contains("time"); }, 2.0);
  Advance(1.0);
  json doc = Document();
  EXPECT_EQ(handled, 1);
  EXPECT_EQ(doc["league_leader"], true) << doc.dump();
  EXPECT_FALSE(doc.contains("mail_message")) << doc.dump();
}

// The document's own key order decides, not the alphabet: "zeta" was written first.
TEST_F(SnapMessageTest, MessagesAreHandledInTheDocumentsKeyOrder) {
  std::vector<std::string> order;
  for (const char* key : {"alpha", "mid", "zeta"})
    snap().AddListener(key, [&order, key](const json&) { order.push_back(key); });
  // nlohmann::json sorts object keys, which would give alpha, mid, zeta. The expected order holds
  // only if the parsing keeps the order of the text.
  snap().OnSnapshot(R"(messages|{"zeta":1,"alpha":{"n":2},"time":"3/14/2024 11:00:00 AM +00:00","mid":3})");
  EXPECT_EQ(order, (std::vector<std::string>{"zeta", "alpha", "mid"}));
}

TEST_F(SnapMessageTest, SnapshotsThatCarryNoMessageTable) {
  int calls = 0;
  snap().AddListener("force_download", [&](const json&) { ++calls; });
  // Were this one to replace or join the first, the single dispatch below would give 100 or 101
  // instead of 1.
  snap().AddListener("force_download", [&](const json&) { calls += 100; });  // the first one stays
  // None of these may dispatch or write. A null value counts as no message, and the name before
  // the bar must match in full, so "messagesX" is refused.
  const char* ignored[] = {
      "",
      "{}",
      R"(messages|{"time":"3/14/2024 11:00:00 AM +00:00"})",
      R"(messages|{"force_download":null,"time":"3/14/2024 11:00:00 AM +00:00"})",
      R"(other|{"force_download":true})",
      R"(messagesX|{"force_download":true})",
      "messages|",
      "messages|not json",
  };
  ClearCalls();
  for (const char* text : ignored) snap().OnSnapshot(text);
  RunFrames(3);
  EXPECT_EQ(calls, 0);
  EXPECT_TRUE(CallsOf("updateFirestore").empty());
  // false is a real value, unlike null, so it is dispatched.
  snap().OnSnapshot(R"(messages|{"force_download":false})");
  EXPECT_EQ(calls, 1);
  ASSERT_EQ(CallsOf("updateFirestore").size(), 1u);
  // The third argument is the update's body as JSON text; a null in it asks for that key to be
  // removed.
  json body = json::parse(CallsOf("updateFirestore")[0][2].get<std::string>());
  EXPECT_TRUE(body["force_download"].is_null());
  EXPECT_TRUE(body["time"].is_string());
}

TEST_F(SnapMessageTest, ClientsCannotWriteCommandsThemselves) {
  std::vector<json> forced;
  snap().AddListener("force_download", [&](const json& v) { forced.push_back(v); });
  snap().InitSystem();
  server.Merge("messages", uid, {{"league_join", "t1"}}, "server");
  RunUntil([&] { return Document().contains("time"); }, 3.0);
  // A client write loses its command keys but keeps the rest: "time" becomes "x", while
  // league_join stays "t1" and not "t9". Only a null for a command gets through, as the last step
  // shows.
  sdk().SetFirestore("messages", R"({"force_download":true,"league_join":"t9","time":"x"})");
  sdk().UpdateFirestore("messages", "t", R"({"force_download":true,"mail_message":1})");
  Advance(2.0);
  json doc = Document();
  EXPECT_FALSE(doc.contains("force_download")) << doc.dump();
  EXPECT_FALSE(doc.contains("mail_message")) << doc.dump();
  EXPECT_EQ(doc["league_join"], "t1");  // kept as the server wrote it
  EXPECT_EQ(doc["time"], "x");
  EXPECT_TRUE(forced.empty());
  // Taking a handled command out removes it from the document.
  sdk().UpdateFirestore("messages", "t", R"({"league_join":null})");
  Advance(1.0);
  EXPECT_FALSE(Document().contains("league_join")) << Document().dump();
}

TEST_F(SnapMessageTest, AFailingListenerAbandonsTheWriteBack) {
  snap().AddListener("league_change", [](const json&) { throw std::runtime_error("boom"); });
  ClearCalls();
  // The exception must not leave OnSnapshot, or the test would fail here. With no update sent, the
  // command is not taken out of the document.
  snap().OnSnapshot(R"(messages|{"league_change":1})");
  EXPECT_TRUE(CallsOf("updateFirestore").empty());
}

}  // namespace
}  // namespace kastel::test
