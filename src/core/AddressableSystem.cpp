/*
 * Wraps the asset loader behind one service, in blocking and callback forms. Key checks release
 * their handles themselves, while size, download and asynchronous instance calls return the handle
 * to the caller. Running downloads are kept in a table by key, so later requests join the first
 * one, whose completion removes the entry. Each created instance is named after its key and marked
 * to release itself.
 */
#include "core/AddressableSystem.h"

#include <regex>

#include "core/Resettable.h"
#include "core/SelfReleaseInstance.h"

namespace Torvel::Addressable {

using engine::assets::AsyncOperationStatus;
using engine::assets::Loader;

AddressableSystem* AddressableSystem::Instance() {
  static std::unique_ptr<AddressableSystem> instance;
  static bool registered = false;
  // The reset callback drops the service, and the next call builds a fresh one with an empty
  // download table.
  core::EnsureReset(&instance, registered, [] { instance.reset(); });
  if (!instance) instance = std::make_unique<AddressableSystem>();
  return instance.get();
}

engine::Routine AddressableSystem::InitSystem() {
  Handle h = Loader::Initialize();
  co_await engine::WaitForAsync{h.operation()};
  Release(h);
}

namespace {

// A name with a bracketed sub-name is the address of a sprite inside an atlas.
bool IsSubAddress(const std::string& key) {
  static const std::regex pattern(R"(^(.*?)\[(.*?)\]$)");
  // The whole key must match and end in the bracket: "ui[icon]" is a sub-address, "ui[icon]x" is
  // not.
  return std::regex_match(key, pattern);
}

}  // namespace

bool AddressableSystem::ContainsKey(const std::string& key) {
  // A sub-address is tested by really loading the sprite, a plain key by looking up its locations.
  // Both block until the answer is known.
  if (IsSubAddress(key)) {
    auto h = Loader::LoadAssetAsync<engine::assets::SpriteAsset>(key);
    bool ok = h.WaitForCompletion() != nullptr;
    Loader::Release(h);
    return ok;
  }
  auto h = Loader::LoadResourceLocationsAsync(key);
  auto* list = h.WaitForCompletion();
  // Success alone isn't enough, because a lookup may succeed with an empty list. The list is read
  // before Release, as it belongs to the handle.
  bool ok = h.Status() == AsyncOperationStatus::Succeeded && list && !list->empty();
  Loader::Release(h);
  return ok;
}

void AddressableSystem::ContainsKeyAsync(const std::string& key, std::function<void(bool)> result) {
  if (IsSubAddress(key)) {
    Loader::LoadAssetAsync<engine::assets::SpriteAsset>(key).Completed([result](auto h) {
      bool ok = h.Result() != nullptr;
      // The handle is released before the caller's callback runs, so only the plain bool goes out.
      Loader::Release(h);
      if (result) result(ok);
    });
    return;
  }
  Loader::LoadResourceLocationsAsync(key).Completed([result](auto h) {
    auto* list = h.Result();
    bool ok = h.Status() == AsyncOperationStatus::Succeeded && list && !list->empty();
    Loader::Release(h);
    if (result) result(ok);
  });
}

// When the key isn't downloading, handle keeps whatever value the caller passed in.
bool AddressableSystem::IsAssetDownloading(const std::string& key, Handle& handle) {
  auto it = _downloadingAssetsKeyDict.find(key);
  if (it == _downloadingAssetsKeyDict.end()) return false;
  handle = it->second;
  return true;
}

AsyncOperationHandle<int64_t> AddressableSystem::GetDownloadSizeAsync(const std::string& key,
                                                                      std::function<void(int64_t)> successCB,
                                                                      std::function<void()> failCB) {
  auto h = Loader::GetDownloadSizeAsync(key);
  h.Completed([successCB, failCB](AsyncOperationHandle<int64_t> done) {
    // Result is a pointer, so a size of 0 still counts as success and reaches successCB as 0. Only
    // a failed status or a missing result calls failCB.
    if (done.Status() == AsyncOperationStatus::Succeeded && done.Result()) {
      if (successCB) successCB(*done.Result());
    } else if (failCB) {
      failCB();
    }
  });
  return h;
}

namespace {
// Adds a joining caller's callbacks to a running download. It leaves the table alone, since the
// first request's own completion removes the entry.
void Attach(const Handle& h, const std::function<void()>& successCB, const std::function<void()>& failCB) {
  h.Completed([successCB, failCB](Handle done) {
    if (done.Status() == AsyncOperationStatus::Succeeded) {
      if (successCB) successCB();
    } else if (failCB) {
      failCB();
    }
  });
}
}  // namespace

Handle AddressableSystem::DownloadDependenciesAsync(const std::string& key, std::function<void()> successCB,
                                                    std::function<void()> failCB) {
  if (auto it = _downloadingAssetsKeyDict.find(key); it != _downloadingAssetsKeyDict.end()) {
    Attach(it->second, successCB, failCB);
    return it->second;
  }
  Handle h = Loader::DownloadDependenciesAsync(key, true);
  // Stored before the completion callback is attached. If that callback ran at once, storing
  // afterwards would leave a finished download in the table.
  _downloadingAssetsKeyDict[key] = h;
  // The caller's callbacks first, then the download leaves the table.
  h.Completed([this, key, successCB, failCB](Handle done) {
    if (done.Status() == AsyncOperationStatus::Succeeded) {
      if (successCB) successCB();
    } else if (failCB) {
      failCB();
    }
    // Looked up again because the callbacks above may have changed the table. Comparing handles
    // keeps a different download under the same key from being erased. Until this point,
    // IsAssetDownloading still answers true, even inside those callbacks.
    auto it = _downloadingAssetsKeyDict.find(key);
    if (it != _downloadingAssetsKeyDict.end() && it->second == done) _downloadingAssetsKeyDict.erase(it);
  });
  return h;
}

namespace {
void MarkInstance(engine::GameObject* go, const std::string& name) {
  go->set_name(name);
  // A component the prefab already carries is reused, so the object doesn't get a second one.
  auto* self = go->GetComponent<SelfReleaseInstance>();
  if (!self) self = go->AddComponent<SelfReleaseInstance>();
  self->SetReleaseInstance();
}
}  // namespace

engine::GameObject* AddressableSystem::Instantiate(const std::string& prefabName, engine::Transform* parent) {
  if (prefabName.empty()) return nullptr;
  auto h = Loader::InstantiateAsync(prefabName, parent, false);
  engine::GameObject* go = h.WaitForCompletion();
  if (!go) return nullptr;
  MarkInstance(go, prefabName);
  return go;
}

AsyncOperationHandle<engine::GameObject> AddressableSystem::InstantiateAsync(
    const std::string& prefabName, engine::Transform* parent, std::function<void(engine::GameObject*)> cb) {
  // An empty name returns a default handle and never calls cb.
  if (prefabName.empty()) return {};
  auto h = Loader::InstantiateAsync(prefabName, parent, false);
  h.Completed([prefabName, cb](AsyncOperationHandle<engine::GameObject> done) {
    engine::GameObject* go = done.Result();
    // A failed instantiation doesn't call cb either, so a caller who must know of failure has to
    // look at the returned handle.
    if (!go) return;
    MarkInstance(go, prefabName);
    if (cb) cb(go);
  });
  return h;
}

}  // namespace Torvel::Addressable
