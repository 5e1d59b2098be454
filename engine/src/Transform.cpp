#include "engine/Transform.h"

#include <cmath>

#include "engine/Debug.h"
#include "engine/GameObject.h"
#include "engine/Scene.h"

namespace engine {
namespace {

// 2-D affine map plus a z offset; enough for a world drawn in a plane.
struct Affine {
  float a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0, tz = 0;
  Vector3 Apply(Vector3 p) const { return {a * p.x + c * p.y + tx, b * p.x + d * p.y + ty, p.z + tz}; }
  Affine operator*(const Affine& o) const {
    Affine r;
    r.a = a * o.a + c * o.b;
    r.b = b * o.a + d * o.b;
    r.c = a * o.c + c * o.d;
    r.d = b * o.c + d * o.d;
    r.tx = a * o.tx + c * o.ty + tx;
    r.ty = b * o.tx + d * o.ty + ty;
    r.tz = tz + o.tz;
    return r;
  }
  bool Invert(Affine& out) const {
    float det = a * d - b * c;
    if (std::fabs(det) < 1e-12f) return false;
    float id = 1.0f / det;
    out.a = d * id;
    out.b = -b * id;
    out.c = -c * id;
    out.d = a * id;
    out.tx = -(out.a * tx + out.c * ty);
    out.ty = -(out.b * tx + out.d * ty);
    out.tz = -tz;
    return true;
  }
};

Affine LocalMatrix(const Transform& t) {
  Vector3 p = t.localPosition();
  float rad = t.localEulerAngles().z * Mathf::Deg2Rad;
  float cs = std::cos(rad), sn = std::sin(rad);
  Vector3 s = t.localScale();
  Affine m;
  m.a = cs * s.x;
  m.b = sn * s.x;
  m.c = -sn * s.y;
  m.d = cs * s.y;
  m.tx = p.x;
  m.ty = p.y;
  m.tz = p.z;
  return m;
}

Affine WorldMatrix(const Transform* t) {
  Affine m = LocalMatrix(*t);
  for (const Transform* p = t->parent(); p; p = p->parent()) m = LocalMatrix(*p) * m;
  return m;
}

}  // namespace

Transform::Transform(const Transform& o)
    : Component(o), localPosition_(o.localPosition_), eulerZ_(o.eulerZ_), localScale_(o.localScale_) {}

Transform::~Transform() {
  auto kids = std::move(children_);
  kids.clear();
}

Transform* Transform::root() const {
  const Transform* t = this;
  while (t->parent_) t = t->parent_;
  return const_cast<Transform*>(t);
}

Transform* Transform::GetChild(int32_t index) const {
  if (index < 0 || index >= childCount()) {
    Debug::LogError("Transform child out of bounds");
    return nullptr;
  }
  return children_[static_cast<size_t>(index)]->transform();
}

Transform* Transform::Find(const std::string& path) const {
  const Transform* cur = this;
  size_t start = 0;
  while (start <= path.size()) {
    size_t slash = path.find('/', start);
    std::string part = path.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
    const Transform* next = nullptr;
    for (auto& c : cur->children_)
      if (c->name() == part && !c->destroyRequested()) { next = c->transform(); break; }
    if (!next) return nullptr;
    cur = next;
    if (slash == std::string::npos) break;
    start = slash + 1;
  }
  return const_cast<Transform*>(cur);
}

bool Transform::IsChildOf(const Transform* p) const {
  for (const Transform* t = this; t; t = t->parent_)
    if (t == p) return true;
  return false;
}

int32_t Transform::GetSiblingIndex() const {
  if (parent_) {
    for (size_t i = 0; i < parent_->children_.size(); ++i)
      if (parent_->children_[i].get() == gameObject()) return static_cast<int32_t>(i);
  } else if (Scene* s = gameObject()->scene()) {
    for (size_t i = 0; i < s->roots_.size(); ++i)
      if (s->roots_[i].get() == gameObject()) return static_cast<int32_t>(i);
  }
  return 0;
}

void Transform::SetSiblingIndex(int32_t index) {
  std::vector<std::unique_ptr<GameObject>>* list = nullptr;
  if (parent_) list = &parent_->children_;
  else if (Scene* s = gameObject()->scene()) list = &s->roots_;
  if (!list) return;
  int32_t cur = GetSiblingIndex();
  if (index < 0) index = 0;
  if (index >= static_cast<int32_t>(list->size())) index = static_cast<int32_t>(list->size()) - 1;
  if (cur == index) return;
  auto item = std::move((*list)[static_cast<size_t>(cur)]);
  list->erase(list->begin() + cur);
  list->insert(list->begin() + index, std::move(item));
}

void Transform::SetAsLastSibling() { SetSiblingIndex(INT32_MAX); }

void Transform::SetParent(Transform* p, bool worldPositionStays) {
  GameObject* go = gameObject();
  if (p == parent_) return;
  if (p && p->IsChildOf(this)) {
    Debug::LogError("SetParent: '" + go->name() + "' can't become a child of its own descendant.");
    return;
  }
  if (!parent_ && !go->rootScene_) {
    Debug::LogError("SetParent: '" + go->name() + "' is a detached root; place it with Instantiate instead.");
    return;
  }
  Vector3 worldPos = position();
  float worldRot = eulerAngles().z;
  Vector3 worldScale = lossyScale();
  std::unique_ptr<GameObject> self;
  if (parent_) {
    auto& kids = parent_->children_;
    for (size_t i = 0; i < kids.size(); ++i)
      if (kids[i].get() == go) {
        self = std::move(kids[i]);
        kids.erase(kids.begin() + static_cast<std::ptrdiff_t>(i));
        break;
      }
  } else {
    self = SceneManager::TakeRoot(go);
  }
  parent_ = nullptr;
  if (p) {
    parent_ = p;
    p->children_.push_back(std::move(self));
  } else {
    SceneManager::AddRoot(std::move(self));  // refreshes the state itself
  }
  if (worldPositionStays) {
    set_position(worldPos);
    set_eulerAngles({0, 0, worldRot});
    Vector3 ps = parent_ ? parent_->lossyScale() : Vector3{1, 1, 1};
    localScale_ = {ps.x != 0 ? worldScale.x / ps.x : 0, ps.y != 0 ? worldScale.y / ps.y : 0,
                   ps.z != 0 ? worldScale.z / ps.z : 0};
  }
  if (p) go->RefreshState();
}

GameObject* Transform::Adopt(std::unique_ptr<GameObject> child, bool worldPositionStays) {
  if (!child) return nullptr;
  GameObject* raw = child.get();
  Vector3 world = raw->transform()->position();
  raw->rootScene_ = nullptr;
  raw->transform_->parent_ = this;
  children_.push_back(std::move(child));
  if (worldPositionStays) raw->transform_->set_position(world);
  raw->RefreshState();
  return raw;
}

void Transform::DetachChildren() {
  while (!children_.empty()) children_.back()->transform()->SetParent(nullptr, true);
}

Vector3 Transform::position() const {
  return parent_ ? WorldMatrix(parent_).Apply(localPosition()) : localPosition();
}

void Transform::set_position(Vector3 p) {
  if (!parent_) {
    set_localPosition(p);
    return;
  }
  Affine inv;
  if (WorldMatrix(parent_).Invert(inv)) set_localPosition(inv.Apply(p));
}

Vector3 Transform::eulerAngles() const {
  float z = 0;
  for (const Transform* t = this; t; t = t->parent_) z += t->eulerZ_;
  return {0, 0, z};
}

void Transform::set_eulerAngles(Vector3 e) {
  float parentZ = parent_ ? parent_->eulerAngles().z : 0;
  eulerZ_ = e.z - parentZ;
}

Vector3 Transform::lossyScale() const {
  Vector3 s = localScale_;
  for (const Transform* t = parent_; t; t = t->parent_) s = Vector3::Scale(s, t->localScale_);
  return s;
}

Vector3 Transform::TransformPoint(Vector3 local) const { return WorldMatrix(this).Apply(local); }

Vector3 Transform::InverseTransformPoint(Vector3 world) const {
  Affine inv;
  if (!WorldMatrix(this).Invert(inv)) return {};
  return inv.Apply(world);
}

Vector3 Transform::TransformVector(Vector3 v) const {
  Affine m = WorldMatrix(this);
  return {m.a * v.x + m.c * v.y, m.b * v.x + m.d * v.y, v.z};
}

// --- RectTransform ---------------------------------------------------------------------------

Rect RectTransform::parentRect() const {
  if (auto* p = dynamic_cast<const RectTransform*>(parent())) return p->rect();
  return Rect(0, 0, 0, 0);
}

Rect RectTransform::rect() const {
  Vector2 size = sizeDelta;
  if (dynamic_cast<const RectTransform*>(parent())) {
    Rect pr = parentRect();
    size.x += pr.width * (anchorMax.x - anchorMin.x);
    size.y += pr.height * (anchorMax.y - anchorMin.y);
  }
  return Rect(-pivot.x * size.x, -pivot.y * size.y, size.x, size.y);
}

Vector3 RectTransform::localPosition() const {
  if (!dynamic_cast<const RectTransform*>(parent())) return localPosition_;
  Rect pr = parentRect();
  float refX = pr.x + pr.width * (anchorMin.x + (anchorMax.x - anchorMin.x) * pivot.x);
  float refY = pr.y + pr.height * (anchorMin.y + (anchorMax.y - anchorMin.y) * pivot.y);
  return {refX + anchoredPosition.x, refY + anchoredPosition.y, localPosition_.z};
}

void RectTransform::set_localPosition(Vector3 p) {
  localPosition_.z = p.z;
  if (!dynamic_cast<const RectTransform*>(parent())) {
    localPosition_ = p;
    return;
  }
  Rect pr = parentRect();
  float refX = pr.x + pr.width * (anchorMin.x + (anchorMax.x - anchorMin.x) * pivot.x);
  float refY = pr.y + pr.height * (anchorMin.y + (anchorMax.y - anchorMin.y) * pivot.y);
  anchoredPosition = {p.x - refX, p.y - refY};
}

Vector2 RectTransform::offsetMin() const {
  return {anchoredPosition.x - sizeDelta.x * pivot.x, anchoredPosition.y - sizeDelta.y * pivot.y};
}
Vector2 RectTransform::offsetMax() const {
  return {anchoredPosition.x + sizeDelta.x * (1 - pivot.x), anchoredPosition.y + sizeDelta.y * (1 - pivot.y)};
}
void RectTransform::set_offsetMin(Vector2 v) {
  Vector2 off = v - offsetMin();
  sizeDelta -= off;
  anchoredPosition += Vector2{off.x * (1 - pivot.x), off.y * (1 - pivot.y)};
}
void RectTransform::set_offsetMax(Vector2 v) {
  Vector2 off = v - offsetMax();
  sizeDelta += off;
  anchoredPosition += Vector2{off.x * pivot.x, off.y * pivot.y};
}

void RectTransform::SetSizeWithCurrentAnchors(int axis, float size) {
  Rect pr = parentRect();
  if (axis == 0) sizeDelta.x = size - pr.width * (anchorMax.x - anchorMin.x);
  else sizeDelta.y = size - pr.height * (anchorMax.y - anchorMin.y);
}

void RectTransform::GetWorldCorners(Vector3 out[4]) const {
  Rect r = rect();
  out[0] = TransformPoint({r.xMin(), r.yMin(), 0});
  out[1] = TransformPoint({r.xMin(), r.yMax(), 0});
  out[2] = TransformPoint({r.xMax(), r.yMax(), 0});
  out[3] = TransformPoint({r.xMax(), r.yMin(), 0});
}

}  // namespace engine
