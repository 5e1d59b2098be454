#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "engine/GameObject.h"
#include "engine/Math.h"

namespace engine {

class Camera;
class Graphic;

struct RaycastResult {
  GameObject* gameObject = nullptr;
  Graphic* graphic = nullptr;
  const Camera* camera = nullptr;
  int32_t sortingOrder = 0;
  int32_t depth = 0;
  Vector2 screenPosition;
  bool isValid() const { return gameObject != nullptr; }
};

class PointerEventData {
 public:
  enum class InputButton : int32_t { Left = 0, Right = 1, Middle = 2 };
  int32_t pointerId = -1;
  Vector2 position;
  Vector2 delta;
  Vector2 pressPosition;
  Vector2 scrollDelta;
  InputButton button = InputButton::Left;
  bool dragging = false;
  bool eligibleForClick = false;
  bool useDragThreshold = true;
  int32_t clickCount = 0;
  float clickTime = 0;
  GameObject* pointerEnter = nullptr;
  GameObject* pointerPress = nullptr;
  GameObject* rawPointerPress = nullptr;
  GameObject* pointerDrag = nullptr;
  RaycastResult pointerCurrentRaycast;
  RaycastResult pointerPressRaycast;
  bool used = false;

  void Use() { used = true; }
  const Camera* pressEventCamera() const { return pointerPressRaycast.camera; }
  const Camera* enterEventCamera() const { return pointerCurrentRaycast.camera; }
  bool IsPointerMoving() const { return delta.sqrMagnitude() > 0; }
};
using BaseEventData = PointerEventData;

// Pointer handler interfaces, implemented by components.
class IEventSystemHandler {
 public:
  virtual ~IEventSystemHandler() = default;
};
class IPointerDownHandler : public virtual IEventSystemHandler {
 public:
  virtual void OnPointerDown(PointerEventData& e) = 0;
};
class IPointerUpHandler : public virtual IEventSystemHandler {
 public:
  virtual void OnPointerUp(PointerEventData& e) = 0;
};
class IPointerClickHandler : public virtual IEventSystemHandler {
 public:
  virtual void OnPointerClick(PointerEventData& e) = 0;
};
class IPointerEnterHandler : public virtual IEventSystemHandler {
 public:
  virtual void OnPointerEnter(PointerEventData& e) = 0;
};
class IPointerExitHandler : public virtual IEventSystemHandler {
 public:
  virtual void OnPointerExit(PointerEventData& e) = 0;
};
class IInitializePotentialDragHandler : public virtual IEventSystemHandler {
 public:
  virtual void OnInitializePotentialDrag(PointerEventData& e) = 0;
};
class IBeginDragHandler : public virtual IEventSystemHandler {
 public:
  virtual void OnBeginDrag(PointerEventData& e) = 0;
};
class IDragHandler : public virtual IEventSystemHandler {
 public:
  virtual void OnDrag(PointerEventData& e) = 0;
};
class IEndDragHandler : public virtual IEventSystemHandler {
 public:
  virtual void OnEndDrag(PointerEventData& e) = 0;
};
class IScrollHandler : public virtual IEventSystemHandler {
 public:
  virtual void OnScroll(PointerEventData& e) = 0;
};

class ISelectHandler : public virtual IEventSystemHandler {
 public:
  virtual void OnSelect(PointerEventData& e) = 0;
};
class IDeselectHandler : public virtual IEventSystemHandler {
 public:
  virtual void OnDeselect(PointerEventData& e) = 0;
};
// Return (or Space) on the selected object.
class ISubmitHandler : public virtual IEventSystemHandler {
 public:
  virtual void OnSubmit(PointerEventData& e) = 0;
};

// Delivers an event to the handlers of an object (enabled behaviours only).
class ExecuteEvents {
 public:
  template <class H>
  static bool Execute(GameObject* go, PointerEventData& e, void (H::*fn)(PointerEventData&)) {
    if (!go) return false;
    bool any = false;
    struct Target {
      H* h = nullptr;
      Component* c = nullptr;
      std::weak_ptr<int> life;
    };
    // The handlers are taken first (one may add or remove components); an object has a few, so
    // they sit on the stack: a drag delivers this every frame.
    constexpr size_t kInline = 8;
    Target inlineHs[kInline];
    std::vector<Target> moreHs;
    size_t n = 0;
    for (auto& c : go->components()) {
      if (c->destroyRequested()) continue;
      auto* h = dynamic_cast<H*>(c.get());
      if (!h) continue;
      if (auto* b = dynamic_cast<Behaviour*>(c.get()); b && !b->isActiveAndEnabled()) continue;
      Target t{h, c.get(), c->lifetime()};
      if (n < kInline)
        inlineHs[n] = std::move(t);
      else
        moreHs.push_back(std::move(t));
      ++n;
    }
    for (size_t i = 0; i < n; ++i) {
      Target& t = i < kInline ? inlineHs[i] : moreHs[i - kInline];
      // An earlier handler may have destroyed or disabled this one, or the whole object.
      if (t.life.expired() || t.c->destroyRequested()) continue;
      if (auto* b = dynamic_cast<Behaviour*>(t.c); b && !b->isActiveAndEnabled()) continue;
      (t.h->*fn)(e);
      any = true;
    }
    return any;
  }
  template <class H>
  static bool CanHandle(GameObject* go) {
    if (!go) return false;
    for (auto& c : go->components()) {
      if (c->destroyRequested() || !dynamic_cast<H*>(c.get())) continue;
      if (auto* b = dynamic_cast<Behaviour*>(c.get()); b && !b->isActiveAndEnabled()) continue;
      return true;
    }
    return false;
  }
  // The first object from `go` up the hierarchy that has an H.
  template <class H>
  static GameObject* GetEventHandler(GameObject* go) {
    for (Transform* t = go ? go->transform() : nullptr; t; t = t->parent())
      if (CanHandle<H>(t->gameObject())) return t->gameObject();
    return nullptr;
  }
  template <class H>
  static GameObject* ExecuteHierarchy(GameObject* go, PointerEventData& e, void (H::*fn)(PointerEventData&)) {
    GameObject* target = GetEventHandler<H>(go);
    if (target) Execute<H>(target, e, fn);
    return target;
  }
};

// Turns the pointer into events for the objects under it, once per frame in the input stage.
class EventSystem {
 public:
  EventSystem();
  ~EventSystem();
  static EventSystem* current();

  int32_t pixelDragThreshold = 10;
  bool sendNavigationEvents = true;
  // False stops all pointer events (the input itself is still sampled).
  bool enabled = true;

  bool IsPointerOverGameObject(int32_t pointerId = -1) const;
  GameObject* currentSelectedGameObject() const { return selected_.get(); }
  void SetSelectedGameObject(GameObject* go);
  void RaycastAll(const PointerEventData& e, std::vector<RaycastResult>& results) const;
  // Topmost hit at a screen point, or an invalid result.
  RaycastResult RaycastAt(Vector2 screenPoint) const;
  const PointerEventData& pointer() const { return pointer_; }
  // Casts of the pointer made by Process: none on a frame where neither the pointer nor anything
  // it could hit changed.
  uint64_t raycasts() const { return raycasts_; }

  // One frame of pointer processing from Input (called by the input stage).
  void Process();

 private:
  void ProcessPress(bool pressed, bool released);
  void ProcessMove();
  void ProcessDrag();
  PointerEventData pointer_;
  Ref<GameObject> selected_;
  Ref<GameObject> press_, rawPress_, drag_, enter_;
  Ref<GameObject> hit_;                               // this frame's raycast object, watched while handlers run
  std::vector<Ref<GameObject>> oldChain_, newChain_;  // ProcessMove's storage
  bool hasPointer_ = false;
  Vector2 lastPos_;
  uint64_t raycasts_ = 0;
  uint64_t castState_ = 0;  // what the last cast read (HitStateWalker's hash)
  uint64_t castStamp_ = 0;  // transform stamps up to this were seen by the last cast
};

}  // namespace engine
