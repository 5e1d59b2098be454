/*
 * Sends real requests to a small server on this machine and checks the answers, the errors and
 * what the server received. Requests are started with a callback, then the test runs the engine in
 * real time until the callbacks have set their flags; results are read only after that. Failures
 * are told apart by kind: no connection, an error status, or data that can't be decoded. Local
 * file reads use the blocking call instead, which returns its response directly.
 */
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <thread>

#include <gtest/gtest.h>

#include "LoopbackServer.h"
#include "engine/Debug.h"
#include "engine/http/Http.h"
#include "engine/render/Texture.h"
#include "harness/Harness.h"

namespace http = engine::http;
using kastel::test::HttpExchange;
using kastel::test::LoopbackServer;

namespace {

class HttpTest : public kastel::test::EngineTest {
 protected:
};

TEST_F(HttpTest, GetDeliversTextHeadersAndCodeOnTheMainThread) {
  LoopbackServer server([](HttpExchange& ex) {
    if (ex.path == "/hello") {
      ex.reply = "hi there";
      ex.extraHeaders = "X-Answer: 42\r\n";
    } else {
      ex.status = 404;
      ex.reply = "nope";
    }
  });
  auto mainThread = std::this_thread::get_id();
  struct Got {
    bool done = false;
    http::Response r;
    bool onMain = false;
  } ok, missing;
  http::Get(server.url("/hello"), [&](const http::Operation& op) {
    // The response is copied out because the checks run after the callback has returned. The
    // thread is compared here, inside the callback, since this is the only place that shows where
    // it ran.
    ok = {true, op.response(), std::this_thread::get_id() == mainThread};
  });
  http::Get(server.url("/nothing"), [&](const http::Operation& op) { missing = {true, op.response(), true}; });
  ASSERT_TRUE(RunRealtimeUntil([&] { return ok.done && missing.done; }));
  EXPECT_TRUE(ok.onMain);
  EXPECT_EQ(ok.r.result, http::Result::Success);
  EXPECT_EQ(ok.r.responseCode, 200);
  EXPECT_EQ(ok.r.text(), "hi there");
  // The server sent this header as X-Answer, so finding it in lower case shows that the lookup
  // ignores case.
  EXPECT_EQ(ok.r.GetResponseHeader("x-answer"), "42");
  EXPECT_EQ(missing.r.result, http::Result::ProtocolError);
  EXPECT_EQ(missing.r.responseCode, 404);
  EXPECT_EQ(missing.r.text(), "nope") << "an error answer's body is still readable";
}

TEST_F(HttpTest, PostSendsFormFieldsFilesAndHeadersWithoutLoggingThem) {
  HttpExchange seen;
  // Guards the exchange, which the server's handler writes and the test body reads.
  std::mutex mu;
  LoopbackServer server([&](HttpExchange& ex) {
    std::lock_guard<std::mutex> l(mu);
    seen = ex;
    ex.reply = "ok";
  });
  // Collects the log messages of both requests below. The token must reach the server, yet appear
  // in none of these.
  std::vector<std::string> logs;
  auto sub = engine::Debug::logMessageReceived().Add([&](engine::LogType, const std::string& m) { logs.push_back(m); });

  http::Request form;
  form.method = "POST";
  form.url = server.url("/form");
  form.fields = {{"name", "a b&c"}, {"id", "7"}};
  form.headers = {{"Authorization", "Bearer secret-token"}};
  bool done = false;
  http::Send(form, [&](const http::Operation&) { done = true; });
  ASSERT_TRUE(RunRealtimeUntil([&] { return done; }));
  {
    // The lock lasts only for this block. Held on through the upload, it would keep the handler
    // from recording that request.
    std::lock_guard<std::mutex> l(mu);
    EXPECT_EQ(seen.method, "POST");
    // With no files the fields go as one encoded line in their given order. The space becomes %20
    // and the & inside the value %26, so it can't be taken for the start of another field.
    EXPECT_EQ(seen.body, "name=a%20b%26c&id=7");
    EXPECT_NE(seen.headers.find("Authorization: Bearer secret-token"), std::string::npos);
  }

  http::Request upload;
  upload.method = "POST";
  upload.url = server.url("/upload");
  upload.fields = {{"text", "hello"}};
  // Adding a file switches the body to multipart. The explicit length of 6 keeps the bytes from
  // the embedded zero onwards, which a plain C string would lose.
  upload.files = {{"shot", "shot.png", "image/png", std::string("\x89PNG\0\1", 6)}};
  // Still true from the form request; without the reset the next wait would end at once.
  done = false;
  http::Send(upload, [&](const http::Operation&) { done = true; });
  ASSERT_TRUE(RunRealtimeUntil([&] { return done; }));
  {
    std::lock_guard<std::mutex> l(mu);
    EXPECT_NE(seen.headers.find("multipart/form-data"), std::string::npos);
    EXPECT_NE(seen.body.find("name=\"shot\"; filename=\"shot.png\""), std::string::npos);
    EXPECT_NE(seen.body.find(std::string("\x89PNG\0\1", 6)), std::string::npos);
    EXPECT_NE(seen.body.find("hello"), std::string::npos);
  }
  for (auto& m : logs) EXPECT_EQ(m.find("secret-token"), std::string::npos) << m;
}

TEST_F(HttpTest, TimeOutAndRefusedPortAreNetworkErrors) {
  LoopbackServer server([](HttpExchange& ex) {
    // The answer takes 5 s but the request allows 0.3 s. Finishing in under 4 s therefore shows
    // that the time limit ended it, not the late reply.
    ex.delaySeconds = 5;
    ex.reply = "late";
  });
  http::Response slow, refused;
  bool slowDone = false, refusedDone = false;
  auto start = std::chrono::steady_clock::now();
  http::Get(
      server.url("/slow"),
      [&](const http::Operation& op) {
        slow = op.response();
        slowDone = true;
      },
      0.3);
  http::Get("http://127.0.0.1:" + std::to_string(LoopbackServer::ClosedPort()) + "/", [&](const http::Operation& op) {
    refused = op.response();
    refusedDone = true;
  });
  ASSERT_TRUE(RunRealtimeUntil([&] { return slowDone && refusedDone; }));
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(4));
  EXPECT_EQ(slow.result, http::Result::ConnectionError);
  EXPECT_EQ(slow.error, "Request timeout");
  EXPECT_EQ(refused.result, http::Result::ConnectionError);
  EXPECT_EQ(refused.error, "Cannot connect to destination host");
  // No answer ever came, so there is no status code to report.
  EXPECT_EQ(refused.responseCode, 0);
}

TEST_F(HttpTest, TextureRequestsDecodeOrReportBadData) {
  // A 1x1 red PNG.
  static const unsigned char kPng[] = {
      0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 0x00, 0x00, 0x00, 0x0d, 0x49, 0x48, 0x44, 0x52, 0x00, 0x00,
      0x00, 0x01, 0x00, 0x00, 0x00, 0x01, 0x08, 0x02, 0x00, 0x00, 0x00, 0x90, 0x77, 0x53, 0xde, 0x00, 0x00, 0x00,
      0x0c, 0x49, 0x44, 0x41, 0x54, 0x78, 0x9c, 0x63, 0xf8, 0xcf, 0xc0, 0x00, 0x00, 0x03, 0x01, 0x01, 0x00, 0xc9,
      0xfe, 0x92, 0xef, 0x00, 0x00, 0x00, 0x00, 0x49, 0x45, 0x4e, 0x44, 0xae, 0x42, 0x60, 0x82};
  LoopbackServer server([](HttpExchange& ex) {
    if (ex.path == "/red.png") {
      // The length is passed because the picture contains zero bytes, which would otherwise end
      // the string early.
      ex.reply.assign(reinterpret_cast<const char*>(kPng), sizeof kPng);
      ex.contentType = "image/png";
    } else {
      ex.reply = "not a picture";
    }
  });
  std::shared_ptr<engine::Texture2D> tex;
  http::Result bad = http::Result::InProgress;
  int done = 0;
  http::GetTexture(server.url("/red.png"), [&](const http::Operation& op) {
    tex = op.texture();
    ++done;
  });
  // This answer arrives whole but is not a picture, so it must be reported as a data error rather
  // than a connection or protocol one.
  http::GetTexture(server.url("/text"), [&](const http::Operation& op) {
    bad = op.response().result;
    ++done;
  });
  ASSERT_TRUE(RunRealtimeUntil([&] { return done == 2; }));
  ASSERT_TRUE(tex);
  EXPECT_EQ(tex->width(), 1);
  EXPECT_EQ(tex->pixels()[0], 255);
  EXPECT_EQ(bad, http::Result::DataProcessingError);
}

}  // namespace

namespace {

TEST_F(HttpTest, LocalFileReadsStayInsideTheProfileAndAssets) {
  std::string cached = profileDir() + "/cache/pic.txt";
  std::filesystem::create_directories(profileDir() + "/cache");
  std::ofstream(cached) << "cached bytes";
  struct Case {
    std::string url;
    bool ok;
  };
  // A path inside the profile works with or without the file prefix. The last case begins with the
  // profile's own path and then climbs out through its parents, so comparing the start of the text
  // is not enough to refuse it.
  const Case cases[] = {
      {"file://" + cached, true},
      {cached, true},
      {"file:///etc/hostname", false},
      {profileDir() + "/../../etc/hostname", false},
  };
  for (const auto& c : cases) {
    http::Request r;
    r.url = c.url;
    http::Response res = http::SendBlocking(r);
    EXPECT_EQ(res.ok(), c.ok) << c.url;
    if (c.ok) {
      EXPECT_EQ(res.text(), "cached bytes");
    }
  }
}

}  // namespace
