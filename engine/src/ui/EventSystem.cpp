#include "engine/ui/EventSystem.h"

#include <algorithm>
#include <cstring>

#include "engine/Application.h"
#include "engine/Time.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Input.h"
#include "engine/ui/RectTransformUtility.h"

namespace engine {
namespace {

EventSystem* gCurrent = nullptr;

struct HitWalker {
  Vector2 point;
  const Camera* cam;
  int32_t depth = 0;
  RaycastResult best;

  template <class T>
  static T* Live(T* c) {
    return c && !c->destroyRequested() ? c : nullptr;
  }

  void Node(GameObject& go, bool isRoot) {
    if (!go.activeSelf()) return;
    const UiComponents& ui = go.transform()->uiComponents();
    if (!isRoot)
      if (auto* c = Live(ui.canvas); c && c->enabled() && c->overrideSorting) return;
    if (auto* g = Live(ui.group); g && g->enabled() && !g->blocksRaycasts) return;
    auto* rt = go.rectTransform();
    // Masks also limit what can be hit below them.
    if (rt) {
      bool masked = false;
      if (auto* m = Live(ui.mask); m && m->enabled()) masked = true;
      if (auto* m = Live(ui.rectMask); m && m->enabled()) masked = true;
      if (masked && !RectTransformUtility::RectangleContainsScreenPoint(rt, point, cam)) {
        // the mask's own graphic can't be hit either
        return;
      }
      if (ui.moreGraphics) {
        for (auto& comp : go.components())
          if (auto* gr = dynamic_cast<Graphic*>(comp.get())) Hit(go, gr);
      } else {
        for (int32_t i = 0; i < ui.graphicCount; ++i) Hit(go, ui.graphics[i]);
      }
    }
    for (auto& child : go.transform()->children()) Node(*child, false);
  }

  // The filters of the object and of its ancestors all let the point hit.
  bool FiltersAccept(GameObject& go) const {
    for (Transform* t = go.transform(); t; t = t->parent()) {
      for (auto& comp : t->gameObject()->components()) {
        auto* f = dynamic_cast<ICanvasRaycastFilter*>(comp.get());
        if (!f || comp->destroyRequested()) continue;
        if (auto* b = dynamic_cast<Behaviour*>(comp.get()); b && !b->enabled()) continue;
        if (!f->IsRaycastLocationValid(point, cam)) return false;
      }
    }
    return true;
  }

  void Hit(GameObject& go, Graphic* gr) {
    if (!gr->enabled() || gr->destroyRequested()) return;
    ++depth;
    if (!gr->raycastTarget) return;
    if (gr->Raycast(point, cam) && FiltersAccept(go)) {
      best.gameObject = &go;
      best.graphic = gr;
      best.depth = depth;
      best.camera = cam;
      best.screenPosition = point;
    }
  }
};

bool Raycastable(const Canvas* c);

// Everything a cast of a still pointer reads, gathered without the hit tests: whether any
// transform on the way was recomputed since `ceiling` (a stamp only grows), and a hash of the
// switches that decide what can be hit. Walks exactly where HitWalker walks.
struct HitStateWalker {
  Vector2 point;
  uint64_t ceiling = 0;
  bool moved = false;
  uint64_t h = 1469598103934665603ull;

  void Add(uint64_t v) {
    h ^= v;
    h *= 1099511628211ull;
  }
  void AddFloat(float f) {
    uint32_t b;
    std::memcpy(&b, &f, sizeof b);
    Add(b);
  }
  void Stamp(uint64_t s) {
    if (s > ceiling) moved = true;
  }

  void Canvases() {
    Add(static_cast<uint64_t>(Screen::width()) << 32 | static_cast<uint32_t>(Screen::height()));
    for (Canvas* c : Canvas::SortedCanvases()) {
      bool castable = Raycastable(c);
      Transform* parent = c->transform()->parent();
      bool blocked = parent && !CanvasGroup::BlocksRaycasts(parent->gameObject());
      Add(reinterpret_cast<uintptr_t>(c));
      Add(uint64_t(castable) | uint64_t(blocked) << 1 | static_cast<uint64_t>(c->sortingOrder()) << 2);
      if (!castable || blocked) continue;
      const Camera* cam = c->eventCamera();
      if (cam) {
        Add(reinterpret_cast<uintptr_t>(cam));
        AddFloat(cam->orthographicSize);
        Stamp(cam->transform()->cacheStamp());
      }
      Node(*c->gameObject(), true, cam);
    }
  }

  void Node(GameObject& go, bool isRoot, const Camera* cam) {
    Add(go.activeSelf());
    if (!go.activeSelf()) return;
    Transform* t = go.transform();
    const UiComponents& ui = t->uiComponents();
    if (!isRoot)
      if (auto* c = HitWalker::Live(ui.canvas); c && c->enabled() && c->overrideSorting) return;
    if (auto* g = HitWalker::Live(ui.group)) {
      Add(uint64_t(g->enabled()) | uint64_t(g->blocksRaycasts) << 1);
      if (g->enabled() && !g->blocksRaycasts) return;
    }
    Stamp(isRoot ? t->cacheStamp() : t->cacheStampBelowFresh());
    if (auto* rt = go.rectTransform()) {
      bool masked = false;
      if (auto* m = HitWalker::Live(ui.mask)) {
        Add(m->enabled() ? 2 : 3);
        masked |= m->enabled();
      }
      if (auto* m = HitWalker::Live(ui.rectMask)) {
        Add(m->enabled() ? 4 : 5);
        masked |= m->enabled();
      }
      // Nothing below a mask the pointer is outside of can be hit, whatever it does, as long as
      // the mask itself stays put (its stamp is taken above): the pages of a pager, a list's
      // scrolled-off rows.
      if (masked && !RectTransformUtility::RectangleContainsScreenPoint(rt, point, cam)) {
        Add(6);
        return;
      }
      if (ui.moreGraphics) {
        for (auto& comp : go.components())
          if (auto* gr = dynamic_cast<engine::Graphic*>(comp.get())) AddGraphic(*gr);
      } else {
        for (int32_t i = 0; i < ui.graphicCount; ++i) AddGraphic(*ui.graphics[i]);
      }
    }
    for (auto& child : t->children()) Node(*child, false, cam);
  }

  void AddGraphic(const Graphic& gr) {
    Add(reinterpret_cast<uintptr_t>(&gr));
    Add(uint64_t(gr.enabled()) | uint64_t(gr.destroyRequested()) << 1 | uint64_t(gr.raycastTarget) << 2);
    for (float p : {gr.raycastPadding.x, gr.raycastPadding.y, gr.raycastPadding.z, gr.raycastPadding.w}) AddFloat(p);
  }
};

bool Raycastable(const Canvas* c) {
  if (auto* r = c->GetComponent<GraphicRaycaster>(); r && r->enabled()) return true;
  const Canvas* root = c->rootCanvas();
  if (root != c)
    if (auto* r = root->GetComponent<GraphicRaycaster>(); r && r->enabled()) return true;
  return false;
}

}  // namespace

EventSystem::EventSystem() {
  gCurrent = this;
}
EventSystem::~EventSystem() {
  if (gCurrent == this) gCurrent = nullptr;
}
EventSystem* EventSystem::current() {
  return gCurrent;
}

void EventSystem::SetSelectedGameObject(GameObject* go) {
  if (selected_.get() == go) return;
  PointerEventData e = pointer_;
  if (selected_) ExecuteEvents::Execute<IDeselectHandler>(selected_.get(), e, &IDeselectHandler::OnDeselect);
  selected_ = go;
  if (go) ExecuteEvents::Execute<ISelectHandler>(go, e, &ISelectHandler::OnSelect);
}

bool EventSystem::IsPointerOverGameObject(int32_t) const {
  return static_cast<bool>(enter_);
}

void EventSystem::RaycastAll(const PointerEventData& e, std::vector<RaycastResult>& results) const {
  results.clear();
  // A cast moves nothing: each transform is brought up to date once, not once per graphic under it.
  Transform::StillScope still;
  const std::vector<Canvas*>& canvases = Canvas::SortedCanvases();
  for (auto it = canvases.rbegin(); it != canvases.rend(); ++it) {
    Canvas* c = *it;
    if (!Raycastable(c)) continue;
    if (auto* parent = c->transform()->parent(); parent && !CanvasGroup::BlocksRaycasts(parent->gameObject())) continue;
    HitWalker w;
    w.point = e.position;
    w.cam = c->eventCamera();
    w.Node(*c->gameObject(), true);
    if (w.best.isValid()) {
      w.best.sortingOrder = c->sortingOrder();
      results.push_back(w.best);
    }
  }
}

RaycastResult EventSystem::RaycastAt(Vector2 p) const {
  PointerEventData e;
  e.position = p;
  // Kept between calls: the pointer is cast every frame.
  static std::vector<RaycastResult> hits;
  RaycastAll(e, hits);
  RaycastResult top = hits.empty() ? RaycastResult{} : hits.front();
  hits.clear();
  return top;
}

void EventSystem::Process() {
  if (!enabled) return;
  Vector2 pos = Input::mousePosition();
  bool pressed = Input::GetMouseButtonDown(0);
  bool released = Input::GetMouseButtonUp(0);
  pointer_.pointerId = -1;
  pointer_.button = PointerEventData::InputButton::Left;
  pointer_.delta = hasPointer_ ? pos - lastPos_ : Vector2{};
  pointer_.position = pos;
  pointer_.scrollDelta = Input::mouseScrollDelta();
  bool moved = !hasPointer_ || pos.x != lastPos_.x || pos.y != lastPos_.y;
  hasPointer_ = true;
  lastPos_ = pos;
  // A still pointer over an unchanged tree hits what it hit last frame: no cast.
  HitStateWalker state;
  state.point = pos;
  state.ceiling = castStamp_;
  {
    Transform::StillScope still;  // the look moves nothing
    state.Canvases();
  }
  if (moved || pressed || released || state.moved || state.h != castState_ ||
      (pointer_.pointerCurrentRaycast.gameObject && !hit_)) {
    pointer_.pointerCurrentRaycast = RaycastAt(pos);
    castState_ = state.h;
    castStamp_ = Transform::recomputations();
    ++raycasts_;
  }
  hit_ = pointer_.pointerCurrentRaycast.gameObject;
  ProcessPress(pressed, released);
  // A press or click handler may have destroyed the object under the pointer.
  if (!hit_) pointer_.pointerCurrentRaycast = RaycastResult{};
  ProcessMove();
  if (Input::GetMouseButton(0)) ProcessDrag();
  if (sendNavigationEvents && selected_ && (Input::GetKeyDown(KeyCode::Return) || Input::GetKeyDown(KeyCode::Space))) {
    PointerEventData e = pointer_;
    ExecuteEvents::Execute<ISubmitHandler>(selected_.get(), e, &ISubmitHandler::OnSubmit);
  }
  if (pointer_.scrollDelta.sqrMagnitude() > 0 && hit_)
    ExecuteEvents::ExecuteHierarchy<IScrollHandler>(hit_.get(), pointer_, &IScrollHandler::OnScroll);
}

void EventSystem::ProcessPress(bool pressed, bool released) {
  PointerEventData& e = pointer_;
  GameObject* over = e.pointerCurrentRaycast.gameObject;
  auto sync = [&] {
    e.pointerPress = press_.get();
    e.rawPointerPress = rawPress_.get();
    e.pointerDrag = drag_.get();
  };
  if (pressed) {
    e.eligibleForClick = true;
    e.delta = {};
    e.dragging = false;
    e.useDragThreshold = true;
    e.pressPosition = e.position;
    e.pointerPressRaycast = e.pointerCurrentRaycast;
    e.used = false;
    if (selected_ && selected_.get() != over) SetSelectedGameObject(nullptr);
    if (!hit_) over = nullptr;
    sync();
    GameObject* target = ExecuteEvents::GetEventHandler<IPointerDownHandler>(over);
    if (target) {
      Ref<GameObject> alive(target);
      ExecuteEvents::Execute<IPointerDownHandler>(target, e, &IPointerDownHandler::OnPointerDown);
      if (!alive) target = nullptr;
      if (!hit_) over = nullptr;
    } else {
      target = ExecuteEvents::GetEventHandler<IPointerClickHandler>(over);
    }
    float now = Time::unscaledTime;
    if (target && target == press_.get() && now - e.clickTime < 0.3f)
      ++e.clickCount;
    else
      e.clickCount = 1;
    e.clickTime = now;
    press_ = target;
    rawPress_ = over;
    drag_ = ExecuteEvents::GetEventHandler<IDragHandler>(over);
    sync();
    if (drag_)
      ExecuteEvents::Execute<IInitializePotentialDragHandler>(
          drag_.get(), e, &IInitializePotentialDragHandler::OnInitializePotentialDrag);
  }
  if (released) {
    sync();
    if (press_) ExecuteEvents::Execute<IPointerUpHandler>(press_.get(), e, &IPointerUpHandler::OnPointerUp);
    if (!hit_) over = nullptr;
    GameObject* upHandler = ExecuteEvents::GetEventHandler<IPointerClickHandler>(over);
    if (press_ && press_.get() == upHandler && e.eligibleForClick)
      ExecuteEvents::Execute<IPointerClickHandler>(press_.get(), e, &IPointerClickHandler::OnPointerClick);
    if (drag_ && e.dragging) ExecuteEvents::Execute<IEndDragHandler>(drag_.get(), e, &IEndDragHandler::OnEndDrag);
    e.eligibleForClick = false;
    e.dragging = false;
    press_.reset();
    rawPress_.reset();
    drag_.reset();
    sync();
  }
}

void EventSystem::ProcessMove() {
  PointerEventData& e = pointer_;
  GameObject* over = e.pointerCurrentRaycast.gameObject;
  if (over == enter_.get()) return;
  // Exit the objects no longer under the pointer, enter the new ones, up to their common parent.
  // Refs: an exit or enter handler may destroy objects further along either chain.
  // The chains' storage is kept between moves, so a pointer crossing objects allocates nothing.
  // Taken out while handlers run: one that moves the pointer again gets storage of its own.
  std::vector<Ref<GameObject>> oldChain = std::move(oldChain_), newChain = std::move(newChain_);
  oldChain.clear();
  newChain.clear();
  struct GiveBack {
    EventSystem* self;
    std::vector<Ref<GameObject>>& a;
    std::vector<Ref<GameObject>>& b;
    ~GiveBack() {
      if (gCurrent != self) return;  // a handler took the event system down
      a.clear();
      b.clear();
      self->oldChain_ = std::move(a);
      self->newChain_ = std::move(b);
    }
  } giveBack{this, oldChain, newChain};
  for (Transform* t = enter_ ? enter_->transform() : nullptr; t; t = t->parent()) oldChain.push_back(t->gameObject());
  for (Transform* t = over ? over->transform() : nullptr; t; t = t->parent()) newChain.push_back(t->gameObject());
  for (auto& g : oldChain)
    if (g && std::find(newChain.begin(), newChain.end(), g) == newChain.end())
      ExecuteEvents::Execute<IPointerExitHandler>(g.get(), e, &IPointerExitHandler::OnPointerExit);
  // An exit handler may have destroyed the new object too.
  enter_ = newChain.empty() ? Ref<GameObject>() : newChain.front();
  e.pointerEnter = enter_.get();
  for (auto& g : newChain)
    if (g && std::find(oldChain.begin(), oldChain.end(), g) == oldChain.end())
      ExecuteEvents::Execute<IPointerEnterHandler>(g.get(), e, &IPointerEnterHandler::OnPointerEnter);
}

void EventSystem::ProcessDrag() {
  PointerEventData& e = pointer_;
  if (!drag_ || !e.IsPointerMoving()) return;
  e.pointerDrag = drag_.get();
  e.pointerPress = press_.get();
  if (!e.dragging) {
    float t = static_cast<float>(pixelDragThreshold);
    if (!e.useDragThreshold || (e.pressPosition - e.position).sqrMagnitude() >= t * t) {
      ExecuteEvents::Execute<IBeginDragHandler>(drag_.get(), e, &IBeginDragHandler::OnBeginDrag);
      e.dragging = true;
      // A drag is never a click.
      e.eligibleForClick = false;
    }
  }
  if (e.dragging && drag_) {
    if (press_ && press_.get() != drag_.get()) {
      ExecuteEvents::Execute<IPointerUpHandler>(press_.get(), e, &IPointerUpHandler::OnPointerUp);
      press_.reset();
      e.pointerPress = nullptr;
    }
    ExecuteEvents::Execute<IDragHandler>(drag_.get(), e, &IDragHandler::OnDrag);
  }
}

}  // namespace engine
