/*
 * Checks how addressable assets are loaded, instantiated and released through two layers.
 * AssetSystem hands each caller a handle to give back, while AssetLoaderService can keep one
 * handle per key in a table with a use count. SelfReleaseInstance links both to game objects by
 * giving the reference back when an instance is destroyed. Loader::RefCount is the main measure: a
 * reference must be returned, but not while something still uses it. Asynchronous forms need
 * frames to run before their result can be read.
 */
#include <gtest/gtest.h>

#include "AssetFixture.h"
#include "core/AssetLoaderService.h"
#include "core/AssetSystem.h"
#include "core/SelfReleaseInstance.h"
#include "engine/assets/Assets.h"

using engine::assets::DataAsset;
using engine::assets::Loader;
using Torvel::Addressable::AssetLoaderService;
using Torvel::Addressable::Handle;
using Torvel::Addressable::SelfReleaseInstance;
using Torvel::Addressable::SelfReleaseType;

class AddressableTest : public AssetFixture {};

TEST_F(AddressableTest, ContainsKeyByLocationOrSprite) {
  auto* a = AssetSystem::Instance();
  struct Case {
    const char* key;
    bool found;
  };
  // Icons[coin] names a sprite inside Icons. The same sprite name under an unknown location is not
  // found, nor is an empty key.
  for (Case c : {Case{"A", true}, Case{"Data", true}, Case{"Nope", false}, Case{"Icons[coin]", true},
                 Case{"Nope[coin]", false}, Case{"", false}}) {
    EXPECT_EQ(a->ContainsKey(c.key), c.found) << c.key;
    int calls = 0;
    // Starts as the wrong answer, so a callback that does not run cannot pass for a right one.
    bool answer = !c.found;
    a->ContainsKeyAsync(c.key, [&](bool b) { answer = b, calls++; });
    RunFrames(2);
    EXPECT_EQ(calls, 1) << c.key;
    EXPECT_EQ(answer, c.found) << c.key;
  }
  EXPECT_EQ(Loader::RefCount("Icons[coin]"), 0) << "the check gives its handle back";
}

TEST_F(AddressableTest, TwoDownloadsOfOneKeyShareOne) {
  auto* a = AssetSystem::Instance();
  Handle none;
  EXPECT_FALSE(a->IsAssetDownloading("Pack", none));
  EXPECT_FALSE(none.IsValid());
  int ok1 = 0, ok2 = 0, fail = 0;
  Handle h1 = a->DownloadDependenciesAsync(
      "Pack", [&] { ok1++; }, [&] { fail++; });
  Handle h2 = a->DownloadDependenciesAsync(
      "Pack", [&] { ok2++; }, [&] { fail++; });
  // The second request joins the first and gets the same handle, yet both callers' own callbacks
  // still run.
  EXPECT_TRUE(h1 == h2);
  Handle inFlight;
  EXPECT_TRUE(a->IsAssetDownloading("Pack", inFlight));
  EXPECT_TRUE(inFlight == h1);
  // The download takes real time, so the test waits for a condition instead of a set number of
  // frames. Failures count too, so that one ends the wait.
  ASSERT_TRUE(RunRealtimeUntil([&] { return ok1 + ok2 + fail >= 2; }));
  EXPECT_EQ(ok1, 1);
  EXPECT_EQ(ok2, 1);
  EXPECT_EQ(fail, 0);
  EXPECT_FALSE(a->IsAssetDownloading("Pack", inFlight)) << "the entry leaves with the completion";
  // Starts at -1, which is no possible size, so the 0 below proves that the callback ran.
  int64_t size = -1;
  a->GetDownloadSizeAsync(
      "Pack", [&](int64_t s) { size = s; }, nullptr);
  RunFrames(2);
  EXPECT_EQ(size, 0) << "everything is cached now";
  bool failed = false;
  a->DownloadDependenciesAsync(
      "NoSuchKey", [] {}, [&] { failed = true; });
  RunFrames(2);
  EXPECT_TRUE(failed);
}

TEST_F(AddressableTest, LoadAssetCallsBackAndKeepsItsHandle) {
  auto* a = AssetSystem::Instance();
  std::shared_ptr<DataAsset> got;
  bool failed = false;
  auto h = a->LoadAsset<DataAsset>(
      "Data", [&](std::shared_ptr<DataAsset> d) { got = d; }, [&] { failed = true; });
  // Read without running a frame: LoadAsset has already called back when it returns.
  ASSERT_TRUE(got);
  EXPECT_EQ(got->data["v"], 3);
  EXPECT_FALSE(failed);
  EXPECT_EQ(Loader::RefCount("Data"), 1);
  // The reference lasts until the caller gives the handle back, even after the callback is done.
  // Release also leaves h invalid.
  a->Release(h);
  EXPECT_EQ(Loader::RefCount("Data"), 0);
  a->Release(h);  // an invalid handle is ignored
  a->LoadAsset<DataAsset>(
      "Missing", [&](std::shared_ptr<DataAsset>) { FAIL(); }, [&] { failed = true; });
  EXPECT_TRUE(failed);
}

TEST_F(AddressableTest, InstanceIsNamedAndGivesItsReferenceBack) {
  auto* a = AssetSystem::Instance();
  auto* parent = engine::GameObject::Create("parent");
  // A plain instance takes its key as its name and holds a reference of its own, which its
  // SelfReleaseInstance gives back.
  engine::GameObject* go = a->Instantiate("A", parent->transform());
  ASSERT_NE(go, nullptr);
  EXPECT_EQ(go->name(), "A");
  EXPECT_EQ(go->transform()->parent(), parent->transform());
  auto* self = go->GetComponent<SelfReleaseInstance>();
  ASSERT_NE(self, nullptr);
  EXPECT_EQ(self->releaseType, SelfReleaseType::ReleaseInstance);
  EXPECT_EQ(Loader::RefCount("A"), 1);
  // Destroy does not act at once, so a frame is run before the count is read.
  engine::Object::Destroy(go);
  RunFrames(1);
  EXPECT_EQ(Loader::RefCount("A"), 0);
  EXPECT_EQ(a->Instantiate("", parent->transform()), nullptr);
  EXPECT_EQ(a->Instantiate("Nope", parent->transform()), nullptr);

  engine::GameObject* later = nullptr;
  int calls = 0;
  a->InstantiateAsync("B", parent->transform(), [&](engine::GameObject* g) { later = g, calls++; });
  a->InstantiateAsync("Nope", parent->transform(), [&](engine::GameObject*) { calls++; });
  // An empty key is refused at once with an invalid handle, and an unknown one fails later.
  // Neither calls back, so calls ends at 1, for B alone.
  EXPECT_FALSE(a->InstantiateAsync("", parent->transform(), [&](engine::GameObject*) { calls++; }).IsValid());
  RunFrames(2);
  EXPECT_EQ(calls, 1);
  ASSERT_NE(later, nullptr);
  EXPECT_EQ(later->name(), "B");
}

TEST_F(AddressableTest, KeyedTemplateCountsInstances) {
  auto* parent = engine::GameObject::Create("parent");
  std::vector<engine::GameObject*> copies;
  // The last argument asks for the keyed form: the prefab is loaded once, and its table entry
  // counts the copies made from it.
  for (int i = 0; i < 3; ++i) copies.push_back(AssetLoaderService::Instantiate("A", parent->transform(), true));
  auto& table = AssetLoaderService::addressableHandleCache();
  ASSERT_EQ(table.count("A"), 1u);
  EXPECT_EQ(table["A"].count, 3);
  EXPECT_EQ(copies[0]->name(), "A(Clone)") << "a keyed copy keeps the engine's name";
  EXPECT_EQ(copies[0]->GetComponent<SelfReleaseInstance>()->key, "A");
  for (int i = 0; i < 3; ++i) {
    // The three copies share a single reference, which must hold until the last of them is gone.
    EXPECT_EQ(Loader::RefCount("A"), 1) << "released too early at copy " << i;
    engine::Object::Destroy(copies[i]);
    RunFrames(1);
  }
  EXPECT_EQ(table.count("A"), 0u);
  EXPECT_EQ(Loader::RefCount("A"), 0);
}

TEST_F(AddressableTest, KeyedLoadsNeedAReleaseEach) {
  auto d1 = AssetLoaderService::LoadAssetFromKey<DataAsset>("Data");
  auto d2 = AssetLoaderService::LoadAssetFromKey<DataAsset>("Data");
  ASSERT_TRUE(d1);
  EXPECT_EQ(d1, d2);
  // Release returns true only when it drops the last use, so after two loads the first call gives
  // false and the second true. An unknown or empty key gives false as well, so false does not mean
  // that uses are left.
  EXPECT_FALSE(AssetLoaderService::Release("Data"));
  EXPECT_TRUE(AssetLoaderService::Release("Data"));
  EXPECT_EQ(Loader::RefCount("Data"), 0);
  EXPECT_FALSE(AssetLoaderService::Release("Data"));
  EXPECT_FALSE(AssetLoaderService::Release(""));
  EXPECT_EQ(AssetLoaderService::LoadAssetFromKey<DataAsset>("Missing"), nullptr);
  // A failed load must leave no entry in the table, or the key would look loaded.
  EXPECT_EQ(AssetLoaderService::addressableHandleCache().count("Missing"), 0u);

  auto d3 = AssetLoaderService::LoadAssetFromKey<DataAsset>("Data");
  // Takes the asset instead of its key and must still find and remove the right entry.
  AssetLoaderService::ReleaseAsset(d3.get());
  EXPECT_EQ(AssetLoaderService::addressableHandleCache().count("Data"), 0u);
}

TEST_F(AddressableTest, ShortNamesFallBackToBuiltInResources) {
  // The file is written under resources and asked for by its path without the extension.
  Write("resources/Panels/Tip.json", "{}");
  auto* parent = engine::GameObject::Create("parent");
  engine::GameObject* go = AssetLoaderService::InstantiatePrefab("Panels/Tip", parent->transform());
  ASSERT_NE(go, nullptr);
  EXPECT_EQ(go->transform()->parent(), parent->transform());
  EXPECT_EQ(AssetLoaderService::InstantiatePrefab("Panels/None", parent->transform()), nullptr);
}

TEST_F(AddressableTest, SelfReleaseReleasesOnce) {
  auto* go = engine::GameObject::Create("x");
  auto* self = go->AddComponent<SelfReleaseInstance>();
  // A new component has no key yet, so there is nothing to release.
  EXPECT_FALSE(self->Release());
  // Loaded twice so that the count is 2: if the component released more than once, the final count
  // would not be 1.
  AssetLoaderService::LoadAssetFromKey<DataAsset>("Data");
  AssetLoaderService::LoadAssetFromKey<DataAsset>("Data");
  self->SetReleaseKey("Data");
  EXPECT_TRUE(self->Release());
  // Releasing empties the key, and without a key a second call has nothing to give back.
  EXPECT_EQ(self->key, "");
  EXPECT_FALSE(self->Release());
  EXPECT_EQ(AssetLoaderService::addressableHandleCache()["Data"].count, 1);
}

namespace {
// Gives the rejection text, or a marker if the promise is in another state, so a wrong state shows
// up as a text mismatch and no error is asked of a promise that has none.
template <class T>
std::string ErrorOf(const std::shared_ptr<Torvel::Promises::Promise<T>>& p) {
  return p->State() == Torvel::Promises::Statuses::Rejected ? p->ErrorMessage() : "(not rejected)";
}
}  // namespace

TEST_F(AddressableTest, PromiseFormsResolveAndRejectWithTheirTexts) {
  auto* parent = engine::GameObject::Create("parent");
  auto plain = AssetLoaderService::InstantiateAsync("Panels/Tip.prefab", parent->transform());
  RunFrames(2);
  ASSERT_EQ(plain->State(), Torvel::Promises::Statuses::Resolved);
  EXPECT_EQ(plain->Result()->name(), "Tip") << "the asynchronous form uses the bare file name";
  // The direct form keeps the whole key as the name, where the asynchronous one gave "Tip".
  EXPECT_EQ(AssetLoaderService::Instantiate("Panels/Tip.prefab", parent->transform())->name(), "Panels/Tip.prefab");

  // Read without running a frame: an empty name is rejected before the call returns, as are the
  // two resource lookups below. A missing key needs frames to fail.
  EXPECT_EQ(ErrorOf(AssetLoaderService::InstantiateAsync("", parent->transform())),
            "InstantiateAsync prefabName Empty!");
  auto missing = AssetLoaderService::InstantiateAsync("Nope", parent->transform());
  RunFrames(2);
  EXPECT_EQ(ErrorOf(missing), "InstantiateAsync prefab Find not!prefabName:Nope");
  EXPECT_EQ(ErrorOf(AssetLoaderService::LoadFromResource<DataAsset>("none")), "LoadFromResource sprite not existed!");
  EXPECT_EQ(ErrorOf(AssetLoaderService::InstantiatePrefabAsync("none")), "InstantiatePrefab prefab not existed!");
  auto load = AssetLoaderService::LoadAssetAsync<DataAsset>("Nope");
  RunFrames(2);
  EXPECT_EQ(ErrorOf(load), "LoadAssetAsync AsyncOperationHandle Status or result error!");

  auto keyed = AssetLoaderService::InstantiateAsync("B", parent->transform(), true);
  RunFrames(2);
  ASSERT_EQ(keyed->State(), Torvel::Promises::Statuses::Resolved);
  EXPECT_EQ(AssetLoaderService::addressableHandleCache()["B"].count, 1);
  // The keyed form fails while loading its template, so the text is that of the load and not
  // "InstantiateAsync prefab Find not!".
  auto keyedMissing = AssetLoaderService::InstantiateAsync("Nope", parent->transform(), true);
  RunFrames(2);
  EXPECT_EQ(ErrorOf(keyedMissing), "LoadAssetAsync AsyncOperationHandle Status or result error!");
}

TEST_F(AddressableTest, TwoKeyedLoadsInFlightCountTwiceAndHoldOneReference) {
  auto p1 = AssetLoaderService::LoadAssetAsyncFromKey<DataAsset>("Data");
  // Started before the first load has finished, so it cannot count on a loaded asset in the table.
  // Both callers must be counted, yet only one loader reference may remain.
  auto p2 = AssetLoaderService::LoadAssetAsyncFromKey<DataAsset>("Data");
  RunFrames(2);
  ASSERT_EQ(p1->State(), Torvel::Promises::Statuses::Resolved);
  ASSERT_EQ(p2->State(), Torvel::Promises::Statuses::Resolved);
  EXPECT_EQ(AssetLoaderService::addressableHandleCache()["Data"].count, 2);
  EXPECT_EQ(Loader::RefCount("Data"), 1);
  // The count was 2, so the first release only lowers it; the second gives the single reference
  // back.
  EXPECT_FALSE(AssetLoaderService::Release("Data"));
  EXPECT_TRUE(AssetLoaderService::Release("Data"));
  EXPECT_EQ(Loader::RefCount("Data"), 0);
}
