#include <gtest/gtest.h>

#include "OnlineTestSupport.h"
#include "native/CloudFunctions.h"
#include "sdk/FirebaseSystem.h"

namespace kastel::test {
namespace {

using nlohmann::json;
using Torvel::Firebase::FirebaseSystem;

class DocumentsTest : public OnlineTest {
 protected:
  // The tests need a signed-in user, so the setup waits for the sign-in to answer. No failure
  // callback is given: a failed sign-in shows up as the wait running out after 3 seconds.
  void SetUp() override {
    OnlineTest::SetUp();
    ASSERT_TRUE(StartSdk());
    fb().InitSystem();
    bool done = false;
    fb().SignInAuto([&](const std::string&) { done = true; }, nullptr);
    ASSERT_TRUE(RunUntil([&] { return done; }, 3.0));
    // Kept to compare with the user id that a cloud function sees as its caller.
    uid = fb().FirebaseID();
  }
  // Handlers are registered through static functions, so one left behind could outlive the test
  // that set it. The name is taken off after each test, also after those that never registered it.
  void TearDown() override {
    native::CloudFunctions::Unregister("test-echo");
    OnlineTest::TearDown();
  }
  FirebaseSystem& fb() { return FirebaseSystem::Instance(); }
  std::string uid;
};

// Follows one document through writing, a partial update and reading. Both writes are issued with
// no frame in between, so they wait together.
TEST_F(DocumentsTest, SetUpdateAndReadThroughTheCloud) {
  int setOk = 0;
  fb().SetFirestoreAsync(
      "player_data", R"({"level":3,"coins":10})", [&] { ++setOk; }, nullptr);
  fb().SetFirestoreAsync(
      "player_data", R"({"level":3,"coins":10})", [&] { ++setOk; }, nullptr);
  ASSERT_TRUE(RunUntil([&] { return setOk == 2; }, 2.0));
  // One answer answers every waiting write of the collection; none is left over.
  RunFrames(10);
  EXPECT_EQ(setOk, 2);
  EXPECT_TRUE(fb().SetFirestoreCallBack["player_data"].empty());

  std::vector<std::string> updated;
  // The update names only coins, so level must survive it: the document goes from level 3, coins
  // 10 to level 3, coins 25. The success callback gets back the second argument, "needDownload",
  // not the document.
  fb().UpdateFirestoreAsync(
      "player_data", "needDownload", R"({"coins":25})", [&](const std::string& t) { updated.push_back(t); }, nullptr);
  ASSERT_TRUE(RunUntil([&] { return !updated.empty(); }, 2.0));
  EXPECT_EQ(updated, std::vector<std::string>{"needDownload"});

  // Two reads before the first answer: the later request hears first; both get the document.
  std::vector<std::pair<int, json>> reads;
  fb().ReadFirestoreAsync(
      "player_data", [&](const std::string& t) { reads.emplace_back(1, json::parse(t)); }, nullptr);
  fb().ReadFirestoreAsync(
      "player_data", [&](const std::string& t) { reads.emplace_back(2, json::parse(t)); }, nullptr);
  ASSERT_TRUE(RunUntil([&] { return reads.size() == 2; }, 2.0));
  EXPECT_EQ(reads[0].first, 2);
  EXPECT_EQ(reads[1].first, 1);
  EXPECT_EQ(reads[0].second, (json{{"level", 3}, {"coins", 25}}));
}

TEST_F(DocumentsTest, NamedDocumentReadAndAFailingReadOfABadId) {
  standIn().cloud().Set("global_notify", "mails", json{{"list", json::array({"a|b", "c"})}}, "server");
  std::string mails, defaultAnswer, error;
  // A read without a document name waits in the same collection while the named one does, so the
  // answer has to be matched by document and not by collection alone.
  fb().ReadFirestoreAsync(
      "global_notify", [&](const std::string& t) { defaultAnswer = t; }, nullptr);
  fb().ReadFirestoreAsync(
      "global_notify", "mails", [&](const std::string& t) { mails = t; }, nullptr);
  ASSERT_TRUE(RunUntil([&] { return !mails.empty(); }, 2.0));
  EXPECT_EQ(json::parse(mails)["list"][0], "a|b");

  // A refused read arrives at the failure callback as JSON text with a code; the success callback
  // may be null.
  fb().ReadFirestoreAsync("global_notify", "../x", nullptr, [&](const std::string& t) { error = t; });
  ASSERT_TRUE(RunUntil([&] { return !error.empty(); }, 2.0));
  EXPECT_EQ(json::parse(error)["code"], "invalid-argument");
}

// An answer text is the collection, "|", then optionally a document id and another "|", then the
// document. In "c|mails|[1,2]" a bar comes before the first bracket, so "mails" is the id. In the
// case with "x|y" the bracket comes first, so that bar belongs to the document and the default
// read gets the whole rest.
TEST_F(DocumentsTest, ReadAnswerLayoutsTable) {
  struct Case {
    const char* name;
    std::string text;
    std::string wantDefault, wantMails;  // "-": stays waiting
  } const cases[] = {
      {"plain document", R"(c|{"a":1})", R"({"a":1})", "-"},
      {"named document", R"(c|mails|{"a":1})", "-", R"({"a":1})"},
      // A "|" inside the document's text, an array later on: still the player's own document.
      {"bar inside text", R"(c|{"t":"x|y","l":[1]})", R"({"t":"x|y","l":[1]})", "-"},
      {"named, array document", R"(c|mails|[1,2])", "-", "[1,2]"},
      {"nothing after collection", "c|", "", "-"},
      // No bracket, so no document id: the whole rest goes to the player's own read.
      {"named, nothing after id", "c|mails|", "mails|", "-"},
      {"no separator", "c", "-", "-"},
      {"empty object", "{}", "-", "-"},
  };
  for (const auto& c : cases) {
    // Each case leaves at least one entry waiting. Without this it would hear the next case's
    // answer and write to variables of a finished round.
    fb().ReadFirestoreCallBack.clear();
    // "-" means the callback never ran. An empty text would not do as a start value, because "c|"
    // really does answer the default read with an empty text.
    std::string gotDefault = "-", gotMails = "-";
    fb().ReadFirestoreCallBack["c"].push_back({"default", [&](const std::string& t) { gotDefault = t; }, nullptr});
    fb().ReadFirestoreCallBack["c"].push_back({"mails", [&](const std::string& t) { gotMails = t; }, nullptr});
    fb().OnReadAnswer(c.text, true);
    EXPECT_EQ(gotDefault, c.wantDefault) << c.name;
    EXPECT_EQ(gotMails, c.wantMails) << c.name;
  }
}

TEST_F(DocumentsTest, FunctionAnswersFindTheirCallersByNameAndUniqueId) {
  // The handler returns only the number it was given and its caller's id. The func_unique_id
  // checked below is therefore added to the answer outside the handler.
  native::CloudFunctions::Register("test-echo", [](native::FunctionCall& c) {
    return native::FunctionResult::Ok(json{{"echo", c.params.value("n", 0)}, {"who", c.uid}});
  });
  // Filed under each call's own id, so the test holds whichever answer comes first.
  std::map<std::string, json> got;
  fb().ExecuteCloudFunctionAsync(
      "test-echo", json{{"n", 1}}, [&](const std::string& t) { got["1"] = json::parse(t); }, nullptr, "1");
  fb().ExecuteCloudFunctionAsync(
      "test-echo", json{{"n", 2}}, [&](const std::string& t) { got["2"] = json::parse(t); }, nullptr, "2");
  ASSERT_TRUE(RunUntil([&] { return got.size() == 2; }, 2.0));
  EXPECT_EQ(got["1"]["echo"], 1);
  EXPECT_EQ(got["2"]["echo"], 2);
  EXPECT_EQ(got["1"]["who"], uid);
  EXPECT_EQ(got["2"]["func_unique_id"], "2");
  EXPECT_TRUE(fb().CloudFunctionCallBack["test-echo"].empty());

  // An unknown function fails back to its caller.
  std::string error;
  fb().ExecuteCloudFunctionAsync(
      "test-missing", std::nullopt, nullptr, [&](const std::string& t) { error = t; }, "9");
  ASSERT_TRUE(RunUntil([&] { return !error.empty(); }, 2.0));
  EXPECT_EQ(json::parse(error)["code"], "not-found");
}

TEST_F(DocumentsTest, FunctionAnswerMatchingRules) {
  auto& table = fb().CloudFunctionCallBack;
  std::vector<std::string> heard;
  // The id is captured by value because the parameter is gone once the builder returns; heard is
  // shared by all entries, so it shows who was called and in which order.
  auto entry = [&](const std::string& id) {
    return FirebaseSystem::FunctionEntry{id, [&heard, id](const std::string&) { heard.push_back("ok:" + id); },
                                         [&heard, id](const std::string&) { heard.push_back("err:" + id); }};
  };
  // Three calls of one function are waiting. An answer with id 17 may take only its own entry and
  // leave the one without an id and 18 in place.
  table["f"] = {entry(""), entry("17"), entry("18")};
  fb().OnCloudFunctionResult(R"(f|{"func_unique_id":"17","v":"a|b"})");
  EXPECT_EQ(heard, std::vector<std::string>{"ok:17"});
  // A numeric id matches its decimal text.
  fb().OnCloudFunctionResult(R"(f|{"func_unique_id":18})");
  EXPECT_EQ(heard.back(), "ok:18");
  heard.clear();
  // The assignment replaces the list, which also removes the entry without an id that the two
  // answers above left waiting.
  table["f"] = {entry(""), entry("5")};
  // Without an id every waiting call is answered, newest first.
  fb().OnCloudFunctionResult(R"(f|{"v":1})");
  EXPECT_EQ(heard, (std::vector<std::string>{"ok:5", "ok:"}));

  // A failure whose JSON holds "|" still reaches its caller, split at the first "|" only.
  heard.clear();
  std::string errorText;
  table["g"] = {{"3", nullptr, [&](const std::string& t) { errorText = t; }}};
  fb().OnCloudFunctionFailed(R"(g|{"message":"bad|worse","func_unique_id":"3"})");
  EXPECT_EQ(errorText, R"({"message":"bad|worse","func_unique_id":"3"})");
  EXPECT_TRUE(table["g"].empty());
}

// Without parameters or an id the text sent is empty. An id alone creates an object just to carry
// it, and parameters without an id go out unchanged. An empty function name sends nothing, so four
// calls give three records.
TEST_F(DocumentsTest, ParameterTextsSent) {
  ClearCalls();
  fb().ExecuteCloudFunctionAsync("league-a", std::nullopt, nullptr);
  fb().ExecuteCloudFunctionAsync("league-b", std::nullopt, nullptr, nullptr, "5");
  fb().ExecuteCloudFunctionAsync("league-c", json{{"x", 1}}, nullptr);
  fb().ExecuteCloudFunctionAsync("", json{{"x", 1}}, nullptr);
  auto sent = CallsOf("cloudfunction");
  ASSERT_EQ(sent.size(), 3u);
  EXPECT_EQ(sent[0], (json{"league-a", ""}));
  EXPECT_EQ(sent[1], (json{"league-b", R"({"func_unique_id":"5"})"}));
  EXPECT_EQ(sent[2], (json{"league-c", R"({"x":1})"}));
}

// Waiting reads are answered newest first, so the throwing entry stands last in the list and runs
// before the counting one. Put the other way round, the test would pass even if the exception
// stopped the loop.
TEST_F(DocumentsTest, AFailingCallbackDoesNotKeepTheOthersFromTheirAnswer) {
  int second = 0;
  fb().ReadFirestoreCallBack["c"] = {
      {"default", [&](const std::string&) { ++second; }, nullptr},
      {"default", [](const std::string&) { throw std::runtime_error("boom"); }, nullptr}};
  fb().OnReadAnswer(R"(c|{"a":1})", true);
  EXPECT_EQ(second, 1);
  // The entry that threw is removed too and will not be called again by a later answer.
  EXPECT_TRUE(fb().ReadFirestoreCallBack["c"].empty());
}

}  // namespace
}  // namespace kastel::test
