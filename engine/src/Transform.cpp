/*
 * Keeps the object tree and computes world matrices on demand. Each transform caches its result
 * with a copy of the inputs and the parent's stamp, and a read recomputes it when either differs,
 * so writes need not notify children. A recomputed node gets a new stamp, which makes its
 * children's caches stale in turn. Rect transforms also derive their size and position from the
 * parent's rect.
 */
#include "engine/Transform.h"

#include <cmath>
#include <cstring>

#include "engine/Debug.h"
#include "engine/GameObject.h"
#include "engine/Scene.h"

namespace engine {
namespace {

// The last stamp given out, and so also the number of recomputations. Stamps start at 1, leaving 0
// for a cache that was never filled and for having no parent.
uint64_t gStamp = 0;

// Bitwise, so a NaN written twice still counts as unchanged; inlined, as it runs per node.
template <size_t N>
bool SameBits(const float (&a)[N], const float (&b)[N]) {
  uint32_t diff = 0;
  for (size_t i = 0; i < N; ++i) {
    uint32_t x, y;
    std::memcpy(&x, &a[i], 4);
    std::memcpy(&y, &b[i], 4);
    diff |= x ^ y;
  }
  return diff == 0;
}
uint64_t gHierarchy = 1;

// Scales first, then rotates, then moves. With 90 degrees and a scale of (2, 1), a is about 0 and
// b about 2, so the point (1, 0) lands at about (0, 2) from the position.
Affine2D LocalMatrix(Vector3 p, float eulerZ, Vector3 s) {
  float rad = eulerZ * Mathf::Deg2Rad;
  float cs = std::cos(rad), sn = std::sin(rad);
  Affine2D m;
  m.a = cs * s.x;
  m.b = sn * s.x;
  m.c = -sn * s.y;
  m.d = cs * s.y;
  m.tx = p.x;
  m.ty = p.y;
  m.tz = p.z;
  return m;
}

}  // namespace

bool Affine2D::Invert(Affine2D& out) const {
  float det = a * d - b * c;
  // A matrix squashed flat, for example by a zero scale, has no inverse; out is then left
  // untouched.
  if (std::fabs(det) < 1e-12f) return false;
  float id = 1.0f / det;
  out.a = d * id;
  out.b = -b * id;
  out.c = -c * id;
  out.d = a * id;
  // The offset is the negated translation put through the inverted 2x2 part. With a scale of 2 and
  // tx of 6, a becomes 0.5 and tx becomes -3.
  out.tx = -(out.a * tx + out.c * ty);
  out.ty = -(out.b * tx + out.d * ty);
  out.tz = -tz;
  return true;
}

uint64_t Transform::recomputations() {
  return gStamp;
}
uint64_t Transform::hierarchyVersion() {
  return gHierarchy;
}
void Transform::TouchHierarchy() {
  ++gHierarchy;
}

namespace {
uint64_t gStillWalk = 0;  // 0: none running
uint64_t gStillWalks = 0;
}  // namespace

// Opens a walk in which each cache is checked once and then reused unchecked, so transforms must
// not change while it lasts. Nested scopes join the outer walk, and a new number per walk keeps
// marks of earlier ones from matching.
Transform::StillScope::StillScope() : outer_(gStillWalk == 0) {
  if (outer_) gStillWalk = ++gStillWalks;
}

Transform::StillScope::~StillScope() {
  if (outer_) gStillWalk = 0;
}

const Transform::Cache& Transform::Fresh() const {
  if (gStillWalk != 0 && cache_.walk == gStillWalk) return cache_;
  // The parent is brought up to date first, up to the root, because its stamp and matrix feed this
  // node.
  const Cache& c = FreshUnder(parent_ ? parent_->Fresh().stamp : 0);
  cache_.walk = gStillWalk;
  return c;
}

// Reads the parent's cached stamp without checking it, so the caller must have refreshed the
// parent already. This saves the climb to the root when walking downwards.
uint64_t Transform::cacheStampBelowFresh() const {
  return FreshUnder(parent_ ? parent_->cache_.stamp : 0).stamp;
}

const Transform::Cache& Transform::FreshUnder(uint64_t ps) const {
  const Transform* p = parent_;
  float key[kKeySize];
  key[0] = localPosition_.x;
  key[1] = localPosition_.y;
  key[2] = localPosition_.z;
  key[3] = eulerZ_;
  key[4] = localScale_.x;
  key[5] = localScale_.y;
  key[6] = localScale_.z;
  const RectTransform* self = isRect_ ? static_cast<const RectTransform*>(this) : nullptr;
  if (self) {
    key[7] = self->anchorMin.x;
    key[8] = self->anchorMin.y;
    key[9] = self->anchorMax.x;
    key[10] = self->anchorMax.y;
    key[11] = self->pivot.x;
    key[12] = self->pivot.y;
    key[13] = self->anchoredPosition.x;
    key[14] = self->anchoredPosition.y;
    key[15] = self->sizeDelta.x;
    key[16] = self->sizeDelta.y;
  } else {
    // Unused places are filled so that the comparison and the stored copy cover defined values.
    for (int i = 7; i < kKeySize; ++i) key[i] = 0;
  }
  Cache& c = cache_;
  if (c.stamp != 0 && c.parent == p && c.parentStamp == ps && SameBits(key, c.key)) return c;
  Vector3 local = localPosition_;
  if (self) {
    Vector2 size = self->sizeDelta;
    if (p && p->isRect_) {
      const Rect& pr = p->cache_.rect;
      // Anchors that are apart stretch the rect with its parent. With a parent width of 200,
      // anchors at 0 and 1 and a sizeDelta of -20, the width is 180.
      size.x += pr.width * (self->anchorMax.x - self->anchorMin.x);
      size.y += pr.height * (self->anchorMax.y - self->anchorMin.y);
      // The point that anchoredPosition counts from: the pivot's share of the way between the
      // anchors. With pr.x of -100, a width of 200, anchors at 0 and 1 and a pivot of 0.5 it is 0.
      float refX = pr.x + pr.width * (self->anchorMin.x + (self->anchorMax.x - self->anchorMin.x) * self->pivot.x);
      float refY = pr.y + pr.height * (self->anchorMin.y + (self->anchorMax.y - self->anchorMin.y) * self->pivot.y);
      local = {refX + self->anchoredPosition.x, refY + self->anchoredPosition.y, localPosition_.z};
    }
    // The rect is relative to the pivot: a width of 180 with a pivot of 0.5 runs from -90 to 90.
    c.rect = Rect(-self->pivot.x * size.x, -self->pivot.y * size.y, size.x, size.y);
  }
  c.local = local;
  Affine2D m = LocalMatrix(local, eulerZ_, localScale_);
  c.world = p ? p->cache_.world * m : m;
  c.stamp = ++gStamp;
  c.parent = p;
  c.parentStamp = ps;
  std::memcpy(c.key, key, sizeof key);
  return c;
}

Transform::Transform() {
  TouchHierarchy();
}

// Copies the placement only; parent, children and cache aren't carried over.
Transform::Transform(const Transform& o)
    : Component(o),
      localPosition_(o.localPosition_),
      eulerZ_(o.eulerZ_),
      localScale_(o.localScale_),
      isRect_(o.isRect_) {}

Transform::~Transform() {
  TouchHierarchy();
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

// Follows names separated by slashes, one level at a time, skipping objects marked for
// destruction. The first match on a level is final: if two children are named A, "A/B" looks only
// inside the first.
Transform* Transform::Find(const std::string& path) const {
  const Transform* cur = this;
  size_t start = 0;
  while (start <= path.size()) {
    size_t slash = path.find('/', start);
    std::string part = path.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
    const Transform* next = nullptr;
    for (auto& c : cur->children_)
      if (c->name() == part && !c->destroyRequested()) {
        next = c->transform();
        break;
      }
    if (!next) return nullptr;
    cur = next;
    if (slash == std::string::npos) break;
    start = slash + 1;
  }
  return const_cast<Transform*>(cur);
}

// A transform counts as its own child here, which lets SetParent also refuse itself as parent.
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

// The index is the final position, clamped to the list. Moving A to 2 in [A, B, C] first leaves
// [B, C] and then gives [B, C, A].
void Transform::SetSiblingIndex(int32_t index) {
  std::vector<std::unique_ptr<GameObject>>* list = nullptr;
  if (parent_)
    list = &parent_->children_;
  else if (Scene* s = gameObject()->scene())
    list = &s->roots_;
  if (!list) return;
  int32_t cur = GetSiblingIndex();
  if (index < 0) index = 0;
  if (index >= static_cast<int32_t>(list->size())) index = static_cast<int32_t>(list->size()) - 1;
  if (cur == index) return;
  TouchHierarchy();
  auto item = std::move((*list)[static_cast<size_t>(cur)]);
  list->erase(list->begin() + cur);
  list->insert(list->begin() + index, std::move(item));
}

void Transform::SetAsLastSibling() {
  SetSiblingIndex(INT32_MAX);
}

void Transform::SetParent(Transform* p, bool worldPositionStays) {
  GameObject* go = gameObject();
  if (p == parent_) return;
  TouchHierarchy();
  if (p && p->IsChildOf(this)) {
    Debug::LogError("SetParent: '" + go->name() + "' can't become a child of its own descendant.");
    return;
  }
  if (!parent_ && !go->rootScene_) {
    Debug::LogError("SetParent: '" + go->name() + "' is a detached root; place it with Instantiate instead.");
    return;
  }
  // World values have to be read before the move, while the old parent still defines them.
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
    // Divides out the new parent's scale: a world scale of 6 under a parent scale of 3 becomes 2.
    // A zero parent scale gives 0 instead of a division by zero.
    localScale_ = {ps.x != 0 ? worldScale.x / ps.x : 0, ps.y != 0 ? worldScale.y / ps.y : 0,
                   ps.z != 0 ? worldScale.z / ps.z : 0};
  }
  if (p) go->RefreshState();
}

// Takes over an object that no other list owns any more. When the world position stays, rotation
// and scale remain local values, unlike in SetParent.
GameObject* Transform::Adopt(std::unique_ptr<GameObject> child, bool worldPositionStays) {
  if (!child) return nullptr;
  TouchHierarchy();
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
  const Cache& c = Fresh();
  return {c.world.tx, c.world.ty, c.world.tz};
}

void Transform::set_position(Vector3 p) {
  if (!parent_) {
    set_localPosition(p);
    return;
  }
  Affine2D inv;
  // If the parent's matrix can't be inverted, the position stays as it was.
  if (parent_->worldMatrix().Invert(inv)) set_localPosition(inv.Apply(p));
}

// Adds up the angles along the parents without wrapping, so 350 under 20 gives 370.
Vector3 Transform::eulerAngles() const {
  float z = 0;
  for (const Transform* t = this; t; t = t->parent_) z += t->eulerZ_;
  return {0, 0, z};
}

void Transform::set_eulerAngles(Vector3 e) {
  float parentZ = parent_ ? parent_->eulerAngles().z : 0;
  Moved(eulerZ_, e.z - parentZ);
}

// Multiplies the scales per axis and ignores rotation, so it is approximate under rotated parents
// with uneven scale.
Vector3 Transform::lossyScale() const {
  Vector3 s = localScale_;
  for (const Transform* t = parent_; t; t = t->parent_) s = Vector3::Scale(s, t->localScale_);
  return s;
}

Vector3 Transform::TransformPoint(Vector3 local) const {
  return worldMatrix().Apply(local);
}

Vector3 Transform::InverseTransformPoint(Vector3 world) const {
  Affine2D inv;
  if (!worldMatrix().Invert(inv)) return {};
  return inv.Apply(world);
}

Vector3 Transform::TransformVector(Vector3 v) const {
  const Affine2D& m = worldMatrix();
  return {m.a * v.x + m.c * v.y, m.b * v.x + m.d * v.y, v.z};
}

// --- RectTransform ---------------------------------------------------------------------------

Rect RectTransform::parentRect() const {
  if (parent() && parent()->isRect()) return static_cast<const RectTransform*>(parent())->rect();
  return Rect(0, 0, 0, 0);
}

Vector3 RectTransform::localPosition() const {
  return Fresh().local;
}

void RectTransform::set_localPosition(Vector3 p) {
  Moved(localPosition_.z, p.z);
  if (!parent() || !parent()->isRect()) {
    Moved(localPosition_, p);
    return;
  }
  Rect pr = parentRect();
  float refX = pr.x + pr.width * (anchorMin.x + (anchorMax.x - anchorMin.x) * pivot.x);
  float refY = pr.y + pr.height * (anchorMin.y + (anchorMax.y - anchorMin.y) * pivot.y);
  // Reverses the calculation in FreshUnder, so reading localPosition afterwards gives p back,
  // apart from rounding.
  anchoredPosition = {p.x - refX, p.y - refY};
}

Vector2 RectTransform::offsetMin() const {
  return {anchoredPosition.x - sizeDelta.x * pivot.x, anchoredPosition.y - sizeDelta.y * pivot.y};
}
Vector2 RectTransform::offsetMax() const {
  return {anchoredPosition.x + sizeDelta.x * (1 - pivot.x), anchoredPosition.y + sizeDelta.y * (1 - pivot.y)};
}
// Moves the lower edges and keeps offsetMax. With a width of 100, pivot 0.5 and position 0,
// changing x from -50 to -30 gives width 80 and position 10, so the upper edge stays at 50.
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

// Solves the stretch formula for sizeDelta: a width of 180 under a 200 wide parent with anchors at
// 0 and 1 gives -20. Any axis other than 0 means height.
void RectTransform::SetSizeWithCurrentAnchors(int axis, float size) {
  Rect pr = parentRect();
  if (axis == 0)
    sizeDelta.x = size - pr.width * (anchorMax.x - anchorMin.x);
  else
    sizeDelta.y = size - pr.height * (anchorMax.y - anchorMin.y);
}

// Goes around the rect from its minimum corner, up the y axis first. Each corner is transformed
// separately, so rotation is kept.
void RectTransform::GetWorldCorners(Vector3 out[4]) const {
  Rect r = rect();
  out[0] = TransformPoint({r.xMin(), r.yMin(), 0});
  out[1] = TransformPoint({r.xMin(), r.yMax(), 0});
  out[2] = TransformPoint({r.xMax(), r.yMax(), 0});
  out[3] = TransformPoint({r.xMax(), r.yMin(), 0});
}

}  // namespace engine
