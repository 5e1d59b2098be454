#pragma once
#include <memory>
#include <string>
#include <vector>

#include "engine/Component.h"
#include "engine/Math.h"
#include "engine/Watched.h"

namespace engine {

class Graphic;
class Canvas;
class CanvasGroup;
class Mask;
class RectMask2D;
class LayoutGroup;
class ContentSizeFitter;
class ILayoutElement;
class Behaviour;

// 2-D affine map plus a z offset; enough for a world drawn in a plane.
struct Affine2D {
  float a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0, tz = 0;
  Vector3 Apply(Vector3 p) const { return {a * p.x + c * p.y + tx, b * p.x + d * p.y + ty, p.z + tz}; }
  Affine2D operator*(const Affine2D& o) const {
    Affine2D r;
    r.a = a * o.a + c * o.b;
    r.b = b * o.a + d * o.b;
    r.c = a * o.c + c * o.d;
    r.d = b * o.c + d * o.d;
    r.tx = a * o.tx + c * o.ty + tx;
    r.ty = b * o.tx + d * o.ty + ty;
    r.tz = tz + o.tz;
    return r;
  }
  bool Invert(Affine2D& out) const;
};

// The UI components of one object, looked up once per change of its component list (the UI
// passes read them every frame).
struct UiComponents {
  static constexpr int kGraphics = 4;
  Graphic* graphics[kGraphics] = {};
  int32_t graphicCount = 0;
  bool moreGraphics = false;  // more than kGraphics: walk the components
  Canvas* canvas = nullptr;
  CanvasGroup* group = nullptr;
  Mask* mask = nullptr;
  RectMask2D* rectMask = nullptr;
  LayoutGroup* layoutGroup = nullptr;
  ContentSizeFitter* fitter = nullptr;
  // Components answering layout sizes, with their Behaviour side (null when not one).
  static constexpr int kElements = 4;
  ILayoutElement* elements[kElements] = {};
  Behaviour* elementBehaviours[kElements] = {};
  int32_t elementCount = 0;
  bool moreElements = false;
  uint64_t key = 0;      // the component list these were found in
  uint64_t version = 0;  // GameObject::componentsVersion() when last checked
};

// Position, rotation about z and scale, in a tree. A transform owns the objects of its children.
class Transform : public Component {
 public:
  Transform();
  Transform(const Transform& o);  // copies values only, never the children
  bool isRect() const { return isRect_; }
  ~Transform() override;

  Transform* parent() const { return parent_; }
  void SetParent(Transform* p, bool worldPositionStays = true);
  Transform* root() const;
  int32_t childCount() const { return static_cast<int32_t>(children_.size()); }
  Transform* GetChild(int32_t index) const;
  // "a/b/c" relative to this transform; null when any step is missing.
  Transform* Find(const std::string& path) const;
  bool IsChildOf(const Transform* p) const;
  int32_t GetSiblingIndex() const;
  void SetSiblingIndex(int32_t index);
  void SetAsFirstSibling() { SetSiblingIndex(0); }
  void SetAsLastSibling();
  void DetachChildren();
  // Takes ownership of a detached object and makes it the last child (how detached trees are built).
  GameObject* Adopt(std::unique_ptr<GameObject> child, bool worldPositionStays = false);

  virtual Vector3 localPosition() const { return localPosition_; }
  virtual void set_localPosition(Vector3 p) { Moved(localPosition_, p); }
  Vector3 position() const;
  void set_position(Vector3 p);
  // Only the z angle is kept: everything is drawn in a plane.
  Vector3 localEulerAngles() const { return {0, 0, eulerZ_}; }
  void set_localEulerAngles(Vector3 e) { Moved(eulerZ_, e.z); }
  Vector3 eulerAngles() const;
  void set_eulerAngles(Vector3 e);
  Vector3 localScale() const { return localScale_; }
  void set_localScale(Vector3 s) { Moved(localScale_, s); }
  Vector3 lossyScale() const;

  Vector3 TransformPoint(Vector3 local) const;
  Vector3 InverseTransformPoint(Vector3 world) const;
  Vector3 TransformVector(Vector3 v) const;
  void Translate(Vector3 delta) { set_position(position() + delta); }

  const std::vector<std::unique_ptr<GameObject>>& children() const { return children_; }

  // Local-to-world map, cached: recomputed only when this transform's values, its parent or a
  // parent's values changed (found by comparing them, as the values are plain fields).
  const Affine2D& worldMatrix() const { return Fresh().world; }
  // Changes whenever the cached matrix (or rectangle) of this transform is recomputed.
  uint64_t cacheStamp() const { return Fresh().stamp; }
  // The same, for a walk down the tree that has just refreshed the parent: one check instead of
  // one per ancestor. Wrong if the parent's cache is stale.
  uint64_t cacheStampBelowFresh() const;
  // Count of cache recomputations of every transform so far: unchanged means nothing moved.
  static uint64_t recomputations();
  // Bumped when objects join, leave, move in the tree or change activity.
  static uint64_t hierarchyVersion();
  static void TouchHierarchy();
  // Defined by the UI.
  const UiComponents& uiComponents() const;

  // While one lives, no transform may change (a draw walk): a transform checked once is not checked
  // again, so asking a deep node does not climb its whole chain each time. Nested scopes join the
  // outer one.
  class StillScope {
   public:
    StillScope();
    ~StillScope();
    StillScope(const StillScope&) = delete;
    StillScope& operator=(const StillScope&) = delete;

   private:
    bool outer_;
  };

 protected:
  // Writes a value of the transform, counting a change of the picture when it differs.
  template <class V>
  static void Moved(V& field, const V& v) {
    if (!(field == v)) DrawChanges::Mark();
    field = v;
  }
  Vector3 localPosition_{};
  float eulerZ_ = 0;
  Vector3 localScale_{1, 1, 1};
  bool isRect_ = false;

  static constexpr int kKeySize = 17;
  struct Cache {
    Affine2D world;
    Rect rect;
    Vector3 local;
    uint64_t stamp = 0;  // 0: not computed
    uint64_t parentStamp = 0;
    const Transform* parent = nullptr;
    float key[kKeySize] = {};
    uint64_t walk = 0;  // the still walk it was last checked in
    Cache() = default;
    Cache(const Cache&) {}  // a copy is another transform: it computes its own
    Cache& operator=(const Cache&) {
      stamp = 0;
      walk = 0;
      return *this;
    }
  };
  const Cache& Fresh() const;
  const Cache& FreshUnder(uint64_t parentStamp) const;
  mutable Cache cache_;
  mutable UiComponents ui_;

 private:
  friend class GameObject;
  friend class SceneManager;
  Transform* parent_ = nullptr;
  std::vector<std::unique_ptr<GameObject>> children_;
};

// UI transform: a rectangle placed by anchors in the parent's rectangle.
class RectTransform : public Transform {
 public:
  RectTransform() { isRect_ = true; }
  RectTransform(const RectTransform&) = default;

  WatchedVector2 anchorMin = Vector2(0.5f, 0.5f);
  WatchedVector2 anchorMax = Vector2(0.5f, 0.5f);
  WatchedVector2 pivot = Vector2(0.5f, 0.5f);
  WatchedVector2 anchoredPosition;
  WatchedVector2 sizeDelta = Vector2(100, 100);

  Vector3 localPosition() const override;
  void set_localPosition(Vector3 p) override;

  // The rectangle in local space, its origin at the pivot.
  Rect rect() const { return Fresh().rect; }
  Vector2 offsetMin() const;
  Vector2 offsetMax() const;
  void set_offsetMin(Vector2 v);
  void set_offsetMax(Vector2 v);
  void SetSizeWithCurrentAnchors(int axis, float size);
  // Bottom-left, top-left, top-right, bottom-right, in world space.
  void GetWorldCorners(Vector3 out[4]) const;
  // Size of the parent's rectangle (the screen's reference size at a root).
  Rect parentRect() const;
  float anchoredPositionZ() const { return localPosition_.z; }
};

}  // namespace engine
