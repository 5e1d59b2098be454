/*
 * Creates objects from addressable keys or built-in resources and counts the uses of key-loaded
 * assets. One table maps simple names to full keys, and the other holds a handle and a count per
 * key. Instantiate either copies a loaded template, which adds a use, or asks the loader for an
 * instance that is marked to release itself. Release takes uses away and gives the handle back
 * when none remain.
 */
#include "core/AssetLoaderService.h"

#include "core/Resettable.h"
#include "core/SelfReleaseInstance.h"

namespace Torvel::Addressable {

using engine::GameObject;
using engine::assets::Loader;

namespace {
struct Tables {
  std::map<std::string, std::string> names;
  std::map<std::string, AssetLoaderService::Entry> handles;
  bool registered = false;
};
// All access to the tables goes through here, so the reset hook is in place before either one is
// used.
Tables& T() {
  static Tables t;
  core::EnsureReset(&t, t.registered, [] { AssetLoaderService::ResetTables(); });
  return t;
}
}  // namespace

std::map<std::string, std::string>& AssetLoaderService::addressableSimpleNameCache() {
  return T().names;
}
std::map<std::string, AssetLoaderService::Entry>& AssetLoaderService::addressableHandleCache() {
  return T().handles;
}

void AssetLoaderService::ResetTables() {
  auto& t = T();
  t.names.clear();
  t.handles.clear();
}

GameObject* AssetLoaderService::CopyUnder(const GameObject& tmpl, engine::Transform* parent) {
  return GameObject::Instantiate(tmpl, parent, false);
}

void AssetLoaderService::MarkKey(GameObject* go, const std::string& key) {
  auto* self = go->GetComponent<SelfReleaseInstance>();
  if (!self) self = go->AddComponent<SelfReleaseInstance>();
  self->SetReleaseKey(key);
}

void AssetLoaderService::MarkInstance(GameObject* go) {
  auto* self = go->GetComponent<SelfReleaseInstance>();
  if (!self) self = go->AddComponent<SelfReleaseInstance>();
  self->SetReleaseInstance();
}

GameObject* AssetLoaderService::InstantiatePrefab(const std::string& prefabName, engine::Transform* parent,
                                                  bool isUseKey) {
  auto& names = addressableSimpleNameCache();
  // A known simple name becomes its full key. Other names are loaded from Resources, where
  // isUseKey has no effect and the copy gets no release mark.
  if (auto it = names.find(prefabName); it != names.end()) return Instantiate(it->second, parent, isUseKey);
  auto tmpl = engine::assets::Resources::Load<GameObject>(prefabName);
  if (!tmpl) return nullptr;
  tmpl->set_name(prefabName);
  return CopyUnder(*tmpl, parent);
}

GameObject* AssetLoaderService::Instantiate(const std::string& prefabName, engine::Transform* parent, bool isUseKey) {
  if (prefabName.empty()) return nullptr;
  // With a key, the copy is made from a shared template and tied to the key's entry. Without one,
  // the loader makes the instance and the release mark belongs to that instance alone.
  if (isUseKey) {
    auto tmpl = LoadAssetFromKey<GameObject>(prefabName);
    if (!tmpl) return nullptr;
    GameObject* copy = CopyUnder(*tmpl, parent);
    MarkKey(copy, prefabName);
    auto& table = addressableHandleCache();
    // Every copy adds a use, so the shared template's handle isn't given back while other uses
    // remain.
    if (auto it = table.find(prefabName); it != table.end()) it->second.count++;
    return copy;
  }
  auto h = Loader::InstantiateAsync(prefabName, parent, false);
  GameObject* go = h.WaitForCompletion();
  if (!go) return nullptr;
  go->set_name(prefabName);
  MarkInstance(go);
  return go;
}

bool AssetLoaderService::Release(const std::string& key) {
  if (key.empty()) return false;
  auto& table = addressableHandleCache();
  auto it = table.find(key);
  // The key may also be a simple name, which is then turned into its full key for a second lookup.
  if (it == table.end()) {
    auto& names = addressableSimpleNameCache();
    auto n = names.find(key);
    if (n == names.end()) return false;
    it = table.find(n->second);
    if (it == table.end()) return false;
  }
  // With a count of 2, the first call leaves 1 and returns false; the second reaches 0, releases
  // the handle, erases the entry and returns true. False therefore also means "still in use", not
  // just "unknown key".
  if (--it->second.count > 0) return false;
  Loader::Release(it->second.handle);
  table.erase(it);
  return true;
}

void AssetLoaderService::ReleaseAsset(const void* obj) {
  if (!obj) return;
  for (auto& [key, e] : addressableHandleCache())
    if (e.handle.state() && e.handle.state()->result.get() == obj) {
      // The key is copied because Release may erase the entry that owns it. Returning at once
      // matters too, since the loop can't continue from an erased entry.
      Release(std::string(key));
      return;
    }
}

}  // namespace Torvel::Addressable
