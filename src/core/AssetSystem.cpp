/*
 * Creates, places and destroys game objects on top of AddressableSystem. SpawnUI takes an idle
 * object from the key's stack in gameObjectPoolDict when there is one and instantiates otherwise.
 * The single service object is dropped through the reset registry and made again by the next
 * Instance call.
 */
#include "core/AssetSystem.h"

#include <algorithm>

#include "core/GameLog.h"
#include "core/PlatformHooks.h"
#include "core/Resettable.h"
#include "engine/Scene.h"

using engine::GameObject;
using engine::Ref;
using engine::Transform;
using engine::Vector3;

AssetSystem* AssetSystem::Instance() {
  static std::unique_ptr<AssetSystem> instance;
  static bool registered = false;
  core::EnsureReset(&instance, registered, [] { instance.reset(); });
  if (!instance) instance = std::make_unique<AssetSystem>();
  return instance.get();
}

Transform* AssetSystem::poolRoot() {
  // Unset before the panel system starts (and in tests without it): the own root serves.
  if (auto& provided = core::PlatformHooks::Get().poolRoot)
    if (Transform* t = provided()) return t;
  // Tested on every call that gets this far, so an own root that has been destroyed is replaced by
  // a new one.
  if (!ownPoolRoot_) {
    GameObject* go = GameObject::Create("AssetPoolRoot", true);
    engine::SceneManager::DontDestroyOnLoad(go);
    ownPoolRoot_ = go;
  }
  return ownPoolRoot_->transform();
}

GameObject* AssetSystem::Instantiate(const std::string& prefabName, Transform* parent, Vector3 pos, Vector3 eular,
                                     Vector3 scale) {
  GameObject* go = AddressableSystem::Instantiate(prefabName, parent);
  if (!go) return nullptr;
  // The three values are local to the parent, which was already given to Instantiate.
  go->transform()->set_localPosition(pos);
  go->transform()->set_localEulerAngles(eular);
  go->transform()->set_localScale(scale);
  return go;
}

void AssetSystem::DestoryGameObject(const std::string&, GameObject* gO) {
  if (gO) engine::Object::Destroy(gO);
}

GameObject* AssetSystem::SpawnUI(const std::string& key, Transform* parent) {
  GameObject* go = nullptr;
  auto it = gameObjectPoolDict.find(key);
  if (it != gameObjectPoolDict.end() && !it->second.empty()) {
    // The reference leaves the stack even if its object was destroyed while idle; go is then null
    // and a fresh instance is made below.
    Ref<GameObject> top = it->second.back();
    it->second.pop_back();
    go = top.get();
    if (go) go->transform()->SetParent(parent, false);
  }
  if (!go) go = AddressableSystem::Instantiate(key, parent);
  if (!go) return nullptr;
  if (!go->activeSelf()) go->SetActive(true);
  return go;
}

void AssetSystem::UnspawnUI(const std::string&, GameObject* gO, int32_t) {
  if (!gO) return;
  gO->SetActive(false);
  engine::Object::Destroy(gO);
}

void AssetSystem::PrewarmUI(const std::string& key, int32_t prewarmCount) {
  auto it = gameObjectPoolDict.find(key);
  int32_t have = it == gameObjectPoolDict.end() ? 0 : static_cast<int32_t>(it->second.size());
  // The shortfall against the idle stack: asking for 5 with 2 idle gives 3 rounds, while 5 or more
  // idle gives zero or less and the loop doesn't run.
  int32_t need = prewarmCount - have;
  for (int32_t i = 0; i < need; ++i)
    if (GameObject* go = AddressableSystem::Instantiate(key, poolRoot())) UnspawnUI(key, go);
}
