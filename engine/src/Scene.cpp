/*
 * Owns the scenes and, through them, the root objects, and moves roots between owners. One active
 * scene is replaced on each load, while a persistent scene, created when first needed, survives
 * loads. An object's rootScene_ must match the list that holds it, so roots are moved with
 * TakeRoot followed by AddRoot.
 */
#include "engine/Scene.h"

#include <map>

#include "engine/Debug.h"
#include "engine/GameObject.h"

namespace engine {
namespace {

struct SceneState {
  std::vector<std::unique_ptr<Scene>> scenes;  // [0] is the active scene when present
  std::unique_ptr<Scene> persistent;
  std::map<std::string, std::function<void()>> builders;
  Event<Scene*> loaded;
};

SceneState& S() {
  static SceneState s;
  return s;
}

void TearDown(std::unique_ptr<Scene>& scene) {
  scene.reset();
}

}  // namespace

Scene::~Scene() {
  // Every root gets its disable and destroy hooks before the first one is freed, so a hook can
  // still reach objects under the other roots.
  for (size_t i = 0; i < roots_.size(); ++i) {
    if (roots_[i]) {
      roots_[i]->DisableAndDestroyHooks();
    }
  }
  while (!roots_.empty()) {
    // Taken out of the list first, so code run by the destructor doesn't find a half-destroyed
    // root there.
    auto r = std::move(roots_.back());
    roots_.pop_back();
    r.reset();
  }
}

Scene* SceneManager::GetActiveScene() {
  auto& s = S();
  if (s.scenes.empty()) s.scenes.push_back(std::make_unique<Scene>("Main"));
  return s.scenes.front().get();
}

Scene* SceneManager::persistentScene() {
  auto& s = S();
  if (!s.persistent) s.persistent = std::make_unique<Scene>("DontDestroyOnLoad");
  return s.persistent.get();
}

SceneList SceneManager::LoadedScenes() {
  SceneList out;
  auto& s = S();
  // Loading replaces the active scene, so there is one besides the persistent one.
  for (auto& sc : s.scenes)
    if (out.size_ < SceneList::kMax - 1) out.items_[out.size_++] = sc.get();
  if (s.persistent) out.items_[out.size_++] = s.persistent.get();
  return out;
}

void SceneManager::RegisterScene(const std::string& name, std::function<void()> builder) {
  S().builders[name] = std::move(builder);
}

void SceneManager::LoadScene(const std::string& name) {
  auto& s = S();
  std::unique_ptr<Scene> old;
  if (!s.scenes.empty()) {
    old = std::move(s.scenes.front());
    s.scenes.erase(s.scenes.begin());
  }
  // The new scene is in place before the old one is torn down, so teardown code asking for the
  // active scene gets this one. The builder runs after the teardown.
  s.scenes.insert(s.scenes.begin(), std::make_unique<Scene>(name));
  TearDown(old);
  auto it = s.builders.find(name);
  if (it != s.builders.end())
    it->second();
  else
    Debug::LogWarning("LoadScene: no scene named '" + name + "' is registered; it starts empty.");
  s.loaded.Invoke(GetActiveScene());
}

// Moves the whole tree that obj belongs to, not just obj, since scenes own only roots.
void SceneManager::DontDestroyOnLoad(GameObject* obj) {
  if (!obj) return;
  Transform* root = obj->transform()->root();
  GameObject* r = root->gameObject();
  if (r->rootScene_ == persistentScene()) return;
  if (!r->rootScene_) {
    Debug::LogWarning("DontDestroyOnLoad only works for objects in a scene.");
    return;
  }
  auto owned = TakeRoot(r);
  AddRoot(std::move(owned), persistentScene());
}

Event<Scene*>& SceneManager::sceneLoaded() {
  return S().loaded;
}

void SceneManager::Reset() {
  auto& s = S();
  while (!s.scenes.empty()) {
    auto sc = std::move(s.scenes.back());
    s.scenes.pop_back();
    sc.reset();
  }
  s.persistent.reset();
  s.builders.clear();
  s.loaded.Clear();
}

void SceneManager::AddRoot(std::unique_ptr<GameObject> obj, Scene* scene) {
  if (!obj) return;
  if (!scene) scene = GetActiveScene();
  GameObject* raw = obj.get();
  raw->rootScene_ = scene;
  raw->transform_->parent_ = nullptr;
  scene->roots_.push_back(std::move(obj));
  // Comes last, when owner, scene and parent are already set.
  raw->RefreshState();
}

// Hands ownership to the caller and keeps the order of the remaining roots. The result is null if
// no scene holds obj as a root.
std::unique_ptr<GameObject> SceneManager::TakeRoot(GameObject* obj) {
  Transform::TouchHierarchy();
  Scene* sc = obj->rootScene_;
  if (!sc) return nullptr;
  for (size_t i = 0; i < sc->roots_.size(); ++i) {
    if (sc->roots_[i].get() == obj) {
      auto owned = std::move(sc->roots_[i]);
      sc->roots_.erase(sc->roots_.begin() + static_cast<std::ptrdiff_t>(i));
      obj->rootScene_ = nullptr;
      return owned;
    }
  }
  return nullptr;
}

}  // namespace engine
