#pragma once
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "engine/GameObject.h"
#include "engine/Routine.h"
#include "engine/Transform.h"
#include "engine/assets/Assets.h"

namespace Torvel::Addressable {

using engine::assets::AsyncOperationHandle;
using Handle = engine::assets::Handle;

// The game's door to the asset loader: loads, instances, key checks, download sizes and
// dependency downloads. Loads without "Async" in their name finish before they return.
class AddressableSystem {
 public:
  AddressableSystem() = default;
  virtual ~AddressableSystem() = default;
  // The plain service; the game uses AssetSystem::Instance().
  static AddressableSystem* Instance();

  // Starts the loader, waits for it and gives its handle back.
  engine::Routine InitSystem();

  bool ContainsKey(const std::string& key);
  void ContainsKeyAsync(const std::string& key, std::function<void(bool)> result);
  bool IsAssetDownloading(const std::string& key, Handle& handle);
  AsyncOperationHandle<int64_t> GetDownloadSizeAsync(const std::string& key, std::function<void(int64_t)> successCB,
                                                     std::function<void()> failCB);
  // A second request for a key whose download runs joins that download.
  Handle DownloadDependenciesAsync(const std::string& key, std::function<void()> successCB,
                                   std::function<void()> failCB);

  // Blocking typed load; the handle is not released (the caller owns it).
  template <class T>
  AsyncOperationHandle<T> LoadAsset(const std::string& assetName, std::function<void(std::shared_ptr<T>)> successCB,
                                    std::function<void()> failCB = nullptr) {
    auto h = engine::assets::Loader::LoadAssetAsync<T>(assetName);
    h.WaitForCompletion();
    if (auto asset = h.SharedResult()) {
      if (successCB) successCB(asset);
    } else if (failCB) {
      failCB();
    }
    return h;
  }
  template <class T>
  AsyncOperationHandle<T> LoadAssetAsync(const std::string& assetName,
                                         std::function<void(std::shared_ptr<T>)> successCB,
                                         std::function<void()> failCB = nullptr) {
    auto h = engine::assets::Loader::LoadAssetAsync<T>(assetName);
    h.Completed([successCB, failCB](AsyncOperationHandle<T> done) {
      auto asset = done.Status() == engine::assets::AsyncOperationStatus::Succeeded ? done.SharedResult() : nullptr;
      if (asset) {
        if (successCB) successCB(asset);
      } else if (failCB) {
        failCB();
      }
    });
    return h;
  }
  template <class T>
  void Release(const AsyncOperationHandle<T>& handle) {
    if (handle.IsValid()) engine::assets::Loader::Release(handle);
  }

  // Blocking: the instance is named after the key and gives its reference back when destroyed.
  engine::GameObject* Instantiate(const std::string& prefabName, engine::Transform* parent);
  AsyncOperationHandle<engine::GameObject> InstantiateAsync(const std::string& prefabName, engine::Transform* parent,
                                                            std::function<void(engine::GameObject*)> cb);

 protected:
  std::map<std::string, Handle> _downloadingAssetsKeyDict;
};

}  // namespace Torvel::Addressable
