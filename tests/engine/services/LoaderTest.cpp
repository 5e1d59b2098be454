/*
 * Exercises the asset loader end to end against a small asset tree that is written to a temporary
 * folder before each test. The fixture writes the files and a catalogue, installs a prefab factory
 * that records what it builds, and then points the loader at the folder. The tests request assets
 * by key, drive completion by running frames or by waiting on the handle, and check results,
 * reference counts and cached files. Loader state is static and shared, so the fixture puts the
 * earlier factory back when a test ends.
 */
#include <chrono>
#include <filesystem>
#include <fstream>
#include <set>
#include <thread>

#include <gtest/gtest.h>

#include "LoopbackServer.h"
#include "engine/GameObject.h"
#include "engine/assets/Assets.h"
#include "engine/audio/AudioClip.h"
#include "engine/render/Font.h"
#include "engine/render/Texture.h"
#include "harness/Harness.h"

namespace fs = std::filesystem;
using namespace engine::assets;
using kastel::test::HttpExchange;
using kastel::test::LoopbackServer;

namespace {

struct ShopConfig {
  std::string title;
  std::vector<int> prices;
};
// nlohmann's json finds this by argument-dependent lookup when a value is converted to ShopConfig.
// at() throws on a missing field, so incomplete data ends as an error and not as a half-filled
// struct.
void from_json(const nlohmann::json& j, ShopConfig& c) {
  j.at("title").get_to(c.title);
  j.at("prices").get_to(c.prices);
}

// Creates the parent folders first, because ofstream does not make them. Binary mode keeps the
// byte count equal to the text length, which the download sizes rely on. The stream is a
// temporary, so the file is closed before the next statement runs.
void Write(const fs::path& p, const std::string& text) {
  fs::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary) << text;
}

class LoaderTest : public kastel::test::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    root = fs::path(dir.path());
    Write(root / "prefabs/Hero.json", R"({"name":"Hero"})");
    Write(root / "prefabs/Panels/Shop.json", R"({"name":"Shop"})");
    Write(root / "data/Shop.json", R"({"title":"Market","prices":[5,10]})");
    Write(root / "data/List.json", R"([1,2,3])");
    Write(root / "sprites/Icons/coin.png", "png");
    Write(root / "resources/Texts/hello.txt", "hello");
    // Builds a valid JSON string: 300 letters plus two quotes make 302 bytes, and 100 plus two
    // make 102. These must equal the "size" values in the catalogue below, since the download test
    // adds them up.
    Write(root / "remote/pack/a.json", std::string(300, 'a').insert(0, "\"").append("\""));
    Write(root / "remote/pack/b.json", std::string(100, 'b').insert(0, "\"").append("\""));
    // Keys come from two places here. Folder rules derive them from file paths, so
    // prefabs/Panels/Shop.json becomes "Panels/Shop" and does not clash with the explicit data
    // entry "Shop". The remote entries have paths relative to remoteSource, which is why
    // "pack/a.json" is found under remote/.
    Write(root / "catalog.json", R"({
      "remoteSource": "remote",
      "folders": [{"dir": "prefabs", "type": "prefab", "ext": ".json"},
                  {"dir": "sprites", "type": "sprite", "ext": [".png", ".jpg"], "folderKeys": true,
                   "labels": ["art"]}],
      "entries": {
        "Hero": {"type": "prefab", "path": "prefabs/Hero.json", "labels": ["preload"]},
        "Shop": {"type": "data", "path": "data/Shop.json"},
        "List": {"type": "data", "path": "data/List.json"},
        "PackA": {"type": "data", "path": "pack/a.json", "group": "remote", "size": 302,
                  "labels": ["preload"], "deps": ["PackB"]},
        "PackB": {"type": "data", "path": "pack/b.json", "group": "remote", "size": 102},
        "Buttons": {"type": "atlas", "sprites": ["BtnRed3", "BtnBlue0"]}
      }})");
    previous = Loader::prefabFactory();
    // Stands in for real prefab building: it records the key and makes a detached object named
    // after the file's "name" field. It captures this, so it must not stay installed after the
    // fixture is gone.
    Loader::SetPrefabFactory([this](const std::string& key, const std::string& path) {
      built.push_back(key);
      std::ifstream f(path);
      auto j = nlohmann::json::parse(f, nullptr, false);
      return engine::GameObject::CreateDetached(j.value("name", "?"));
    });
    Loader::SetAssetsFolder(root.string());
  }
  void TearDown() override {
    // Restored before the base teardown, because the installed lambda refers to this fixture and
    // its built list.
    Loader::SetPrefabFactory(previous);
    EngineTest::TearDown();
  }
  kastel::test::TempDir dir;
  fs::path root;
  Loader::PrefabFactory previous;
  // Keys passed to the factory, in call order. Its size shows how many templates were built,
  // whatever the number of instances.
  std::vector<std::string> built;
};

// Goes from a good catalogue to a missing one, then to a truncated one, and back. The last step
// shows that an error does not stick once a good folder is set.
TEST_F(LoaderTest, AMissingOrBrokenCatalogueIsNamed) {
  EXPECT_EQ(Loader::catalogError(), "");
  kastel::test::TempDir empty;
  Loader::SetAssetsFolder(empty.path());
  EXPECT_NE(Loader::catalogError().find(empty.path() + "/catalog.json is missing"), std::string::npos)
      << Loader::catalogError();
  Write(fs::path(empty.path()) / "catalog.json", "{ \"entries\": ");
  Loader::SetAssetsFolder(empty.path());
  EXPECT_NE(Loader::catalogError(), "");
  Loader::SetAssetsFolder(root.string());
  EXPECT_EQ(Loader::catalogError(), "");
}

TEST_F(LoaderTest, LoadsCompleteNextFrameOrAtOnceWhenWaitedOn) {
  auto h = Loader::LoadAssetAsync<ShopConfig>("Shop");
  int calls = 0;
  h.Completed([&](AsyncOperationHandle<ShopConfig> done) {
    ++calls;
    EXPECT_EQ(done.Status(), AsyncOperationStatus::Succeeded);
  });
  // No frame has run since the request, so the load must still be pending even though the file is
  // local. Callers can therefore attach callbacks before anything completes.
  EXPECT_FALSE(h.IsDone());
  RunFrames(1);
  ASSERT_TRUE(h.IsDone());
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(h.Result()->title, "Market");
  EXPECT_EQ(h.Result()->prices, (std::vector<int>{5, 10}));
  EXPECT_FLOAT_EQ(h.PercentComplete(), 1.0f);

  auto list = Loader::LoadAssetAsync<DataAsset>("List");
  DataAsset* d = list.WaitForCompletion();
  ASSERT_NE(d, nullptr) << "waiting finishes the load within the call";
  EXPECT_EQ(d->data.size(), 3u);
  bool late = false;
  list.Completed([&](auto) { late = true; });
  EXPECT_TRUE(late) << "a callback added after completion runs at once";
}

// Covers an unknown key, a sub-address on an unknown key, and a prefab key requested as data. A
// failure must still call Completed, carry a message and leave the reference count at 0, so
// callers have nothing to release.
TEST_F(LoaderTest, MissingKeysAndWrongTypesAnswerAsFailures) {
  struct Case {
    const char* key;
    bool asText;
  };
  for (Case c : {Case{"Nope", false}, Case{"Nope[sub]", false}, Case{"Hero", true}, Case{"", false}}) {
    bool failed = false;
    // The two loads return handles of different types, so both are converted to the void handle to
    // give the conditional expression one type.
    auto h = c.asText ? AsyncOperationHandle<void>(Loader::LoadAssetAsync<DataAsset>(c.key))
                      : AsyncOperationHandle<void>(Loader::LoadAssetAsync<ShopConfig>(c.key));
    h.Completed([&](auto r) { failed = r.Status() == AsyncOperationStatus::Failed; });
    h.WaitForCompletion();
    EXPECT_TRUE(failed) << c.key;
    EXPECT_FALSE(h.OperationException().empty()) << c.key;
    EXPECT_EQ(Loader::RefCount(c.key), 0) << c.key;
  }
  EXPECT_EQ(Loader::InstantiateAsync("Nope").WaitForCompletion(), nullptr);
}

// Each instance and each load handle counts as one reference, and the asset stays loaded until the
// count reaches 0. For "Hero" the count climbs to 3 and the three successful releases bring it
// back down.
TEST_F(LoaderTest, ReferenceCountsFollowLoadsAndInstances) {
  auto* parent = engine::GameObject::Create("parent");
  std::vector<engine::GameObject*> copies;
  for (int i = 0; i < 3; ++i) {
    auto h = Loader::InstantiateAsync("Hero", parent->transform());
    copies.push_back(h.WaitForCompletion());
    ASSERT_NE(copies.back(), nullptr);
  }
  EXPECT_EQ(built.size(), 1u) << "the template is built once";
  EXPECT_EQ(parent->transform()->childCount(), 3);
  EXPECT_EQ(Loader::RefCount("Hero"), 3);
  EXPECT_TRUE(Loader::ReleaseInstance(copies[0]));
  EXPECT_FALSE(Loader::ReleaseInstance(copies[0])) << "an instance gives its reference back once";
  EXPECT_TRUE(Loader::ReleaseInstance(copies[1]));
  EXPECT_TRUE(Loader::IsLoaded("Hero"));
  EXPECT_TRUE(Loader::ReleaseInstance(copies[2]));
  EXPECT_FALSE(Loader::IsLoaded("Hero"));
  EXPECT_FALSE(Loader::ReleaseInstance(parent)) << "not made by the loader";
  // Lets a frame pass before counting children, so that destruction deferred to the end of a frame
  // has taken place.
  RunFrames(1);
  EXPECT_EQ(parent->transform()->childCount(), 0);

  auto a = Loader::LoadAssetAsync<DataAsset>("Shop");
  auto b = Loader::LoadAssetAsync<DataAsset>("Shop");
  EXPECT_EQ(a.WaitForCompletion(), b.WaitForCompletion()) << "one asset per key and type";
  EXPECT_EQ(Loader::RefCount("Shop"), 2);
  // The first release drops the count from 2 to 1 and makes the handle invalid, so the second call
  // finds nothing to give back. The remaining reference belongs to b and is returned through the
  // asset pointer.
  Loader::Release(a);
  Loader::Release(a);
  EXPECT_FALSE(a.IsValid());
  EXPECT_EQ(Loader::RefCount("Shop"), 1) << "releasing a handle twice drops one reference";
  EXPECT_TRUE(Loader::ReleaseAsset(b.Result()));
  EXPECT_FALSE(Loader::IsLoaded("Shop"));
  // The address of an unrelated member serves as a pointer the loader has not handed out.
  EXPECT_FALSE(Loader::ReleaseAsset(&previous)) << "not a loaded asset";

  // Folder rules give every prefab file a key.
  EXPECT_NE(Loader::InstantiateAsync("Panels/Shop").WaitForCompletion(), nullptr);
}

// How an instance gives its reference back when it is destroyed by other code.
class ReleaseOnDestroy : public engine::MonoBehaviour {
 public:
  // Runs while the object is already being destroyed, so ReleaseInstance has to accept an instance
  // in that state and still find its key.
  void OnDestroy() override { released = Loader::ReleaseInstance(gameObject()); }
  bool released = false;
};

// Checks the count when game code destroys copies directly and the hook does the releasing: 3
// falls to 1 after two are destroyed, then to 0. The frame after Destroy is needed for OnDestroy
// to have run.
TEST_F(LoaderTest, DestroyingInstancesReleasesThroughTheirOwnHook) {
  std::vector<engine::GameObject*> copies;
  for (int i = 0; i < 3; ++i) {
    auto* g = Loader::InstantiateAsync("Hero").WaitForCompletion();
    g->AddComponent<ReleaseOnDestroy>();
    copies.push_back(g);
  }
  EXPECT_EQ(Loader::RefCount("Hero"), 3);
  engine::Object::Destroy(copies[0]);
  engine::Object::Destroy(copies[1]);
  RunFrames(1);
  EXPECT_EQ(Loader::RefCount("Hero"), 1);
  EXPECT_TRUE(Loader::IsLoaded("Hero"));
  engine::Object::Destroy(copies[2]);
  RunFrames(1);
  EXPECT_EQ(Loader::RefCount("Hero"), 0) << "the template goes with the last instance";
  EXPECT_FALSE(Loader::IsLoaded("Hero"));

  // Released while still pending. Two frames then give the abandoned operation time to finish, so
  // a stray clone or a leftover reference would show up.
  auto early = Loader::InstantiateAsync("Hero");
  Loader::Release(early);
  RunFrames(2);
  EXPECT_EQ(Loader::RefCount("Hero"), 0) << "an instantiation released before it finished leaves nothing";
  EXPECT_EQ(engine::GameObject::Find("Hero(Clone)"), nullptr);
}

// The parent is valid when the request is made and gone when it completes a frame later. The
// operation must notice this at completion, fail, and return the reference it took.
TEST_F(LoaderTest, InstantiateUnderADestroyedParentFails) {
  auto* parent = engine::GameObject::Create("parent");
  auto h = Loader::InstantiateAsync("Hero", parent->transform());
  engine::Object::DestroyImmediate(parent);
  RunFrames(1);
  EXPECT_EQ(h.Status(), AsyncOperationStatus::Failed);
  EXPECT_EQ(Loader::RefCount("Hero"), 0);
}

TEST_F(LoaderTest, SpriteAddressesAndLocations) {
  std::string name, sub;
  EXPECT_TRUE(SplitSubAddress("Icons[coin]", name, sub));
  EXPECT_EQ(name, "Icons");
  EXPECT_EQ(sub, "coin");
  EXPECT_FALSE(SplitSubAddress("Icons", name, sub));

  // Folder rules make a key of every picture and of every atlas folder.
  ASSERT_NE(Loader::catalog().Find("Icons/coin"), nullptr);
  ASSERT_NE(Loader::catalog().Find("Icons"), nullptr);
  // The two hits are the picture key "Icons/coin" and the folder key "Icons", because both inherit
  // the label of their folder rule.
  EXPECT_EQ(Loader::catalog().WithLabel("art").size(), 2u);
  auto s = Loader::LoadAssetAsync<SpriteAsset>("Icons[coin]").WaitForCompletion();
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->baseKey, "Icons");
  EXPECT_TRUE(s->fileExists);
  EXPECT_EQ(fs::path(s->path).filename(), "coin.png");
  auto none = Loader::LoadAssetAsync<SpriteAsset>("Icons[gem]").WaitForCompletion();
  ASSERT_NE(none, nullptr) << "a sprite without a picture still loads; the renderer draws a placeholder";
  EXPECT_FALSE(none->fileExists);
  // A sub-name that climbs out of the atlas folder gives no asset at all. That differs from a
  // missing picture such as "gem", which loads with fileExists false.
  EXPECT_EQ(Loader::LoadAssetAsync<SpriteAsset>("Icons[../../catalog]").WaitForCompletion(), nullptr);
  // The same address requested as engine::Sprite takes a different route from SpriteAsset: with no
  // file present, a name in the art table gives a real picture, and an unknown name gives a sprite
  // flagged as placeholder.
  auto drawn = Loader::LoadAssetAsync<engine::Sprite>("Icons[gem]").WaitForCompletion();
  ASSERT_NE(drawn, nullptr) << "the renderer's sprite falls back to the art table's picture";
  EXPECT_FALSE(drawn->placeholder);
  auto unknown = Loader::LoadAssetAsync<engine::Sprite>("Icons[qzxv]").WaitForCompletion();
  ASSERT_NE(unknown, nullptr) << "a key nothing knows falls back to its placeholder";
  EXPECT_TRUE(unknown->placeholder);

  // Hero and PackA carry the label themselves, while PackB is included because PackA depends on
  // it. A label that matches nothing succeeds with an empty list, not a null result.
  auto locs = Loader::LoadResourceLocationsAsync("preload").WaitForCompletion();
  ASSERT_NE(locs, nullptr);
  std::set<std::string> keys;
  for (auto& l : *locs) keys.insert(l.key);
  EXPECT_EQ(keys, (std::set<std::string>{"Hero", "PackA", "PackB"}));
  auto empty = Loader::LoadResourceLocationsAsync("Nothing").WaitForCompletion();
  ASSERT_NE(empty, nullptr);
  EXPECT_TRUE(empty->empty());
}

// An atlas answers for the names it holds, whatever else could draw a picture for a name.
TEST_F(LoaderTest, AtlasesAnswerOnlyForTheirOwnSprites) {
  struct Case {
    const char* atlas;
    const char* name;
    bool held;
  } const cases[] = {
      {"Icons", "coin", true},       // a folder of pictures
      {"Icons", "gem", false},       // the art table knows it, the folder does not hold it
      {"Buttons", "BtnRed3", true},  // a listed atlas, drawn from the art table
      {"Buttons", "BtnRed9", false}, {"Buttons", "btnred3", false},
  };
  for (auto& c : cases) {
    auto* atlas = Loader::LoadAssetAsync<SpriteAtlas>(c.atlas).WaitForCompletion();
    ASSERT_NE(atlas, nullptr) << c.atlas;
    auto sprite = atlas->GetSprite(c.name);
    EXPECT_EQ(sprite != nullptr, c.held) << c.atlas << " " << c.name;
    // Asks a second time and expects the same sprite, so the atlas must keep what it made.
    if (sprite) EXPECT_EQ(atlas->GetSprite(c.name), sprite) << "made once";
  }
  EXPECT_EQ(Loader::LoadAssetAsync<SpriteAtlas>("Icons").WaitForCompletion()->names, std::vector<std::string>{"coin"});
  // A single picture, a data entry and an unknown key. Each must give null together with an error
  // message.
  for (const char* notAtlas : {"Icons/coin", "Shop", "NoSuchAtlas"}) {
    auto h = Loader::LoadAssetAsync<SpriteAtlas>(notAtlas);
    EXPECT_EQ(h.WaitForCompletion(), nullptr) << notAtlas;
    EXPECT_FALSE(h.OperationException().empty()) << notAtlas;
  }
}

// The expected size is 302 + 102 = 404 bytes: PackA and its dependency PackB. Hero has the label
// too but is outside the remote group, so it adds nothing.
TEST_F(LoaderTest, RemoteGroupDownloadsFromAFolderIntoTheCache) {
  auto size = Loader::GetDownloadSizeAsync("preload").WaitForCompletion();
  ASSERT_NE(size, nullptr);
  EXPECT_EQ(*size, 404);
  bool ok = false;
  auto h = Loader::DownloadDependenciesAsync("preload");
  h.Completed([&](Handle r) { ok = r.Status() == AsyncOperationStatus::Succeeded; });
  // Polls in real time, since the download is not bound to finish within a fixed number of frames.
  ASSERT_TRUE(RunRealtimeUntil([&] { return h.IsDone(); }));
  EXPECT_TRUE(ok);
  EXPECT_FLOAT_EQ(h.PercentComplete(), 1.0f);
  EXPECT_EQ(h.GetDownloadStatus().downloadedBytes, 404);
  EXPECT_TRUE(fs::exists(Loader::cacheDir() + "/pack/a.json"));
  EXPECT_EQ(*Loader::GetDownloadSizeAsync("PackA").WaitForCompletion(), 0);
  auto a = Loader::LoadAssetAsync<DataAsset>("PackA").WaitForCompletion();
  ASSERT_NE(a, nullptr);
  // The file holds 302 bytes, but the parsed string is 300 long because the quotes belong to the
  // JSON syntax.
  EXPECT_EQ(a->data.get<std::string>().size(), 300u);

  EXPECT_EQ(Loader::GetDownloadSizeAsync("Nope").WaitForCompletion(), nullptr);
  Loader::SetRemoteSource((root / "elsewhere").string());
  // The cache has to be emptied as well as the source changed. Otherwise PackB would already be
  // present from the download above and the request would succeed.
  fs::remove_all(Loader::cacheDir());
  auto bad = Loader::DownloadDependenciesAsync("PackB");
  bad.WaitForCompletion();
  EXPECT_EQ(bad.Status(), AsyncOperationStatus::Failed);
  EXPECT_FALSE(fs::exists(Loader::cacheDir() + "/pack/b.json")) << "a failed download leaves no file";
}

TEST_F(LoaderTest, LoopbackDownloadsReportProgressAndJoinInFlightRequests) {
  // Atomic because the handler runs on the server's thread. It is declared before the server, so
  // the server is destroyed first and joins its thread while the counter still exists.
  std::atomic<int> hits{0};
  LoopbackServer server([&](HttpExchange& ex) {
    hits++;
    ex.delaySeconds = 0.15;
    // The leading slash is cut from the request path, because joining an absolute path with
    // operator/ would discard root and the remote folder.
    std::ifstream f(root / "remote" / ex.path.substr(1), std::ios::binary);
    if (!f) {
      ex.status = 404;
      return;
    }
    ex.reply.assign(std::istreambuf_iterator<char>(f), {});
  });
  Loader::SetRemoteSource(server.url(""));
  int firstCalls = 0, secondCalls = 0;
  auto first = Loader::DownloadDependenciesAsync("PackA");
  first.Completed([&](Handle) { ++firstCalls; });
  auto second = Loader::DownloadDependenciesAsync("PackA");
  second.Completed([&](Handle) { ++secondCalls; });
  EXPECT_TRUE(first == second) << "a second request joins the one in flight";
  std::set<int> seen;
  ASSERT_TRUE(RunRealtimeUntil([&] {
    // Samples progress as whole percentages, so 0.5 is stored as 50 and equal samples collapse.
    // The handler's 0.15 s delay per file leaves time for polls between start and finish.
    seen.insert(static_cast<int>(first.PercentComplete() * 100));
    return first.IsDone();
  }));
  EXPECT_EQ(first.Status(), AsyncOperationStatus::Succeeded);
  EXPECT_EQ(firstCalls, 1);
  EXPECT_EQ(secondCalls, 1);
  // Two hits are PackA's own file and the one of its dependency PackB. Without joining, the second
  // request could have fetched them again.
  EXPECT_EQ(hits.load(), 2) << "each file is fetched once";
  bool between = false;
  for (int p : seen) between |= p > 0 && p < 100;
  EXPECT_TRUE(between) << "progress moves through the download";
  auto again = Loader::DownloadDependenciesAsync("PackA");
  EXPECT_FALSE(again == first) << "a finished download leaves the in-flight table";
  again.WaitForCompletion();
  EXPECT_EQ(hits.load(), 2) << "cached files are not fetched again";
}

// Each text breaks one rule: the root is not an object, a type is unknown, a path leaves the
// folder, a directory is absolute, or a field has the wrong JSON type. One bad item must make the
// whole load return false.
TEST_F(LoaderTest, BadCataloguesAreRejectedWhole) {
  std::string error;
  Catalog c;
  for (const char* text : {"[1]", R"({"entries": {"A": {"type": "nope", "path": "a"}}})",
                           R"({"entries": {"A": {"type": "data", "path": "../secret.json"}}})",
                           R"({"folders": [{"dir": "/etc", "type": "text"}]})",
                           R"({"entries": {"A": {"type": "data", "path": ["preload"]}}})",  // wrong types
                           R"({"folders": [{"dir": 7, "type": "text"}]})"}) {
    // Cleared on each pass, so a message left by an earlier case cannot satisfy the check below.
    error.clear();
    EXPECT_FALSE(c.LoadText(text, root.string(), error)) << text;
    EXPECT_FALSE(error.empty());
  }
  EXPECT_FALSE(c.LoadText(R"({"entries": {"F": {"type": "font", "files": ["/etc/passwd"]}}})", root.string(), error));
  // The shipped catalogue reads cleanly, and its fonts are the system's.
  EXPECT_TRUE(c.LoadFile(std::string(KASTEL_DEFAULT_ASSETS) + "/catalog.json", KASTEL_DEFAULT_ASSETS, error)) << error;
  Loader::SetAssetsFolder(KASTEL_DEFAULT_ASSETS);
  for (const char* key : {"TMPFont_Normal", "TMPFont_NormalBold", "TMPFont_ru", "TMPFont_ko", "TMPFont_cn"}) {
    auto font = Loader::LoadAssetAsync<engine::Font>(key).WaitForCompletion();
    ASSERT_NE(font, nullptr) << key;
    EXPECT_EQ(font->files.size(), 1u);
  }
}

// The extension is optional: "Texts/hello" and "Texts/hello.txt" both find the file. The fixture
// has catalog.json one level above resources, so the climbing path points at a place where a file
// does exist.
TEST_F(LoaderTest, ResourcesLoadByPathInsideTheResourcesFolder) {
  auto t = Resources::Load<TextAsset>("Texts/hello");
  ASSERT_TRUE(t);
  EXPECT_EQ(t->text, "hello");
  EXPECT_TRUE(Resources::Load<TextAsset>("Texts/hello.txt"));
  EXPECT_FALSE(Resources::Load<TextAsset>("Texts/missing"));
  EXPECT_FALSE(Resources::Load<TextAsset>("../catalog")) << "paths can't leave the folder";
  EXPECT_FALSE(Resources::Load<TextAsset>("/etc/passwd"));
}

}  // namespace
