/*
 * Builds, copies, activates, searches and destroys trees of game objects, where an object owns its
 * components and its transform owns the child objects. Roots are handed to the scene manager, so
 * an object is freed through whoever holds its unique pointer: a parent, a scene or the caller.
 * Activity flows downwards: RefreshState reads the parent's state, and RefreshTree recomputes the
 * subtree and tells the behaviours. Destruction runs hooks over the subtree before unlinking and
 * freeing it. Cloning copies a whole tree first and redirects references between its members
 * afterwards.
 */
#include "engine/GameObject.h"

#include <algorithm>

#include "engine/Debug.h"
#include "engine/Runtime.h"
#include "engine/Scene.h"

namespace engine {
namespace {
// One counter for all objects, raised when an object is constructed and when a component is
// attached, swapped or removed.
uint64_t gComponents = 1;
}  // namespace

uint64_t GameObject::componentsVersion() {
  return gComponents;
}

GameObject::GameObject(std::string name, bool ui) : Object(std::move(name)) {
  std::unique_ptr<Transform> t = ui ? std::make_unique<RectTransform>() : std::make_unique<Transform>();
  t->gameObject_ = this;
  transform_ = t.get();
  // Room for the transform and the few components most objects carry, in one allocation.
  components_.reserve(4);
  // The transform must stay at index 0: UseRectTransform replaces that slot and CloneOne starts
  // copying at 1.
  components_.push_back(std::move(t));
  ++gComponents;
}

GameObject::~GameObject() {
  // Children first, then components newest first, so nothing outlives what it sits on.
  if (transform_) {
    // Moved to a local first, so code run by a child's destructor finds an empty child list rather
    // than one being torn down.
    auto kids = std::move(transform_->children_);
    kids.clear();
  }
  while (!components_.empty()) components_.pop_back();
}

GameObject* GameObject::Create(std::string name, bool ui) {
  auto obj = std::make_unique<GameObject>(std::move(name), ui);
  GameObject* raw = obj.get();
  SceneManager::AddRoot(std::move(obj));
  return raw;
}

std::unique_ptr<GameObject> GameObject::CreateDetached(std::string name, bool ui) {
  return std::make_unique<GameObject>(std::move(name), ui);
}

GameObject* GameObject::CreateChild(Transform* parent, std::string name, bool ui) {
  if (!parent) return Create(std::move(name), ui);
  return parent->Adopt(std::make_unique<GameObject>(std::move(name), ui));
}

RectTransform* GameObject::rectTransform() const {
  return transform_ && transform_->isRect() ? static_cast<RectTransform*>(transform_) : nullptr;
}

// Climbs to the topmost object, because the scene is read from the root; a tree outside any scene
// gives null.
Scene* GameObject::scene() const {
  const GameObject* g = this;
  while (g->transform_->parent()) g = g->transform_->parent()->gameObject();
  return g->rootScene_;
}

void GameObject::UseRectTransform() {
  if (rectTransform()) return;
  auto rt = std::make_unique<RectTransform>();
  Transform* old = transform_;
  rt->gameObject_ = this;
  rt->localPosition_ = old->localPosition_;
  rt->eulerZ_ = old->eulerZ_;
  rt->localScale_ = old->localScale_;
  rt->parent_ = old->parent_;
  rt->children_ = std::move(old->children_);
  // Children point back at the parent transform with a raw pointer, so they must be redirected
  // before the old one is freed.
  for (auto& c : rt->children_) c->transform_->parent_ = rt.get();
  transform_ = rt.get();
  // This frees the old transform, which is why its data was taken over and transform_ switched
  // beforehand. Transform pointers kept elsewhere are invalid from here on.
  components_[0] = std::move(rt);
  ++gComponents;
}

Component* GameObject::AttachComponent(std::unique_ptr<Component> c, Component::Cloner cloner) {
  Component* raw = c.get();
  // The owner is set before OnAttached runs, so that hook can already reach its object.
  raw->gameObject_ = this;
  raw->cloner_ = cloner;
  components_.push_back(std::move(c));
  ++gComponents;
  raw->OnAttached();
  // On an object that is not live this waits: RefreshTree refreshes the behaviours once the object
  // enters a scene.
  if (live_) {
    if (auto* mb = ComponentAs<MonoBehaviour>(raw)) mb->Refresh(activeInHierarchy_);
  }
  return raw;
}

void GameObject::RemoveComponent(Component* c) {
  for (size_t i = 0; i < components_.size(); ++i) {
    if (components_[i].get() == c) {
      // Keeps the component alive until the return, so its destructor runs when the list is
      // already whole again. A pointer that is not in the list changes nothing.
      auto keep = std::move(components_[i]);
      components_.erase(components_.begin() + static_cast<std::ptrdiff_t>(i));
      ++gComponents;
      return;
    }
  }
}

void GameObject::SetActive(bool value) {
  if (activeSelf_ == value) return;
  activeSelf_ = value;
  RefreshState();
}

// Must run after the object has been linked to its parent or scene, since both inputs are read
// from there. A root counts as having an active parent and is live if it has a scene.
void GameObject::RefreshState() {
  Transform::TouchHierarchy();
  Transform* p = transform_->parent();
  bool parentActive = p ? p->gameObject()->activeInHierarchy_ : true;
  bool live = p ? p->gameObject()->live_ : rootScene_ != nullptr;
  RefreshTree(parentActive, live);
}

void GameObject::RefreshTree(bool parentActive, bool live) {
  // Behaviours and children called below may free this object, so self is tested before members
  // are used again. The loops go by index and reread the size because the lists may change under
  // them.
  Ref<GameObject> self(this);
  live_ = live;
  bool act = live && parentActive && activeSelf_;
  // True just on the step from active to inactive. If the parent goes inactive, act is true &&
  // false && true = false: the children are refreshed first, then this object's behaviours, and
  // the early return below keeps the children from being visited twice.
  bool deactivating = activeInHierarchy_ && !act;
  activeInHierarchy_ = act;
  // Outside a scene only the flags are updated, here and in the children; no behaviour is
  // refreshed.
  if (live) {
    // Children are disabled before their parent's behaviours, enabled after them.
    if (deactivating) {
      for (size_t i = 0; i < transform_->children_.size(); ++i) transform_->children_[i]->RefreshTree(act, live);
      if (!self) return;
    }
    for (size_t i = 0; i < components_.size(); ++i) {
      if (auto* mb = ComponentAs<MonoBehaviour>(components_[i].get())) {
        mb->Refresh(act);
        if (!self) return;
      }
    }
    if (deactivating) return;
  }
  for (size_t i = 0; i < transform_->children_.size(); ++i) {
    transform_->children_[i]->RefreshTree(act, live);
    if (!self) return;
  }
}

// Marks and notifies the subtree, children before parents, before DestroyNow unlinks anything, so
// hooks run with the hierarchy still linked.
void GameObject::DisableAndDestroyHooks() {
  Transform::TouchHierarchy();
  destroyRequested_ = true;
  for (size_t i = 0; i < transform_->children_.size(); ++i) transform_->children_[i]->DisableAndDestroyHooks();
  for (size_t i = 0; i < components_.size(); ++i) {
    components_[i]->destroyRequested_ = true;
    if (auto* mb = ComponentAs<MonoBehaviour>(components_[i].get())) mb->RunDestroyHooks();
  }
  // Cleared after the hooks, so until then this object's own flag still tells whether it was
  // active.
  activeInHierarchy_ = false;
}

void GameObject::DestroyNow() {
  DisableAndDestroyHooks();
  Transform* p = transform_->parent();
  if (p) {
    auto& kids = p->children_;
    for (size_t i = 0; i < kids.size(); ++i) {
      if (kids[i].get() == this) {
        // Ownership moves to a local before the erase, so the object is not freed while the
        // parent's list is shifting. Nothing may use its members after the return.
        std::unique_ptr<GameObject> self = std::move(kids[i]);
        kids.erase(kids.begin() + static_cast<std::ptrdiff_t>(i));
        transform_->parent_ = nullptr;
        return;  // `self` frees this object here
      }
    }
  } else if (rootScene_) {
    std::unique_ptr<GameObject> self = SceneManager::TakeRoot(this);
    return;
  }
  // A detached root belongs to whoever holds it; it is only marked.
}

GameObject* GameObject::Instantiate(const GameObject& original, Transform* parent, bool worldPositionStays) {
  std::unique_ptr<GameObject> clone = CloneDetached(original);
  clone->set_name(original.name() + "(Clone)");
  GameObject* raw = clone.get();
  if (parent) {
    Vector3 world = original.transform_->position();
    raw->transform_->parent_ = parent;
    parent->children_.push_back(std::move(clone));
    // Without this the clone keeps the copied local position. For a plain root at x 1 and an
    // unrotated, unscaled parent at x 10, the clone lands at world x 11; with worldPositionStays
    // it is put back at 1.
    if (worldPositionStays) raw->transform_->set_position(world);
  } else {
    SceneManager::AddRoot(std::move(clone));
    return raw;
  }
  // Comes after linking, as the clone's active and live state depend on the new parent.
  raw->RefreshState();
  return raw;
}

namespace {
// Set while one top-level clone runs; nested calls add their pairs to it.
struct CloneRun {
  ObjectRemap remap;
  std::vector<Component*> made;
};
CloneRun* gCloneRun = nullptr;
}  // namespace

std::unique_ptr<GameObject> GameObject::CloneDetached(const GameObject& original) {
  // CloneChildren returns here for each child; inside a run it just copies, so the pairs of the
  // whole tree gather in one map.
  if (gCloneRun) return CloneOne(original);
  CloneRun run;
  gCloneRun = &run;
  std::unique_ptr<GameObject> clone = CloneOne(original);
  // Cleared before remapping, so a hook that clones something starts a run of its own instead of
  // adding to the list being walked.
  gCloneRun = nullptr;
  // Waits until the whole tree is copied, since a component may refer to an object that is copied
  // after it.
  for (Component* c : run.made) {
    c->RemapReferences(run.remap);
    if (Component::cloneRemapHook) Component::cloneRemapHook(*c, run.remap);
  }
  return clone;
}

std::unique_ptr<GameObject> GameObject::CloneOne(const GameObject& original) {
  auto clone = std::make_unique<GameObject>(original.name(), original.rectTransform() != nullptr);
  clone->activeSelf_ = original.activeSelf_;
  clone->tag_ = original.tag_;
  clone->layer_ = original.layer_;
  Transform* src = original.transform_;
  Transform* dst = clone->transform_;
  dst->localPosition_ = src->localPosition_;
  dst->eulerZ_ = src->eulerZ_;
  dst->localScale_ = src->localScale_;
  if (auto* srt = original.rectTransform()) {
    auto* drt = clone->rectTransform();
    drt->anchorMin = srt->anchorMin;
    drt->anchorMax = srt->anchorMax;
    drt->pivot = srt->pivot;
    drt->anchoredPosition = srt->anchoredPosition;
    drt->sizeDelta = srt->sizeDelta;
  }
  // Index 0 is the transform, which the constructor has already made and the lines above have
  // filled in.
  for (size_t i = 1; i < original.components_.size(); ++i) {
    const Component& c = *original.components_[i];
    if (c.destroyRequested()) continue;
    if (c.cloner_) {
      Component* made = c.cloner_(c, *clone);
      if (gCloneRun && made) {
        gCloneRun->remap.Add(&c, made);
        gCloneRun->made.push_back(made);
      }
    } else
      Component::ReportLossyClone(c, "can't be copied or default-constructed, so it was left out");
  }
  if (gCloneRun) {
    // Objects and transforms go into the map beside components, so references to them within the
    // tree can also be redirected to the copies.
    gCloneRun->remap.Add(&original, clone.get());
    gCloneRun->remap.Add(original.transform_, clone->transform_);
  }
  CloneChildren(original, *clone);
  return clone;
}

void GameObject::CloneChildren(const GameObject& from, GameObject& to) {
  for (auto& child : from.transform_->children_) {
    if (child->destroyRequested()) continue;
    auto c = CloneDetached(*child);
    // Linked directly, without RefreshState: the copy is not live yet, and Instantiate refreshes
    // the finished tree when it gives it a parent.
    c->transform_->parent_ = to.transform_;
    to.transform_->children_.push_back(std::move(c));
  }
}

namespace {
GameObject* FindIn(GameObject* g, const std::string& name) {
  // An inactive object hides its whole subtree. The search is depth first, with a parent tested
  // before its children.
  if (!g->activeInHierarchy()) return nullptr;
  if (g->name() == name) return g;
  for (auto& c : g->transform()->children())
    if (GameObject* r = FindIn(c.get(), name)) return r;
  return nullptr;
}
}  // namespace

GameObject* GameObject::Find(const std::string& nameOrPath) {
  std::string path = nameOrPath;
  bool absolute = !path.empty() && path[0] == '/';
  if (absolute) path = path.substr(1);
  // "Door" searches whole trees, "/Door" matches roots alone, and "Room/Door" means the same as
  // "/Room/Door". For the last, path becomes "Room/Door" and slash is 4, so the root must be named
  // "Room" and the transform looks up "Door".
  size_t slash = path.find('/');
  for (Scene* s : SceneManager::LoadedScenes()) {
    for (size_t i = 0; i < s->roots().size(); ++i) {
      GameObject* root = s->roots()[i].get();
      if (slash == std::string::npos && !absolute) {
        if (GameObject* r = FindIn(root, path)) return r;
      } else if (root->name() == path.substr(0, slash) && root->activeInHierarchy()) {
        if (slash == std::string::npos) return root;
        Transform* t = root->transform()->Find(path.substr(slash + 1));
        if (t && t->gameObject()->activeInHierarchy()) return t->gameObject();
      }
    }
  }
  return nullptr;
}

std::vector<GameObject*> GameObject::FindGameObjectsWithTag(const std::string& tag) {
  std::vector<GameObject*> out;
  struct Walk {
    static void Go(GameObject* g, const std::string& t, std::vector<GameObject*>& o) {
      // Stops at inactive objects, so tagged objects below them are not listed either.
      if (!g->activeInHierarchy()) return;
      if (g->tag() == t) o.push_back(g);
      for (auto& c : g->transform()->children()) Go(c.get(), t, o);
    }
  };
  for (Scene* s : SceneManager::LoadedScenes())
    for (auto& r : s->roots()) Walk::Go(r.get(), tag, out);
  return out;
}

bool GameObject::SendMessage(const std::string& method, const std::string& arg) {
  bool handled = false;
  Ref<GameObject> self(this);
  // The message goes to all behaviours, not just the first that handles it. A receiver may destroy
  // this object, so self is tested before each step.
  for (size_t i = 0; i < components_.size() && self; ++i)
    if (auto* mb = ComponentAs<MonoBehaviour>(components_[i].get()))
      if (mb->ReceiveMessage(method, arg)) handled = true;
  return handled;
}

bool SendMessage(const std::string& objectName, const std::string& method, const std::string& text) {
  GameObject* g = GameObject::Find(objectName);
  if (!g) {
    Debug::LogWarning("SendMessage: no active object named '" + objectName + "' for " + method);
    return false;
  }
  if (!g->SendMessage(method, text)) {
    Debug::LogWarning("SendMessage " + method + " has no receiver on '" + objectName + "'!");
    return false;
  }
  return true;
}

}  // namespace engine
