#pragma once
#include <atomic>
#include <mutex>
#include <vector>

#include "core/Resettable.h"
#include "core/TypeName.h"
#include "engine/Application.h"
#include "engine/Component.h"
#include "engine/Debug.h"
#include "engine/GameObject.h"
#include "engine/Scene.h"

namespace Torvel {

// Base of the SDK layer's component managers. Any destruction not asked for through Dispose is
// taken as the app quitting, after which GetInstance makes nothing more.
template <class T>
class Singleton : public engine::MonoBehaviour {
 public:
  Singleton() { ++alive_; }
  Singleton(const Singleton& o) : engine::MonoBehaviour(o), manualDestroy(o.manualDestroy) { ++alive_; }
  ~Singleton() override { --alive_; }

  // Searches the scene while none is stored; never creates. A search that found none is not
  // repeated until an object or component has been added, moved or switched on since, nor made
  // while no T exists at all (a scene being built changes every frame).
  static T* Instance() {
    SingletonState& s = SingletonState_();
    if (!s.instance) {
      if (alive_.load(std::memory_order_relaxed) == 0) return nullptr;
      uint64_t tree = engine::Transform::hierarchyVersion(), parts = engine::GameObject::componentsVersion();
      if (s.missedTree == tree && s.missedParts == parts) return nullptr;
      s.instance = engine::FindObjectOfType<T>();
      s.missedTree = s.instance ? 0 : tree;
      s.missedParts = s.instance ? 0 : parts;
    }
    return s.instance.get();
  }
  static bool Exists() { return Instance() != nullptr; }

  static T* GetInstance() {
    SingletonState& s = SingletonState_();
    if (s.applicationIsQuitting) return nullptr;
    std::lock_guard<std::recursive_mutex> lock(s._lock);
    if (!s.instance) {
      std::vector<T*> all;
      for (engine::Scene* scene : engine::SceneManager::LoadedScenes())
        for (auto& root : scene->roots()) {
          auto found = root->template GetComponentsInChildren<T>(false);
          all.insert(all.end(), found.begin(), found.end());
        }
      if (!all.empty()) s.instance = all.front();
      if (all.size() > 1) {
        engine::Debug::LogError(
            "[Singleton] Something went really wrong - there should never be more than 1 singleton! "
            "Reopening the scene might fix it.");
        return s.instance.get();
      }
      if (!s.instance) {
        auto* go = engine::GameObject::Create("(singleton) " + core::FullTypeName<T>());
        s.instance = go->template AddComponent<T>();
        if (engine::Application::isPlaying()) engine::SceneManager::DontDestroyOnLoad(go);
      }
    }
    return s.instance.get();
  }

  // Derived managers that handle their destruction call this too.
  void OnDestroy() override {
    if (manualDestroy)
      manualDestroy = false;
    else
      SingletonState_().applicationIsQuitting = true;
  }

  virtual void Dispose() {
    manualDestroy = true;
    engine::Object::DestroyImmediate(gameObject());
    SingletonState_().instance.reset();
  }

  static bool applicationIsQuitting() { return SingletonState_().applicationIsQuitting; }

 protected:
  bool manualDestroy = false;

 private:
  // Components of T (or of a class derived from it) in existence, in a scene or not.
  static inline std::atomic<int> alive_{0};

  struct SingletonState {
    engine::Ref<T> instance;
    std::recursive_mutex _lock;
    bool applicationIsQuitting = false;
    bool registered = false;
    uint64_t missedTree = 0, missedParts = 0;  // the scene as it was when a search found none
  };
  static SingletonState& SingletonState_() {
    static SingletonState s;
    core::EnsureReset(&s, s.registered, [] {
      SingletonState_().instance.reset();
      SingletonState_().applicationIsQuitting = false;
      SingletonState_().missedTree = SingletonState_().missedParts = 0;
    });
    return s;
  }
};

// Plain-object base of the SDK layer; only its static fields are used.
template <class T>
class SingletonClass {
 protected:
  static inline T* instance = nullptr;
  static inline std::mutex locker;
};

}  // namespace Torvel
