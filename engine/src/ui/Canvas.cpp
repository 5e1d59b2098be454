/*
 * Converts between world and screen space, sizes root canvases to the screen, keeps the canvas
 * draw order and answers what canvas groups allow. ForceUpdateCanvases drives a layout pass: it
 * takes the sorted list, fits each root canvas to the screen, then hands the root rects to the
 * layout rebuilder. The sorted list lives in one static cache of raw pointers, refreshed when the
 * hierarchy version or a watched canvas setting differs from the last look. Group queries walk
 * from an object up through its parents.
 */
#include "engine/ui/Canvas.h"

#include <algorithm>

#include "engine/Application.h"
#include "engine/GameObject.h"
#include "engine/Scene.h"
#include "engine/ui/Layout.h"

namespace engine {

float Camera::unitsPerPixel() const {
  int32_t h = std::max(1, Screen::height());
  return 2 * orthographicSize / static_cast<float>(h);
}

// The camera position maps to the middle of the screen. Only x and y are scaled; z stays a
// distance from the camera in world units, which ScreenToWorldPoint adds back.
Vector3 Camera::WorldToScreenPoint(Vector3 world) const {
  Vector3 c = transform()->position();
  float upp = unitsPerPixel();
  return {(world.x - c.x) / upp + Screen::width() / 2.0f, (world.y - c.y) / upp + Screen::height() / 2.0f,
          world.z - c.z};
}

Vector3 Camera::ScreenToWorldPoint(Vector3 screen) const {
  Vector3 c = transform()->position();
  float upp = unitsPerPixel();
  return {(screen.x - Screen::width() / 2.0f) * upp + c.x, (screen.y - Screen::height() / 2.0f) * upp + c.y,
          c.z + screen.z};
}

Camera* Camera::main() {
  for (Scene* s : SceneManager::LoadedScenes())
    for (auto& root : s->roots())
      for (Camera* cam : root->GetComponentsInChildren<Camera>())
        if (cam->isActiveAndEnabled() && cam->gameObject()->CompareTag("MainCamera")) return cam;
  return FindObjectOfType<Camera>();
}

namespace {

// The cached pointer may name a canvas already due for destruction, so in that case the object's
// components are searched again.
Canvas* EnabledCanvasOf(const Transform* t) {
  Canvas* c = t->uiComponents().canvas;
  if (c && c->destroyRequested()) c = t->gameObject()->GetComponent<Canvas>();
  return c && c->enabled() ? c : nullptr;
}

}  // namespace

// Disabled canvases further up don't count, so a nested canvas becomes a root while those above it
// are off.
bool Canvas::isRootCanvas() const {
  for (Transform* t = transform()->parent(); t; t = t->parent())
    if (EnabledCanvasOf(t)) return false;
  return true;
}

// Walks to the top without stopping at the first match, so the last one found is the outermost
// enabled canvas.
Canvas* Canvas::rootCanvas() const {
  Canvas* found = const_cast<Canvas*>(this);
  for (Transform* t = transform()->parent(); t; t = t->parent())
    if (Canvas* c = EnabledCanvasOf(t)) found = c;
  return found;
}

Canvas::Canvas(const Canvas& o)
    : Behaviour(o),
      renderMode(o.renderMode),
      worldCamera(o.worldCamera),
      planeDistance(o.planeDistance),
      overrideSorting(o.overrideSorting),
      pixelPerfect(o.pixelPerfect),
      sortingOrder_(o.sortingOrder_),
      scaleFactor_(o.scaleFactor_) {
  Transform::TouchHierarchy();
}
// The sorted canvas cache holds raw pointers; the hierarchy must count as changed here or
// SortedCanvases would go on using this one.
Canvas::~Canvas() {
  Transform::TouchHierarchy();
}

// Null means that screen and world coordinates coincide, and the two conversions below then return
// their input. That also covers a root in camera mode with no camera set.
Camera* Canvas::eventCamera() const {
  const Canvas* root = rootCanvas();
  if (root->renderMode == RenderMode::ScreenSpaceOverlay) return nullptr;
  return root->worldCamera;
}

Vector2 Canvas::WorldToScreen(Vector3 world) const {
  if (Camera* cam = eventCamera()) return cam->WorldToScreenPoint(world);
  return world;
}

Vector3 Canvas::ScreenToWorld(Vector2 screen) const {
  if (Camera* cam = eventCamera()) return cam->ScreenToWorldPoint(Vector3(screen.x, screen.y, 0));
  return screen;
}

// Templates keep the rect they were authored with; a live root canvas follows the screen.
void Canvas::OnAttached() {
  Transform::TouchHierarchy();
  if (gameObject()->isLive()) UpdateRootRect();
}

// Size times scale always covers the screen: at 1920x1080 with scale 2 the rect is 960x540 units,
// drawn at twice the size. World-space and nested canvases keep their own rect.
void Canvas::UpdateRootRect() {
  if (!isRootCanvas() || renderMode == RenderMode::WorldSpace) return;
  RectTransform* rt = rectTransform();
  if (!rt) return;
  float w = static_cast<float>(std::max(1, Screen::width())), h = static_cast<float>(std::max(1, Screen::height()));
  float s = scaleFactor_;
  if (auto* scaler = GetComponent<CanvasScaler>(); scaler && scaler->enabled()) s = scaler->ComputeScale(w, h);
  if (s <= 0) s = 1;
  if (s != scaleFactor_) DrawChanges::Mark();
  scaleFactor_ = s;
  rt->sizeDelta = {w / s, h / s};
  // Without a camera, a ScreenSpaceCamera canvas is laid out in pixels like an overlay.
  Camera* cam = renderMode == RenderMode::ScreenSpaceCamera ? worldCamera.get() : nullptr;
  if (cam) {
    float upp = cam->unitsPerPixel();
    rt->set_localScale({s * upp, s * upp, 1});
    Vector3 c = cam->transform()->position();
    // A pivot of 0.5 sits on the camera's centre. With pivot x 0, a width of 1920 and 0.01 units
    // per pixel, the position moves 9.6 units left, so the rect still fills the view.
    rt->set_position({c.x + (rt->pivot.x - 0.5f) * w * upp, c.y + (rt->pivot.y - 0.5f) * h * upp, c.z + planeDistance});
  } else {
    rt->set_localScale({s, s, 1});
    rt->set_position({w * rt->pivot.x, h * rt->pivot.y, 0});
  }
  rt->set_localEulerAngles({0, 0, 0});
}

namespace {

// Every live canvas in hierarchy order, found again when the tree changes; the sorted list is
// made again when that list or a canvas setting the order reads changed.
struct CanvasOrder {
  uint64_t hierarchy = 0;
  std::vector<Canvas*> all;
  // A snapshot of the settings that filtering and sorting read. A new setting that affects either
  // must be added here, or changing it leaves the old order in place.
  struct Seen {
    bool enabled, overrideSorting, destroyed;
    RenderMode mode;
    const Camera* camera;
    int32_t order;
    bool operator==(const Seen&) const = default;
  };
  std::vector<Seen> seen;
  std::vector<Canvas*> sorted;
  std::vector<RectTransform*> roots;
};
CanvasOrder& Order() {
  static CanvasOrder o;
  return o;
}

void CollectCanvases(GameObject& go, std::vector<Canvas*>& out) {
  if (!go.activeSelf()) return;
  const UiComponents& ui = go.transform()->uiComponents();
  if (ui.canvas) {
    if (ui.moreGraphics || ui.moreElements)
      go.GetComponents<Canvas>(out);
    else
      out.push_back(ui.canvas);
  }
  for (auto& child : go.transform()->children()) CollectCanvases(*child, out);
}

CanvasOrder::Seen SeenOf(const Canvas* c) {
  return {c->enabled(), c->overrideSorting, c->destroyRequested(), c->renderMode, c->worldCamera, c->sortingOrder()};
}

}  // namespace

// Returns the shared cached list, so a later call may rewrite it under a caller still holding the
// reference. Settings are compared on every call, but the tree is walked only when the hierarchy
// version moved.
const std::vector<Canvas*>& Canvas::SortedCanvases() {
  CanvasOrder& o = Order();
  bool changed = false;
  if (o.hierarchy != Transform::hierarchyVersion()) {
    o.hierarchy = Transform::hierarchyVersion();
    o.all.clear();
    for (Scene* s : SceneManager::LoadedScenes())
      for (auto& root : s->roots())
        if (root->activeInHierarchy()) CollectCanvases(*root, o.all);
    o.seen.resize(o.all.size());
    changed = true;
  }
  for (size_t i = 0; i < o.all.size(); ++i) {
    CanvasOrder::Seen now = SeenOf(o.all[i]);
    if (changed || !(now == o.seen[i])) {
      o.seen[i] = now;
      changed = true;
    }
  }
  if (!changed) return o.sorted;
  std::vector<Canvas*>& out = o.sorted;
  out.clear();
  for (Canvas* c : o.all)
    if (c->enabled() && !c->destroyRequested() && c->gameObject()->activeInHierarchy() && c->isSortingRoot())
      out.push_back(c);
  // Overlay canvases are drawn over everything a camera draws, whatever their order numbers.
  auto overlay = [](const Canvas* c) {
    // The root decides for nested canvases. A camera-mode root without a camera counts as overlay,
    // matching how UpdateRootRect places it.
    const Canvas* root = c->rootCanvas();
    return root->renderMode == RenderMode::ScreenSpaceOverlay ||
           (root->renderMode == RenderMode::ScreenSpaceCamera && !root->worldCamera);
  };
  auto before = [&](Canvas* a, Canvas* b) {
    bool oa = overlay(a), ob = overlay(b);
    // When just one is an overlay, the other goes first: a camera canvas of order 100 still sorts
    // before an overlay of order 0. Equal orders keep their hierarchy order.
    if (oa != ob) return ob;
    return a->sortingOrder() < b->sortingOrder();
  };
  // A stable insertion sort: a few dozen canvases, and no buffer from the heap (stable_sort takes one).
  for (size_t i = 1; i < out.size(); ++i) {
    Canvas* c = out[i];
    size_t j = i;
    for (; j > 0 && before(c, out[j - 1]); --j) out[j] = out[j - 1];
    out[j] = c;
  }
  return out;
}

void Canvas::ForceUpdateCanvases() {
  CanvasOrder& o = Order();
  const std::vector<Canvas*>& sorted = SortedCanvases();
  o.roots.clear();
  for (Canvas* c : sorted) {
    if (!c->isRootCanvas()) continue;
    c->UpdateRootRect();
    if (auto* rt = c->rectTransform()) o.roots.push_back(rt);
  }
  // Runs after the loop so that every root already has its screen size and scale when layout reads
  // them.
  LayoutRebuilder::RebuildChanged(o.roots);
}

float CanvasScaler::ComputeScale(float w, float h) const {
  switch (uiScaleMode) {
    case ScaleMode::ConstantPixelSize:
      return scaleFactor;
    case ScaleMode::ConstantPhysicalSize:
      return 1;
    case ScaleMode::ScaleWithScreenSize:
      break;
  }
  // A reference side of zero or less would give an infinite or negative ratio, which the
  // logarithms below can't use.
  if (referenceResolution.x <= 0 || referenceResolution.y <= 0) return 1;
  // For a 1920x1080 screen and an 800x600 reference the ratios are 2.4 and 1.8: Expand takes 1.8,
  // Shrink 2.4.
  float sx = w / referenceResolution.x, sy = h / referenceResolution.y;
  switch (screenMatchMode) {
    case ScreenMatchMode::Expand:
      return std::min(sx, sy);
    case ScreenMatchMode::Shrink:
      return std::max(sx, sy);
    case ScreenMatchMode::MatchWidthOrHeight:
      break;
  }
  // Blend in log space so halfway between width and height is the geometric mean.
  float lw = std::log2(sx), lh = std::log2(sy);
  float m = Mathf::Clamp01(matchWidthOrHeight);
  // With ratios 2 and 0.5 and a match of 0.5 this is 2^(1 - 1) = 1, where a plain average would
  // give 1.25.
  return std::pow(2.0f, lw + (lh - lw) * m);
}

// Multiplies the alphas of enabled groups going up: 0.5 inside 0.5 gives 0.25. A group that
// ignores its parents still applies its own alpha before the walk ends. A null object gives 1.
float CanvasGroup::EffectiveAlpha(const GameObject* go) {
  float a = 1;
  for (const Transform* t = go ? go->transform() : nullptr; t; t = t->parent()) {
    if (auto* g = t->gameObject()->GetComponent<CanvasGroup>(); g && g->enabled()) {
      a *= g->alpha();
      if (g->ignoreParentGroups_) break;
    }
  }
  return a;
}

namespace {
uint64_t gInteraction = 1;
}  // namespace

// Moves the version on so that a stored AllowsInteraction answer can be recognised as outdated;
// the setters call it only for a real change.
void CanvasGroup::Touch() {
  ++gInteraction;
}
uint64_t CanvasGroup::interactionVersion() {
  return gInteraction;
}

void CanvasGroup::set_interactable(bool v) {
  if (interactable_ == v) return;
  interactable_ = v;
  Touch();
}

void CanvasGroup::set_ignoreParentGroups(bool v) {
  if (ignoreParentGroups_ == v) return;
  ignoreParentGroups_ = v;
  Touch();
}

// One non-interactable group is enough to refuse, unless a nearer enabled group ignores its
// parents. A disabled group is passed over together with its ignore flag.
bool CanvasGroup::AllowsInteraction(const GameObject* go) {
  for (const Transform* t = go ? go->transform() : nullptr; t; t = t->parent()) {
    if (auto* g = t->gameObject()->GetComponent<CanvasGroup>(); g && g->enabled()) {
      if (!g->interactable_) return false;
      if (g->ignoreParentGroups_) break;
    }
  }
  return true;
}

// The event system asks this for a canvas's parent, because its own walk checks groups only from
// the canvas down.
bool CanvasGroup::BlocksRaycasts(const GameObject* go) {
  for (const Transform* t = go ? go->transform() : nullptr; t; t = t->parent()) {
    if (auto* g = t->gameObject()->GetComponent<CanvasGroup>(); g && g->enabled()) {
      if (!g->blocksRaycasts) return false;
      if (g->ignoreParentGroups_) break;
    }
  }
  return true;
}

}  // namespace engine
