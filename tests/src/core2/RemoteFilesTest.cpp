/*
 * Checks downloading to a cache folder and loading textures through it, against a small HTTP
 * server on the same machine. A request goes out, its bytes are saved under a name derived from
 * the address, and a texture load reads that file back or reports failure. The answers arrive
 * through callbacks, so the helpers run the engine in real time until one has fired and then
 * return the counts. The last test covers the single host object and what happens once it is
 * destroyed.
 */
#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include <gtest/gtest.h>

#include "core/RemoteAssetSystem.h"
#include "core/RemoteTextureSystem.h"
#include "core/SystemMonoEvent.h"
#include "engine/GameObject.h"
#include "engine/services/LoopbackServer.h"
#include "harness/Harness.h"

using Torvel::Common::RemoteAssetSystem;
using Torvel::Common::RemoteTextureSystem;
using Torvel::Common::SystemMonoEvent;

namespace {

// The length is given explicitly because the data contains zero bytes; built from the bare
// literal, the string would end at the first of them.
const std::string kPng4x2(
    "\x89\x50\x4e\x47\x0d\x0a\x1a\x0a\x00\x00\x00\x0d\x49\x48\x44\x52\x00\x00\x00\x04\x00\x00\x00\x02\x08\x06\x00"
    "\x00\x00\x7f\xa8\x7d\x63\x00\x00\x00\x12\x49\x44\x41\x54\x78\x9c\x63\xf8\xcf\xc0\xf0\x1f\x19\x33\xa0\x0b\x00"
    "\x00\x0f\x21\x0f\xf1\x04\x37\xc6\x9f\x00\x00\x00\x00\x49\x45\x4e\x44\xae\x42\x60\x82",
    75);
// Served with an image type like the other picture, but the texture loader must refuse it as
// placeholder-sized.
const std::string kPng8x8(
    "\x89\x50\x4e\x47\x0d\x0a\x1a\x0a\x00\x00\x00\x0d\x49\x48\x44\x52\x00\x00\x00\x08\x00\x00\x00\x08\x08\x06\x00"
    "\x00\x00\xc4\x0f\xbe\x8b\x00\x00\x00\x12\x49\x44\x41\x54\x78\x9c\x63\xf8\xcf\xc0\xf0\x1f\x1f\x66\x18\x19\x0a"
    "\x00\xc2\xd7\x7f\x81\x2f\x71\xe0\x01\x00\x00\x00\x00\x49\x45\x4e\x44\xae\x42\x60\x82",
    75);

std::string ReadFile(const std::string& p) {
  // Binary mode keeps the bytes as stored for exact comparison. A file that cannot be opened reads
  // as an empty string.
  std::ifstream f(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(f), {});
}

// Counts calls instead of setting flags, so a callback that fires twice, or success together with
// failure, shows up in the checks.
struct Outcome {
  int ok = 0, fail = 0;
  std::shared_ptr<engine::Texture2D> tex;
  bool done() const { return ok + fail > 0; }
};

}  // namespace

class RemoteFilesTest : public kastel::test::EngineTest {
 protected:
  // Each path stands for one kind of answer: a plain body, an empty body, two pictures, text under
  // a picture's name, and 404 for everything else.
  kastel::test::LoopbackServer server{[](kastel::test::HttpExchange& x) {
    if (x.path == "/file.bin")
      x.reply = "payload";
    else if (x.path == "/empty")
      x.reply = "";
    else if (x.path == "/img.png")
      x.reply = kPng4x2, x.contentType = "image/png";
    else if (x.path == "/tiny.png")
      x.reply = kPng8x8, x.contentType = "image/png";
    else if (x.path == "/junk.png")
      x.reply = "not a picture";
    else
      x.status = 404;
  }};

  Outcome Download(const std::string& uri) {
    Outcome o;
    // The callbacks hold references to the local o, so the function must not return before one of
    // them has run. The wait uses real time because the answer comes over a socket.
    RemoteAssetSystem::DownloadAsync(
        uri, [&] { o.ok++; }, [&] { o.fail++; });
    RunRealtimeUntil([&] { return o.done(); });
    return o;
  }
  Outcome LoadTexture(const std::string& uri) {
    Outcome o;
    RemoteTextureSystem::LoadTextureAsync(
        uri, [&](std::shared_ptr<engine::Texture2D> t) { o.ok++, o.tex = t; }, [&] { o.fail++; });
    RunRealtimeUntil([&] { return o.done(); });
    return o;
  }
};

TEST_F(RemoteFilesTest, CacheNamesStayInsideTheCacheFolder) {
  namespace fs = std::filesystem;
  std::string folder = RemoteAssetSystem::CacheFolder();
  for (std::string uri : {"https://cdn.example/a/b.png?x=1", "http://../../etc/passwd", "https://x/%2e%2e/y",
                          "/absolute/path", "http://a/http://b"}) {
    fs::path p = RemoteAssetSystem::CachePath(uri);
    // Whatever the address holds, dots, slashes or a second scheme, the file sits directly in the
    // cache folder and its name has only hexadecimal digits, so no part of the address can act as
    // a path.
    EXPECT_EQ(p.parent_path().string(), folder) << uri;
    EXPECT_EQ(p.filename().string().find_first_not_of("0123456789abcdef"), std::string::npos) << uri;
  }
  EXPECT_NE(RemoteAssetSystem::CachePath("http://host/a.png"), RemoteAssetSystem::CachePath("https://host/a.png"))
      << "two schemes never share a file";
  EXPECT_EQ(RemoteAssetSystem::CachePath("http://host/a.png"), RemoteAssetSystem::CachePath("http://host/a.png"));
}

TEST_F(RemoteFilesTest, DownloadWritesTheCacheFile) {
  std::string uri = server.url("/file.bin"), path;
  // A lookup before the download must miss; otherwise the later hit would prove nothing about the
  // download.
  EXPECT_FALSE(RemoteAssetSystem::TryGetCachePath(uri, path));
  Outcome o = Download(uri);
  EXPECT_EQ(o.ok, 1);
  EXPECT_EQ(o.fail, 0);
  ASSERT_TRUE(RemoteAssetSystem::TryGetCachePath(uri, path));
  EXPECT_EQ(ReadFile(path), "payload");
}

TEST_F(RemoteFilesTest, FailuresAreReportedAndLeaveNoFile) {
  // Four ways to fail: a 404 answer, an empty body, a port where nothing listens and an empty
  // address. Each must report exactly one failure.
  for (std::string uri :
       {server.url("/missing"), server.url("/empty"),
        "http://127.0.0.1:" + std::to_string(kastel::test::LoopbackServer::ClosedPort()) + "/x", std::string()}) {
    Outcome o = Download(uri);
    EXPECT_EQ(o.ok, 0) << uri;
    EXPECT_EQ(o.fail, 1) << uri;
    std::string path;
    EXPECT_FALSE(RemoteAssetSystem::TryGetCachePath(uri, path)) << uri;
  }
}

TEST_F(RemoteFilesTest, FailedWriteIsAFailure) {
  namespace fs = std::filesystem;
  // A file where the cache folder should be: nothing can be written under it.
  fs::remove_all(RemoteAssetSystem::CacheFolder());
  // The unnamed stream creates the file and closes it at once, so the path is taken before the
  // download starts.
  std::ofstream(RemoteAssetSystem::CacheFolder()) << "blocker";
  Outcome o = Download(server.url("/file.bin"));
  EXPECT_EQ(o.ok, 0);
  EXPECT_EQ(o.fail, 1);
  EXPECT_FALSE(RemoteAssetSystem::SaveToLocal(RemoteAssetSystem::CachePath("x"), "bytes"));
  // Empty content is refused even where writing would work, while a missing parent folder such as
  // "sub" is created.
  EXPECT_FALSE(RemoteAssetSystem::SaveToLocal(profileDir() + "/ok.bin", ""));
  EXPECT_TRUE(RemoteAssetSystem::SaveToLocal(profileDir() + "/sub/ok.bin", "bytes"));
  EXPECT_EQ(ReadFile(profileDir() + "/sub/ok.bin"), "bytes");
}

TEST_F(RemoteFilesTest, TextureIsCachedAsDownloadedBytesThenReadLocally) {
  std::string uri = server.url("/img.png");
  EXPECT_FALSE(RemoteTextureSystem::HasTextureCache(uri));
  Outcome o = LoadTexture(uri);
  ASSERT_EQ(o.ok, 1);
  ASSERT_TRUE(o.tex);
  EXPECT_EQ(o.tex->width(), 4);
  EXPECT_EQ(o.tex->height(), 2);
  ASSERT_TRUE(RemoteTextureSystem::HasTextureCache(uri));
  std::string path;
  RemoteAssetSystem::TryGetCachePath(uri, path);
  // The cache holds the bytes as received, not a re-encoded picture.
  EXPECT_EQ(ReadFile(path), kPng4x2);
  // The request count and the file's write time are noted so that the second load can be shown to
  // neither ask the server nor rewrite the file.
  int before = server.requests();
  auto stamp = std::filesystem::last_write_time(path);
  Outcome again = LoadTexture(uri);
  EXPECT_EQ(again.ok, 1);
  EXPECT_EQ(server.requests(), before) << "a cached picture never touches the network";
  EXPECT_EQ(std::filesystem::last_write_time(path), stamp);

  auto sprite = RemoteTextureSystem::Texture2DToSprite(o.tex);
  ASSERT_TRUE(sprite);
  // The sprite covers the whole texture, 4 by 2 from the origin; a null texture gives a null
  // sprite.
  EXPECT_EQ(sprite->rect, engine::Rect(0, 0, 4, 2));
  EXPECT_EQ(RemoteTextureSystem::Texture2DToSprite(nullptr), nullptr);
}

TEST_F(RemoteFilesTest, PlaceholderSizedAndBrokenPicturesFail) {
  // The first two addresses do deliver bytes, so beyond the failure itself the check is that no
  // refused picture remains in the cache, where a later load would find it.
  for (std::string uri : {server.url("/tiny.png"), server.url("/junk.png"), server.url("/nope.png"), std::string()}) {
    Outcome o = LoadTexture(uri);
    EXPECT_EQ(o.ok, 0) << uri;
    EXPECT_EQ(o.fail, 1) << uri;
    EXPECT_FALSE(RemoteTextureSystem::HasTextureCache(uri)) << uri;
  }
  Outcome d;
  // This variant reports only success or failure and hands over no texture; the cached file is its
  // result.
  RemoteTextureSystem::DownloadTextureAsync(
      server.url("/img.png"), [&] { d.ok++; }, [&] { d.fail++; });
  RunRealtimeUntil([&] { return d.done(); });
  EXPECT_EQ(d.ok, 1);
  EXPECT_TRUE(RemoteTextureSystem::HasTextureCache(server.url("/img.png")));
}

TEST_F(RemoteFilesTest, HostIsOneAndNotRemadeAfterShutdown) {
  SystemMonoEvent* host = SystemMonoEvent::Instance();
  ASSERT_NE(host, nullptr);
  EXPECT_EQ(SystemMonoEvent::Instance(), host);
  EXPECT_EQ(host->gameObject()->name(), "SystemMonoEvent");
  // Destroying the host sets the quit flag within the call. From then on Instance gives null and
  // creates no new object, so callers must expect null during shutdown.
  engine::Object::DestroyImmediate(host->gameObject());
  EXPECT_TRUE(SystemMonoEvent::isApplicationQuit());
  EXPECT_EQ(SystemMonoEvent::Instance(), nullptr);
  EXPECT_EQ(engine::GameObject::Find("SystemMonoEvent"), nullptr);
}
