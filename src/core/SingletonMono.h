#pragma once
#include <mutex>

#include "core/Resettable.h"
#include "core/TypeName.h"
#include "engine/Application.h"
#include "engine/Component.h"
#include "engine/GameObject.h"
#include "engine/Scene.h"

// Base of the game's managers that are engine components: one per type, found in the scene or made
// on first use and kept across scene loads.
template <class T>
class SingletonMono : public engine::MonoBehaviour {
 public:
  // After the quit notice nothing is searched or made; a destroyed instance then reads as null.
  static T* Instance() {
    SingletonState& s = SingletonState_();
    if (s.isApplicateQuit) return s._instance.get();
    if (T* live = s._instance.get()) return live;
    std::lock_guard<std::recursive_mutex> lock(s._lock);
    if (!s._instance) {
      if (T* found = engine::FindObjectOfType<T>()) {
        s._instance = found;
      } else {
        auto* go = engine::GameObject::Create(core::ShortTypeName<T>());
        s._instance = go->template AddComponent<T>();
        if (engine::Application::isPlaying()) engine::SceneManager::DontDestroyOnLoad(go);
      }
    }
    return s._instance.get();
  }
  static bool isApplicateQuit() { return SingletonState_().isApplicateQuit; }

  // Derived managers that handle the quit themselves call this first.
  void OnApplicationQuit() override { SingletonState_().isApplicateQuit = true; }

 private:
  struct SingletonState {
    engine::Ref<T> _instance;
    std::recursive_mutex _lock;
    bool isApplicateQuit = false;
    bool registered = false;
  };
  static SingletonState& SingletonState_() {
    static SingletonState s;
    core::EnsureReset(&s, s.registered, [] {
      SingletonState_()._instance.reset();
      SingletonState_().isApplicateQuit = false;
    });
    return s;
  }
};

// Base of the game's plain managers: made with the default constructor on first use.
template <class T>
class Singleton {
 public:
  static T* Instance() {
    SingletonState& s = SingletonState_();
    if (!s._instance) {
      std::lock_guard<std::recursive_mutex> lock(s.syslock);
      if (!s._instance) s._instance.reset(new T());
    }
    return s._instance.get();
  }

 private:
  struct SingletonState {
    std::unique_ptr<T> _instance;
    std::recursive_mutex syslock;
    bool registered = false;
  };
  static SingletonState& SingletonState_() {
    static SingletonState s;
    core::EnsureReset(&s, s.registered, [] { SingletonState_()._instance.reset(); });
    return s;
  }
};
