#pragma once
#include <functional>
#include <utility>
#include <vector>

#include "engine/GameObject.h"

// Small helpers shared by the game and the SDK layer.
class MarnetExtenstions {
 public:
  // Calls the callback only when it is set.
  template <class T>
  static void Dispatch(const std::function<void(T)>& callback, T t) {
    if (callback) callback(std::move(t));
  }
  template <class T, class U>
  static void Dispatch(const std::function<void(T, U)>& callback, T t, U u) {
    if (callback) callback(std::move(t), std::move(u));
  }

  // The object's component of type T, added first when it has none; null for a missing or
  // destroyed object.
  template <class T>
  static T* SafeGetComponent(engine::GameObject* go) {
    if (!go || go->destroyRequested()) return nullptr;
    if (auto* c = go->GetComponent<T>()) return c;
    return go->AddComponent<T>();
  }
  template <class T>
  static T* SafeGetComponent(const engine::Ref<engine::GameObject>& go) {
    return SafeGetComponent<T>(go.get());
  }
};

// Engine-object helpers.
class GameObjectExtension {
 public:
  // Components of type T below the object (and on it when includeSelf), depth-first in child order.
  // A component is taken when addCheck accepts it; the walk goes below a child unless continueCheck
  // refuses that child's component (which may be null).
  template <class T>
  static void GetComponentsInChildrenByRecursion(engine::GameObject* go, std::vector<T*>& result, bool includeSelf,
                                                 const std::function<bool(T*)>& addCheck = nullptr,
                                                 const std::function<bool(T*)>& continueCheck = nullptr) {
    if (!go) return;
    if (includeSelf) {
      T* c = go->GetComponent<T>();
      if (c && (!addCheck || addCheck(c))) result.push_back(c);
    }
    for (auto& child : go->transform()->children()) {
      engine::GameObject* g = child.get();
      T* c = g->GetComponent<T>();
      if (c && (!addCheck || addCheck(c))) result.push_back(c);
      if (!continueCheck || continueCheck(c))
        GetComponentsInChildrenByRecursion<T>(g, result, false, addCheck, continueCheck);
    }
  }
};
