#pragma once
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "engine/Component.h"
#include "engine/Object.h"
#include "engine/Transform.h"

namespace engine {

class Scene;

class GameObject : public Object {
 public:
  // A new object at the root of the active scene. `ui` gives it a RectTransform.
  static GameObject* Create(std::string name = "GameObject", bool ui = false);
  // A new object in no scene (templates, prefab roots): its behaviours wake only when it joins one.
  static std::unique_ptr<GameObject> CreateDetached(std::string name = "GameObject", bool ui = false);
  // A new object as the last child of `parent`, live or detached alike.
  static GameObject* CreateChild(Transform* parent, std::string name = "GameObject", bool ui = false);
  // Clones a template with all children and components; the clone is named "<name>(Clone)".
  static GameObject* Instantiate(const GameObject& original, Transform* parent = nullptr,
                                 bool worldPositionStays = false);
  static std::unique_ptr<GameObject> CloneDetached(const GameObject& original);
  // First active object with this name (or "a/b" path from a root) in the loaded scenes.
  static GameObject* Find(const std::string& nameOrPath);
  static std::vector<GameObject*> FindGameObjectsWithTag(const std::string& tag);

  explicit GameObject(std::string name, bool ui = false);
  ~GameObject() override;

  Transform* transform() const { return transform_; }
  RectTransform* rectTransform() const;

  void SetActive(bool value);
  bool activeSelf() const { return activeSelf_; }
  bool activeInHierarchy() const { return activeInHierarchy_; }
  // Part of a loaded scene (as opposed to a template).
  bool isLive() const { return live_; }
  Scene* scene() const;

  const std::string& tag() const { return tag_; }
  void set_tag(std::string t) { tag_ = std::move(t); }
  bool CompareTag(const std::string& t) const { return tag_ == t; }
  int32_t layer() const { return layer_; }
  void set_layer(int32_t l) { layer_ = l; }

  template <class T, class... Args>
  T* AddComponent(Args&&... args);
  template <class T>
  T* GetComponent() const;
  template <class T>
  T* GetComponentInChildren(bool includeInactive = false) const;
  template <class T>
  std::vector<T*> GetComponentsInChildren(bool includeInactive = false) const;
  template <class T>
  T* GetComponentInParent() const;
  template <class T>
  void GetComponents(std::vector<T*>& out) const;

  const std::vector<std::unique_ptr<Component>>& components() const { return components_; }
  // Bumped whenever any object's component list changes (added, removed or replaced).
  static uint64_t componentsVersion();

  // Delivers a named message to this object's behaviours; false when none answered.
  bool SendMessage(const std::string& method, const std::string& arg);

 protected:
  void DestroyNow() override;

 private:
  friend class Component;
  friend class Transform;
  friend class RectTransform;
  friend class SceneManager;
  friend class Scene;
  friend class Runtime;
  Component* AttachComponent(std::unique_ptr<Component> c, Component::Cloner cloner);
  void RemoveComponent(Component* c);
  void UseRectTransform();
  // Recomputes activeInHierarchy and liveness below this object and runs the behaviour hooks.
  void RefreshState();
  void RefreshTree(bool parentActive, bool live);
  void DisableAndDestroyHooks();
  static void CloneChildren(const GameObject& from, GameObject& to);
  static std::unique_ptr<GameObject> CloneOne(const GameObject& original);

  std::vector<std::unique_ptr<Component>> components_;
  Transform* transform_ = nullptr;
  std::string tag_ = "Untagged";
  int32_t layer_ = 0;
  bool activeSelf_ = true;
  bool activeInHierarchy_ = false;
  bool live_ = false;
  Scene* rootScene_ = nullptr;  // set on roots of a scene
};

template <class T, class... Args>
T* GameObject::AddComponent(Args&&... args) {
  static_assert(std::is_base_of_v<Component, T>);
  if constexpr (std::is_same_v<T, RectTransform>) {
    UseRectTransform();
    return rectTransform();
  } else {
    auto c = std::make_unique<T>(std::forward<Args>(args)...);
    Component::Cloner cloner;
    if constexpr (std::is_copy_constructible_v<T>) {
      cloner = [](const Component& src, GameObject& dst) -> Component* {
        return dst.AttachComponent(std::make_unique<T>(static_cast<const T&>(src)), src.cloner_);
      };
    } else if constexpr (std::is_default_constructible_v<T>) {
      // No copy constructor: a fresh one gets the registered fields.
      cloner = [](const Component& src, GameObject& dst) -> Component* {
        auto fresh = std::make_unique<T>();
        if constexpr (std::is_base_of_v<MonoBehaviour, T>) fresh->hooks_ = MonoBehaviour::HooksOf<T>();
        if constexpr (std::is_base_of_v<Behaviour, T>) fresh->set_enabled(static_cast<const T&>(src).enabled());
        if (!Component::cloneFieldsHook || !Component::cloneFieldsHook(src, *fresh))
          Component::ReportLossyClone(src, "has no copy constructor and no registered fields");
        return dst.AttachComponent(std::move(fresh), src.cloner_);
      };
    } else {
      cloner = nullptr;
    }
    if constexpr (std::is_base_of_v<MonoBehaviour, T>) c->hooks_ = MonoBehaviour::HooksOf<T>();
    return static_cast<T*>(AttachComponent(std::move(c), cloner));
  }
}

template <class T>
T* GameObject::GetComponent() const {
  for (auto& c : components_)
    if (auto* t = ComponentAs<T>(c.get()); t && !c->destroyRequested()) return t;
  return nullptr;
}

template <class T>
void GameObject::GetComponents(std::vector<T*>& out) const {
  for (auto& c : components_)
    if (auto* t = ComponentAs<T>(c.get()); t && !c->destroyRequested()) out.push_back(t);
}

template <class T>
T* GameObject::GetComponentInChildren(bool includeInactive) const {
  if (!includeInactive && !activeInHierarchy_ && live_) return nullptr;
  if (!includeInactive && !live_ && !activeSelf_) return nullptr;
  if (auto* t = GetComponent<T>()) return t;
  for (auto& child : transform_->children())
    if (auto* t = child->GetComponentInChildren<T>(includeInactive)) return t;
  return nullptr;
}

template <class T>
std::vector<T*> GameObject::GetComponentsInChildren(bool includeInactive) const {
  std::vector<T*> out;
  struct Walk {
    static void Go(const GameObject& g, bool inc, std::vector<T*>& o) {
      if (!inc && !g.activeSelf()) return;
      g.GetComponents<T>(o);
      for (auto& child : g.transform()->children()) Go(*child, inc, o);
    }
  };
  Walk::Go(*this, includeInactive, out);
  return out;
}

template <class T>
T* GameObject::GetComponentInParent() const {
  for (const Transform* t = transform_; t; t = t->parent())
    if (auto* c = t->gameObject()->GetComponent<T>()) return c;
  return nullptr;
}

template <class T>
T* Component::GetComponent() const {
  return gameObject_->GetComponent<T>();
}
template <class T>
T* Component::GetComponentInChildren(bool inc) const {
  return gameObject_->GetComponentInChildren<T>(inc);
}
template <class T>
std::vector<T*> Component::GetComponentsInChildren(bool inc) const {
  return gameObject_->GetComponentsInChildren<T>(inc);
}
template <class T>
T* Component::GetComponentInParent() const {
  return gameObject_->GetComponentInParent<T>();
}

// Delivers a native-style message to the first active object with that name.
bool SendMessage(const std::string& objectName, const std::string& method, const std::string& text);

template <class T>
T* FindObjectOfType(bool includeInactive = false);

}  // namespace engine

#include "engine/Scene.h"

namespace engine {
template <class T>
T* FindObjectOfType(bool includeInactive) {
  for (Scene* s : SceneManager::LoadedScenes())
    for (auto& root : s->roots())
      if (auto* t = root->GetComponentInChildren<T>(includeInactive)) return t;
  return nullptr;
}
}  // namespace engine
