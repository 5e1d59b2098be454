#pragma once
#include <functional>
#include <utility>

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
