#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <type_traits>
#include <typeinfo>
#include <unordered_map>
#include <vector>

#include "engine/Object.h"

namespace engine {

class GameObject;
class Transform;
class RectTransform;
class Routine;
class Coroutine;

// Maps the objects of a cloned tree to their copies, so references inside a clone point into it.
class ObjectRemap {
 public:
  void Add(const Object* from, Object* to) { map_[from] = to; }
  template <class T>
  T* operator()(T* p) const {
    if (!p) return p;
    auto it = map_.find(static_cast<const Object*>(p));
    return it == map_.end() ? p : dynamic_cast<T*>(it->second);
  }
  template <class T>
  Ref<T> operator()(const Ref<T>& r) const {
    return r ? Ref<T>((*this)(r.get())) : r;
  }

 private:
  std::unordered_map<const Object*, Object*> map_;
};

class Component : public Object {
 public:
  // After Instantiate copied a tree: re-point references to objects of the original tree.
  virtual void RemapReferences(const ObjectRemap&) {}
  // Extra remapping for components the engine does not know (registered script fields).
  static inline void (*cloneRemapHook)(Component& clone, const ObjectRemap& remap) = nullptr;
  // Fills a default-constructed clone of a class without a copy constructor from its registered
  // fields; false when the class has no field table (the clone would silently start from defaults).
  static inline bool (*cloneFieldsHook)(const Component& from, Component& to) = nullptr;
  // Reported when a component is cloned without all of its data.
  static void ReportLossyClone(const Component& from, const char* why);

  Component() = default;
  Component(const Component& o);
  ~Component() override;

  GameObject* gameObject() const { return gameObject_; }
  Transform* transform() const;
  RectTransform* rectTransform() const;
  const std::string& name() const;
  void set_name(std::string n) override;
  const std::string& tag() const;
  bool CompareTag(const std::string& t) const;

  template <class T>
  T* GetComponent() const;
  template <class T>
  T* GetComponentInChildren(bool includeInactive = false) const;
  template <class T>
  std::vector<T*> GetComponentsInChildren(bool includeInactive = false) const;
  template <class T>
  T* GetComponentInParent() const;

 protected:
  void DestroyNow() override;
  // Called when the component joins a live object, before any behaviour hook.
  virtual void OnAttached() {}

 private:
  friend class GameObject;
  using Cloner = Component* (*)(const Component&, GameObject&);
  GameObject* gameObject_ = nullptr;
  Cloner cloner_ = nullptr;
};

class Behaviour : public Component {
 public:
  Behaviour() = default;
  Behaviour(const Behaviour& o) : Component(o), enabled_(o.enabled_) {}
  bool enabled() const { return enabled_; }
  void set_enabled(bool e);
  bool isActiveAndEnabled() const;

 protected:
  virtual void OnEnabledChanged() {}
  bool enabled_ = true;
};

// Script component with the engine's lifecycle hooks.
class MonoBehaviour : public Behaviour {
 public:
  MonoBehaviour() = default;
  MonoBehaviour(const MonoBehaviour& o) : Behaviour(o), hooks_(o.hooks_) {}
  ~MonoBehaviour() override;

  virtual void Awake() {}
  virtual void OnEnable() {}
  virtual void Start() {}
  virtual void Update() {}
  virtual void LateUpdate() {}
  virtual void FixedUpdate() {}
  virtual void OnDisable() {}
  virtual void OnDestroy() {}
  virtual void OnApplicationPause(bool) {}
  virtual void OnApplicationFocus(bool) {}
  virtual void OnApplicationQuit() {}

  // Runs the routine's first step now; the rest follows over frames while this behaviour lives
  // and its object stays active. Returns an empty handle when the object is inactive.
  Coroutine StartCoroutine(Routine routine);
  void StopCoroutine(const Coroutine& handle);
  void StopAllCoroutines();

  // Delayed calls by method, as the engine's by-name invoke: the function runs after `seconds`.
  void Invoke(std::function<void()> fn, float seconds);
  void InvokeRepeating(std::function<void()> fn, float seconds, float repeatRate);
  void CancelInvoke();

  // Named messages delivered by SendMessage; a behaviour registers the methods it answers.
  void RegisterMessage(std::string method, std::function<void(const std::string&)> handler);
  virtual bool ReceiveMessage(const std::string& method, const std::string& arg);

  // Which per-frame hooks this class overrides; the runtime calls only those.
  enum HookBits : uint8_t { kUpdate = 1, kLateUpdate = 2, kFixedUpdate = 4, kAllHooks = 7 };
  template <class T>
  static constexpr uint8_t HooksOf() {
    uint8_t h = 0;
    // A hook the class hides from us counts as overridden.
    if constexpr (requires { &T::Update; }) {
      if (!std::is_same_v<decltype(&T::Update), void (MonoBehaviour::*)()>) h |= kUpdate;
    } else {
      h |= kUpdate;
    }
    if constexpr (requires { &T::LateUpdate; }) {
      if (!std::is_same_v<decltype(&T::LateUpdate), void (MonoBehaviour::*)()>) h |= kLateUpdate;
    } else {
      h |= kLateUpdate;
    }
    if constexpr (requires { &T::FixedUpdate; }) {
      if (!std::is_same_v<decltype(&T::FixedUpdate), void (MonoBehaviour::*)()>) h |= kFixedUpdate;
    } else {
      h |= kFixedUpdate;
    }
    return h;
  }
  uint8_t hooks() const { return hooks_; }

  bool awoken() const { return awoken_; }
  bool started() const { return started_; }

 private:
  friend class GameObject;
  friend class Runtime;
  friend class Component;
  friend class Behaviour;
  void Refresh(bool shouldRun);
  // OnDisable when running, stop routines and invokes, then OnDestroy once if it woke.
  void RunDestroyHooks();
  bool awoken_ = false;
  bool started_ = false;
  bool running_ = false;  // OnEnable delivered and not yet disabled
  bool destroyedHook_ = false;
  int32_t updateIndexAll_ = -1;
  int32_t updateIndex_ = -1;
  int32_t lateIndex_ = -1;
  int32_t fixedIndex_ = -1;
  uint8_t hooks_ = kAllHooks;
  std::vector<std::pair<std::string, std::function<void(const std::string&)>>> messages_;
};

// dynamic_cast<T*> of a component, remembered per class of component: the answer (null, or where
// the T part sits in the object) is the same for every object of one class, so each class is asked
// once a thread. GetComponent walks ask this thousands of times a frame.
template <class T>
T* ComponentAs(Component* c) {
  if (!c) return nullptr;
  struct Slot {
    const std::type_info* type;
    std::ptrdiff_t offset;  // PTRDIFF_MIN: not a T
  };
  constexpr size_t kSlots = 64;
  static thread_local Slot slots[kSlots] = {};
  const std::type_info* type = &typeid(*c);
  size_t at = static_cast<size_t>((reinterpret_cast<std::uintptr_t>(type) >> 3) * 0x9E3779B97F4A7C15ull >> 58);
  for (size_t probe = 0; probe < kSlots; ++probe, at = (at + 1) & (kSlots - 1)) {
    Slot& s = slots[at];
    if (s.type == type) {
      if (s.offset == PTRDIFF_MIN) return nullptr;
      return static_cast<T*>(static_cast<void*>(reinterpret_cast<char*>(c) + s.offset));
    }
    if (!s.type) {
      T* t = dynamic_cast<T*>(c);
      s.type = type;
      s.offset = t ? static_cast<char*>(static_cast<void*>(const_cast<std::remove_const_t<T>*>(t))) -
                         reinterpret_cast<char*>(c)
                   : PTRDIFF_MIN;
      return t;
    }
  }
  return dynamic_cast<T*>(c);
}
template <class T>
const T* ComponentAs(const Component* c) {
  return ComponentAs<const T>(const_cast<Component*>(c));
}

}  // namespace engine
