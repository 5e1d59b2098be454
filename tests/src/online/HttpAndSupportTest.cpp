/*
 * Tests the HTTP helper, the support polling and the web functions against a real server on the
 * loopback address. Two clocks are in play: Advance moves the game's time for intervals and polls,
 * while RunRealtimeUntil waits in real time for sockets to answer. Server replies by path and
 * notes what it received, so a test can compare both the callback's answer and the request as it
 * was sent. The teardown joins requests still running while the server is alive.
 */
#include <mutex>
#include <stdexcept>

#include <gtest/gtest.h>

#include "../../engine/services/LoopbackServer.h"
#include "OnlineTestSupport.h"
#include "engine/Debug.h"
#include "engine/Random.h"
#include "engine/Runtime.h"
#include "sdk/SDKHelper.h"
#include "sdk/TorvelHttpHelper.h"

namespace kastel::test {
namespace {

using Torvel::SDKHelper;
using Torvel::TorvelHttpHelper;
using Answer = std::optional<std::string>;

// Replies by path: "/code<n>" answers with that status; everything else 200 "ok:<method>:<body>".
struct Server {
  // Guards seen, which the handler fills while the test may be reading it through Seen().
  std::mutex mu;
  std::vector<std::string> seen;  // "METHOD path body"
  // Seconds each reply is held back; set it before sending, as the handler reads it without the
  // lock.
  double delay = 0;
  LoopbackServer http{[this](HttpExchange& ex) {
    {
      std::lock_guard<std::mutex> l(mu);
      seen.push_back(ex.method + " " + ex.path + " " + ex.body);
    }
    ex.delaySeconds = delay;
    if (ex.path.rfind("/code", 0) == 0) {
      // The status is the text after "/code": "/code204" leaves "204". A path with no number there
      // makes stoi throw.
      ex.status = std::stoi(ex.path.substr(5));
      ex.reply = "body of a failed request";
    } else {
      // "/support" is the exception to the echo: it returns the text a test has put in the reply
      // field.
      ex.reply = ex.path == "/support" ? reply : "ok:" + ex.method + ":" + ex.body;
    }
  }};
  std::string reply;
  // Returns a copy, so the caller can sort or search it after the lock is released.
  std::vector<std::string> Seen() {
    std::lock_guard<std::mutex> l(mu);
    return seen;
  }
};

class HttpTest : public OnlineTest {
 protected:
  void TearDown() override {
    // Must come first: a request that is still running uses the server and the objects the base
    // teardown takes down.
    engine::http::JoinAll();
    OnlineTest::TearDown();
  }
  TorvelHttpHelper& http() { return *TorvelHttpHelper::Instance(); }
  Server server;
};

// Any other status gives null, even 204, which HTTP counts as a success, and so does a port where
// nobody listens. The body of a failed request is not handed on.
TEST_F(HttpTest, AnswerOnlyForStatus200) {
  struct Case {
    std::string url;
    Answer want;
  } const cases[] = {
      {server.http.url("/plain"), "ok:GET:"},
      {server.http.url("/code204"), std::nullopt},
      {server.http.url("/code301"), std::nullopt},
      {server.http.url("/code404"), std::nullopt},
      {server.http.url("/code500"), std::nullopt},
      {"http://127.0.0.1:" + std::to_string(LoopbackServer::ClosedPort()) + "/x", std::nullopt},
  };
  for (auto& c : cases) {
    bool done = false;
    // Starts as a text so that a null received from the callback differs from one that never came.
    Answer got = "unset";
    http().MakeRequest(c.url, [&](const Answer& a) { done = true, got = a; }, {});
    ASSERT_TRUE(RunRealtimeUntil([&] { return done; })) << c.url;
    EXPECT_EQ(got, c.want) << c.url;
  }
  // Failed requests have to give their slot back just like answered ones.
  EXPECT_EQ(TorvelHttpHelper::GetCurTotalRequestCount(), 0);

  // No address: the null answer comes at once and nothing is sent.
  bool done = false;
  // The callback sets done only for a null answer, and no frames are run, so this also shows that
  // it is called before MakeRequest returns.
  http().MakeRequest("", [&](const Answer& a) { done = !a; }, {{"a", "1"}});
  EXPECT_TRUE(done);
}

// A field without a name or without a value is left out: of a=1, an unnamed x, an empty b and c=3,
// the body keeps "a=1&c=3". Passing fields makes the request a POST even when none is left, as in
// "/emptyform". Without fields it is a GET, and the bytes given to "/noform" are not sent.
TEST_F(HttpTest, FormFieldsAndQueryTexts) {
  int answered = 0;
  auto count = [&](const Answer&) { ++answered; };
  http().MakeRequest(server.http.url("/form"), count, {{"a", "1"}, {"", "x"}, {"b", ""}, {"c", "3"}});
  http().MakeRequest(server.http.url("/emptyform"), count, {{"b", ""}});
  http().MakeRequest(server.http.url("/noform"), count, {}, std::string("bytes"));
  http().GetRequest(server.http.url("/q"), {{"a", "1"}, {"b", "2"}}, count);
  ASSERT_TRUE(RunRealtimeUntil([&] { return answered == 4; }));
  auto seen = server.Seen();
  // The requests run side by side and may arrive in any order, so the list is sorted before it is
  // compared.
  std::sort(seen.begin(), seen.end());
  EXPECT_EQ(seen,
            (std::vector<std::string>{"GET /noform ", "GET /q?a=1&b=2 ", "POST /emptyform ", "POST /form a=1&c=3"}));
  // With no parameters the address stays as it is, without a "?".
  EXPECT_EQ(TorvelHttpHelper::BuildQueryUrl("u", {}), "u");
}

TEST_F(HttpTest, AtMostFourOnTheWire) {
  // Holds the replies back long enough for the first four requests to be still open after two
  // frames, when they are counted. The fifth has to wait for a free slot.
  server.delay = 0.05;
  std::vector<Answer> got;
  for (int i = 0; i < 5; ++i)
    http().MakeRequest(server.http.url("/n" + std::to_string(i)), [&](const Answer& a) { got.push_back(a); },
                       {{"i", std::to_string(i)}});
  RunFrames(2);
  EXPECT_EQ(TorvelHttpHelper::GetCurTotalRequestCount(), 4);
  ASSERT_TRUE(RunRealtimeUntil([&] { return got.size() == 5; }));
  for (auto& a : got) EXPECT_TRUE(a.has_value());
  EXPECT_EQ(TorvelHttpHelper::GetCurTotalRequestCount(), 0);
  // Giving back a slot when none is taken must not push the count below zero, or more than four
  // requests could run later.
  TorvelHttpHelper::RecycleRequestCount();
  EXPECT_EQ(TorvelHttpHelper::GetCurTotalRequestCount(), 0);
}

TEST_F(HttpTest, RequestsThatCannotStartGiveTheirSlotBack) {
  int refused = 0;
  // Replaces the sending step: the first two requests throw, the next two return no operation, and
  // later ones are really sent. Both ways of failing to start are covered with one counter.
  TorvelHttpHelper::sender() = [&](engine::http::Request r) -> std::shared_ptr<engine::http::Operation> {
    if (refused < 2) {
      ++refused;
      throw std::runtime_error("bad address");
    }
    if (refused < 4) {
      ++refused;
      return nullptr;
    }
    return engine::http::Send(std::move(r));
  };
  std::vector<Answer> failed;
  // Four failures are just enough to use up the limit of four. If none of them gave its slot back,
  // the later request below would never start.
  for (int i = 0; i < 4; ++i)
    http().MakeRequest(server.http.url("/never"), [&](const Answer& a) { failed.push_back(a); }, {{"i", "1"}});
  RunFrames(2);
  ASSERT_EQ(failed.size(), 4u);
  for (auto& a : failed) EXPECT_FALSE(a);
  EXPECT_EQ(TorvelHttpHelper::GetCurTotalRequestCount(), 0);
  Answer later;
  http().MakeRequest(server.http.url("/later"), [&](const Answer& a) { later = a; }, {{"i", "2"}});
  ASSERT_TRUE(RunRealtimeUntil([&] { return later.has_value(); }));
  EXPECT_EQ(*later, "ok:POST:i=2");
}

class SupportTest : public HttpTest {};

// The first report comes with the pause after 6 seconds. Three seconds later a call is too soon,
// and after three more the next one reports. The refused call does not restart the count, so the
// second report is 3 + 3 = 6 seconds and not 3.
TEST_F(SupportTest, EngagementReportsEveryFiveSecondsAtMost) {
  ASSERT_TRUE(StartSdk());
  std::vector<int32_t> raised;
  auto sub = SDKHelper::OnEngagementTime().Add([&](int32_t s) { raised.push_back(s); });
  SDKHelper* helper = SDKHelper::Instance();
  ASSERT_NE(helper, nullptr);
  Advance(6.0);
  runtime().SetPaused(true);  // the engine's pause notice
  runtime().SetPaused(false);
  Advance(3.0);
  helper->TrackEngagementTime();  // too soon: nothing
  Advance(3.0);
  helper->TrackEngagementTime();
  ASSERT_EQ(raised.size(), 2u);
  // Only a lower bound, because time spent before the test's first Advance may count as well. The
  // second report starts from the first, so it can be exact.
  EXPECT_GE(raised[0], 6);
  EXPECT_EQ(raised[1], 6);
  auto sent = CallsOf("trackEngagement");
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(sent[1][0], 6);
}

// "result" must be exactly "ok", and "OK" is refused. The two flags may also be texts in any case,
// such as "TRUE". A number as content is turned into text. New messages count only with success,
// and content is handed on only when there is something new, so "hi" is dropped when hasnew is
// false.
TEST_F(SupportTest, AnswerReadingTable) {
  struct Case {
    Answer text;
    bool success, hasNew;
    Answer content;
  } const cases[] = {
      {R"({"result":"ok","response":{"success":true,"hasnew":true,"content":"hi"}})", true, true, "hi"},
      {R"({"result":"ok","response":{"success":true,"hasnew":false,"content":"hi"}})", true, false, std::nullopt},
      {R"({"result":"OK","response":{"success":true,"hasnew":true,"content":"hi"}})", false, false, std::nullopt},
      {R"({"result":"ok","response":{"success":"TRUE","hasnew":"True","content":5}})", true, true, "5"},
      {R"({"result":"ok","response":{"success":false,"hasnew":true}})", false, false, std::nullopt},
      {R"({"result":"ok","response":"text"})", false, false, std::nullopt},
      {R"({"result":"ok","response":{"success":true,"hasnew":true}})", true, true, std::nullopt},
      {"not json", false, false, std::nullopt},
      {std::nullopt, false, false, std::nullopt},
  };
  for (auto& c : cases) {
    SDKHelper::Answer a;
    SDKHelper::ReadAnswer(c.text, a);
    EXPECT_EQ(a.success, c.success) << c.text.value_or("null");
    EXPECT_EQ(a.hasNewMsg, c.hasNew) << c.text.value_or("null");
    EXPECT_EQ(a.msgContent, c.content) << c.text.value_or("null");
  }
}

TEST_F(SupportTest, IntervalChoice) {
  const std::vector<int32_t> zeros{0, -5}, table{10, 30, 60};
  // The largest entry is used when it is above zero. A missing table, or one holding only 0 and
  // -5, falls back to 88.
  EXPECT_EQ(SDKHelper::GetSAMax(&zeros), 88);
  EXPECT_EQ(SDKHelper::GetSAMax(&table), 60);
  EXPECT_EQ(SDKHelper::GetSAMax(nullptr), 88);
  // A fixed seed makes the random picks below the same on each run.
  engine::Random::InitState(3);
  // Each call passes in the interval that the previous one returned, and -1 stands for no previous
  // interval. Every interval is used three times before the next is chosen: 60, 60, 60, then r1
  // three times, r2 three times, then 60 again. The order of these calls is therefore part of the
  // test, and none can be removed.
  EXPECT_EQ(SDKHelper::GetSACheckInterval(-1), 60);
  EXPECT_EQ(SDKHelper::GetSACheckInterval(60), 60);
  EXPECT_EQ(SDKHelper::GetSACheckInterval(60), 60);
  // Unanswered: a random entry three times, another random entry three times, then 60 for good.
  int32_t r1 = SDKHelper::GetSACheckInterval(60);
  EXPECT_TRUE(r1 == 10 || r1 == 30 || r1 == 60);
  EXPECT_EQ(SDKHelper::GetSACheckInterval(r1), r1);
  EXPECT_EQ(SDKHelper::GetSACheckInterval(r1), r1);
  int32_t r2 = SDKHelper::GetSACheckInterval(r1);
  // The second pick is checked only for being in the table, as chance may choose the same entry
  // twice.
  EXPECT_TRUE(r2 == 10 || r2 == 30 || r2 == 60);
  SDKHelper::GetSACheckInterval(r2);
  SDKHelper::GetSACheckInterval(r2);
  EXPECT_EQ(SDKHelper::GetSACheckInterval(r2), 60);
  EXPECT_EQ(SDKHelper::noSolutionTimes(), 3);
}

TEST_F(SupportTest, PollAsksTheEndpointAndHandsOnEachAnswer) {
  server.reply = R"({"result":"ok","response":{"success":true,"hasnew":true,"content":"We replied"}})";
  std::vector<std::tuple<bool, bool, Answer>> got;
  auto cb = [&](bool s, bool n, const Answer& m) { got.emplace_back(s, n, m); };
  // The user information is empty here. The request expected below has neither that text nor the
  // one given in the second call, so it only decides whether polling starts.
  SDKHelper::HelpEngagement("p1", "u1", "", cb);  // no user information: nothing starts
  SDKHelper::supportEndpoint() = server.http.url("/support");
  SDKHelper::HelpEngagement("p1", "u1", R"({"name":"a"})", cb);
  // The first poll is due between 62 and 63.5 seconds: nothing has been sent at 62, and the
  // request goes out during the next 1.5. The small step keeps the game's time from jumping over
  // that window.
  Advance(62.0, 0.1);
  EXPECT_TRUE(server.Seen().empty());
  Advance(1.5, 0.1);
  // Game time has started the request, but the answer comes over a real socket and needs real
  // time.
  ASSERT_TRUE(RunRealtimeUntil([&] { return !got.empty(); }));
  EXPECT_EQ(got[0], std::make_tuple(true, true, Answer("We replied")));
  EXPECT_EQ(server.Seen()[0], "POST /support projectId=p1&customerId=u1");

  SDKHelper::StopHelpEngagement();
  // Long enough for two more intervals of 60 seconds. The short real-time wait after it would let
  // a request already sent come back, so one answer in total shows that polling has stopped.
  Advance(130.0, 0.5);
  RunRealtimeUntil([] { return false; }, 0.2);
  EXPECT_EQ(got.size(), 1u);
}

// A poll without an address still calls back, with both flags false and no message. No socket is
// involved, so moving the game's time is enough. After 64 seconds there is exactly one answer.
TEST_F(SupportTest, WithoutAnEndpointEveryPollAnswersAsFailed) {
  std::vector<std::tuple<bool, bool, Answer>> got;
  SDKHelper::HelpEngagement("p1", "u1", "{}", [&](bool s, bool n, const Answer& m) { got.emplace_back(s, n, m); });
  Advance(64.0, 0.1);
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0], std::make_tuple(false, false, Answer()));
  EXPECT_TRUE(server.Seen().empty());
  SDKHelper::StopHelpEngagement();
}

}  // namespace
}  // namespace kastel::test

#include "sdk/AmazonawsConnect.h"

namespace kastel::test {
namespace {

using Torvel::AmazonawsConnect;

// A name with no address sends nothing and calls nobody. For a known one the callback gets the
// whole answer text, not just the part under "result". The token is sent as a request header.
TEST_F(HttpTest, WebFunctionsPostBase64JsonAndAnswerOnlyWithAResult) {
  std::string headers;
  LoopbackServer fn([&](HttpExchange& ex) {
    headers = ex.headers;
    ex.reply = ex.path == "/date" ? R"({"result":{"now":1}})" : R"({"other":1})";
  });
  AmazonawsConnect::LambdaHttpUrls()["date"] = fn.url("/date");
  AmazonawsConnect::LambdaHttpUrls()["plain"] = fn.url("/plain");
  AmazonawsConnect::encryptionToken() = "tok-123";
  std::vector<std::string> got;
  AmazonawsConnect::CallLambdaFunction("unknown", AmazonawsConnect::Field{{"a", "1"}},
                                       [&](const std::string& t) { got.push_back(t); });
  AmazonawsConnect::CallLambdaFunction("date", AmazonawsConnect::Field{{"a", "1"}},
                                       [&](const std::string& t) { got.push_back(t); });
  ASSERT_TRUE(RunRealtimeUntil([&] { return !got.empty(); }));
  EXPECT_EQ(got, std::vector<std::string>{R"({"result":{"now":1}})"});
  EXPECT_NE(headers.find("token: tok-123"), std::string::npos);
  AmazonawsConnect::CallLambdaFunction("plain", std::nullopt, [&](const std::string& t) { got.push_back(t); });
  // Waits until the server has counted the second request, then a little longer, so that a wrong
  // callback would have time to arrive before the count is checked.
  RunRealtimeUntil([&] { return fn.requests() == 2; });
  RunRealtimeUntil([] { return false; }, 0.1);
  EXPECT_EQ(got.size(), 1u);  // an answer without "result" calls nobody
  EXPECT_EQ(fn.requests(), 2);
  EXPECT_EQ(AmazonawsConnect::Base64(R"({"a":"1"})"), "eyJhIjoiMSJ9");
  // Two bytes fill only part of a group of three, so the result is padded with "=".
  EXPECT_EQ(AmazonawsConnect::Base64("ab"), "YWI=");
}

// Answers may carry tokens, cookies or a player's messages: whatever a request does (answered,
// refused, malformed, polled), neither the answer nor a header reaches the log or the native side.
TEST_F(HttpTest, AnswersAndHeadersNeverReachALog) {
  std::vector<std::string> lines;
  // Collects every message logged while the test runs, whatever its type.
  auto sub =
      engine::Debug::logMessageReceived().Add([&](engine::LogType, const std::string& m) { lines.push_back(m); });
  const std::string secret = "S3CRET-ANSWER";
  LoopbackServer fn([&](HttpExchange& ex) {
    ex.extraHeaders = "Set-Cookie: sid=S3CRET-COOKIE\r\n";
    if (ex.path == "/code500") ex.status = 500;
    if (ex.path == "/date")
      ex.reply = R"({"result":")" + secret + R"("})";
    else if (ex.path == "/support")
      ex.reply = R"({"result":"ok","response":{"success":true,"hasnew":true,"content":")" + secret + R"("}})";
    else
      ex.reply = "not json " + secret;
  });
  AmazonawsConnect::LambdaHttpUrls()["date"] = fn.url("/date");
  AmazonawsConnect::LambdaHttpUrls()["plain"] = fn.url("/plain");
  AmazonawsConnect::encryptionToken() = "S3CRET-TOKEN";
  int answered = 0;
  // Generic, because the HTTP callbacks take an optional text and the web function callbacks a
  // plain one.
  auto count = [&](const auto&) { ++answered; };
  http().MakeRequest(fn.url("/ok"), count, {{"password", "S3CRET-FIELD"}});
  http().MakeRequest(fn.url("/code500"), count, {});
  http().GetRequest(fn.url("/q"), {{"a", "1"}}, count);
  AmazonawsConnect::CallLambdaFunction("date", AmazonawsConnect::Field{{"a", "1"}}, count);
  AmazonawsConnect::CallLambdaFunction("plain", AmazonawsConnect::Field{{"a", "1"}}, count);
  SDKHelper::supportEndpoint() = fn.url("/support");
  SDKHelper::HelpEngagement("p1", "u1", R"({"name":"a"})", [&](bool, bool, const Answer&) { ++answered; });
  // Takes the game past the first support poll, which is due after about 63 seconds.
  Advance(64.0, 0.1);
  // Six requests bring five answers: the "plain" function's reply has no "result", so its callback
  // is never called.
  ASSERT_TRUE(RunRealtimeUntil([&] { return answered >= 5 && fn.requests() >= 6; }));
  RunRealtimeUntil([] { return false; }, 0.2);
  SDKHelper::StopHelpEngagement();
  // With nothing logged, the search below would have no lines to look through and would pass
  // without proving anything.
  ASSERT_FALSE(lines.empty());  // the web functions do log their size
  for (const char* s : {"S3CRET-ANSWER", "S3CRET-COOKIE", "S3CRET-TOKEN", "S3CRET-FIELD"}) {
    for (auto& l : lines) EXPECT_EQ(l.find(s), std::string::npos) << l;
    // The arguments of each recorded native call are searched as JSON text, so a secret nested
    // inside an object is found as well.
    for (auto& c : calls()) EXPECT_EQ(c.args.dump().find(s), std::string::npos) << c.method;
  }
}

}  // namespace
}  // namespace kastel::test
