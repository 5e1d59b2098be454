/*
 * Loads assets and makes prefab instances by key or by name, with asynchronous results handed back
 * through promises. Keyed loads share one handle per key in addressableHandleCache: the first
 * successful load adds the entry and later ones reuse it. What is counted depends on the type,
 * since a GameObject template is counted by its keyed copies and another asset by its keyed loads.
 * LoadAssetAsync and LoadFromResource work by name and leave that table alone. Failed loads reject
 * the promise or return null and add no entry.
 */
#pragma once
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <typeindex>
#include <utility>

#include "core/Promise.h"
#include "core/SelfReleaseInstance.h"
#include "core/StringTools.h"
#include "engine/GameObject.h"
#include "engine/Transform.h"
#include "engine/assets/Assets.h"

namespace Torvel::Addressable {

// Keyed loads with reference counts, and the built-in resources as the fallback of short names.
class AssetLoaderService {
 public:
  struct Entry {
    // Kept without an asset type so that one table can hold them all; the loads rebuild a typed
    // handle from its state.
    engine::assets::Handle handle;
    // Starts at 0 for a template, which gains one per keyed copy, and at 1 for another asset,
    // whose first load is already a user.
    int32_t count = 0;
  };
  // Short name to full key; nothing fills it, so short names go to the built-in resources.
  static std::map<std::string, std::string>& addressableSimpleNameCache();
  // Key to (handle, count): live instances for a template, unreleased loads for other assets.
  static std::map<std::string, Entry>& addressableHandleCache();

  static engine::GameObject* InstantiatePrefab(const std::string& prefabName, engine::Transform* parent = nullptr,
                                               bool isUseKey = false);
  static engine::GameObject* Instantiate(const std::string& prefabName, engine::Transform* parent,
                                         bool isUseKey = false);

  // Blocking keyed load: a hit counts one more load (templates count instances instead).
  template <class T>
  static std::shared_ptr<T> LoadAssetFromKey(const std::string& key) {
    auto& table = addressableHandleCache();
    if (auto it = table.find(key); it != table.end()) {
      if (!std::is_same_v<T, engine::GameObject>) it->second.count++;
      // The typed handle is rebuilt from the stored state, so T has to be the type the key was
      // first loaded as.
      return engine::assets::AsyncOperationHandle<T>(it->second.handle.state()).SharedResult();
    }
    auto h = engine::assets::Loader::LoadAssetAsync<T>(key);
    h.WaitForCompletion();
    auto asset = h.SharedResult();
    // A failed load gives its handle back and leaves no entry, so the next call for the key tries
    // again.
    if (!asset) {
      engine::assets::Loader::Release(h);
      return nullptr;
    }
    table[key] = Entry{h, std::is_same_v<T, engine::GameObject> ? 0 : 1};
    return asset;
  }

  template <class T>
  using PromisePtr = std::shared_ptr<Torvel::Promises::Promise<T>>;

  // A name in the short-name table takes the asynchronous route. Any other goes through the
  // synchronous InstantiatePrefab, so its promise is already resolved or rejected when returned.
  static PromisePtr<engine::GameObject*> InstantiatePrefabAsync(const std::string& prefabName,
                                                                engine::Transform* parent = nullptr,
                                                                bool isUseKey = false) {
    auto& names = addressableSimpleNameCache();
    if (auto it = names.find(prefabName); it != names.end()) return InstantiateAsync(it->second, parent, isUseKey);
    auto p = NewPromise<engine::GameObject*>();
    if (engine::GameObject* go = InstantiatePrefab(prefabName, parent, isUseKey))
      p->Resolve(go);
    else
      p->Reject(std::runtime_error("InstantiatePrefab prefab not existed!"));
    return p;
  }

  template <class T>
  static PromisePtr<std::shared_ptr<T>> GetScriptObjectAsync(const std::string& scriptName) {
    auto& names = addressableSimpleNameCache();
    if (auto it = names.find(scriptName); it != names.end()) return LoadAssetAsync<T>(it->second);
    return LoadFromResource<T>(scriptName);
  }

  // Makes an instance by one of two routes. With isUseKey the template is loaded through the
  // handle table and copied here; otherwise the loader instantiates directly and the table is not
  // touched. An empty name is rejected before a load starts.
  static PromisePtr<engine::GameObject*> InstantiateAsync(const std::string& prefabName, engine::Transform* parent,
                                                          bool isUseKey = false) {
    auto p = NewPromise<engine::GameObject*>();
    if (prefabName.empty()) {
      p->Reject(std::runtime_error("InstantiateAsync prefabName Empty!"));
      return p;
    }
    // The load may finish after this call returns, so the callback reads the parent through a Ref
    // instead of keeping the raw pointer.
    engine::Ref<engine::Transform> parentRef(parent);
    if (isUseKey) {
      LoadAssetAsyncFromKey<engine::GameObject>(prefabName)
          ->Then(
              [p, prefabName, parentRef](const std::shared_ptr<engine::GameObject>& tmpl) {
                engine::GameObject* copy = CopyUnder(*tmpl, parentRef.get());
                MarkKey(copy, prefabName);
                auto& table = addressableHandleCache();
                // The template's entry begins with count 0 and rises here, so three copies of one
                // key make it 3. It is looked up again because the entry may have gone by the time
                // the callback runs.
                if (auto it = table.find(prefabName); it != table.end()) it->second.count++;
                p->Resolve(copy);
              },
              [p](std::exception_ptr e) { p->Reject(e); });
      return p;
    }
    auto h = engine::assets::Loader::InstantiateAsync(prefabName, parent, false);
    h.Completed([p, prefabName](engine::assets::AsyncOperationHandle<engine::GameObject> done) {
      engine::GameObject* go = done.Result();
      if (!go) {
        engine::assets::Loader::Release(done);
        p->Reject(std::runtime_error("InstantiateAsync prefab Find not!prefabName:" + prefabName));
        return;
      }
      // The asynchronous form names the instance after the bare file name.
      go->set_name(std::filesystem::path(prefabName).stem().string());
      MarkInstance(go);
      p->Resolve(go);
    });
    return p;
  }

  // A known key resolves at once from its entry; a new key gets its entry when the load completes.
  // Two loads of one new key can overlap: for a non-template asset the first to finish adds the
  // entry with count 1, the second raises it to 2 and releases its own handle, so one handle
  // serves both.
  template <class T>
  static PromisePtr<std::shared_ptr<T>> LoadAssetAsyncFromKey(const std::string& key) {
    // Being constexpr, it can be read inside the callback below without a capture.
    constexpr bool isTemplate = std::is_same_v<T, engine::GameObject>;
    auto p = NewPromise<std::shared_ptr<T>>();
    auto& table = addressableHandleCache();
    if (auto it = table.find(key); it != table.end()) {
      if (!isTemplate) it->second.count++;
      p->Resolve(engine::assets::AsyncOperationHandle<T>(it->second.handle.state()).SharedResult());
      return p;
    }
    auto h = engine::assets::Loader::LoadAssetAsync<T>(key);
    h.Completed([p, key](engine::assets::AsyncOperationHandle<T> done) {
      auto asset = done.SharedResult();
      if (!asset) {
        engine::assets::Loader::Release(done);
        p->Reject(std::runtime_error("LoadAssetAsync AsyncOperationHandle Status or result error!"));
        return;
      }
      // Searched afresh, since another load of the key may have added its entry while this one was
      // under way.
      auto& t = addressableHandleCache();
      auto it = t.find(key);
      if (it == t.end()) {
        t[key] = Entry{done, isTemplate ? 0 : 1};
      } else {
        if (!isTemplate) it->second.count++;
        // The entry keeps its first handle; this one would otherwise hold its reference forever.
        engine::assets::Loader::Release(done);
      }
      p->Resolve(asset);
    });
    return p;
  }

  // Loads by name outside the handle table, so each call makes its own handle and no count is
  // kept. On success the handle stays unreleased here; on failure it is released before the
  // promise is rejected.
  template <class T>
  static PromisePtr<std::shared_ptr<T>> LoadAssetAsync(const std::string& assetName) {
    auto p = NewPromise<std::shared_ptr<T>>();
    auto h = engine::assets::Loader::LoadAssetAsync<T>(assetName);
    h.Completed([p](engine::assets::AsyncOperationHandle<T> done) {
      auto asset = done.Status() == engine::assets::AsyncOperationStatus::Succeeded ? done.SharedResult() : nullptr;
      if (asset) {
        p->Resolve(asset);
      } else {
        engine::assets::Loader::Release(done);
        p->Reject(std::runtime_error("LoadAssetAsync AsyncOperationHandle Status or result error!"));
      }
    });
    return p;
  }

  // Resolved or rejected before it returns.
  template <class T>
  static PromisePtr<std::shared_ptr<T>> LoadFromResource(const std::string& resourceName) {
    auto p = NewPromise<std::shared_ptr<T>>();
    if (auto asset = engine::assets::Resources::Load<T>(resourceName))
      p->Resolve(asset);
    else
      p->Reject(std::runtime_error("LoadFromResource sprite not existed!"));
    return p;
  }

  // Drops one count of a keyed entry; true when its handle was released.
  static bool Release(const std::string& key);
  template <class T>
  static void Release(const engine::assets::AsyncOperationHandle<T>& handle) {
    // An invalid handle is passed over, so giving back an empty one does nothing.
    if (handle.IsValid()) engine::assets::Loader::Release(handle);
  }
  // Gives back a loaded asset object: the keyed entry that holds it drops one count.
  static void ReleaseAsset(const void* obj);

  // Clears both tables (tests; the registry reset).
  static void ResetTables();

 private:
  // Shared ownership lets a completion callback keep the promise alive after the caller has
  // dropped its copy.
  template <class T>
  static PromisePtr<T> NewPromise() {
    return std::make_shared<Torvel::Promises::Promise<T>>();
  }
  static engine::GameObject* CopyUnder(const engine::GameObject& tmpl, engine::Transform* parent);
  static void MarkKey(engine::GameObject* go, const std::string& key);
  static void MarkInstance(engine::GameObject* go);
};

}  // namespace Torvel::Addressable
