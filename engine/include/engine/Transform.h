#pragma once
#include <memory>
#include <string>
#include <vector>

#include "engine/Component.h"
#include "engine/Math.h"

namespace engine {

// Position, rotation about z and scale, in a tree. A transform owns the objects of its children.
class Transform : public Component {
 public:
  Transform() = default;
  Transform(const Transform& o);  // copies values only, never the children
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
  virtual void set_localPosition(Vector3 p) { localPosition_ = p; }
  Vector3 position() const;
  void set_position(Vector3 p);
  // Only the z angle is kept: everything is drawn in a plane.
  Vector3 localEulerAngles() const { return {0, 0, eulerZ_}; }
  void set_localEulerAngles(Vector3 e) { eulerZ_ = e.z; }
  Vector3 eulerAngles() const;
  void set_eulerAngles(Vector3 e);
  Vector3 localScale() const { return localScale_; }
  void set_localScale(Vector3 s) { localScale_ = s; }
  Vector3 lossyScale() const;

  Vector3 TransformPoint(Vector3 local) const;
  Vector3 InverseTransformPoint(Vector3 world) const;
  Vector3 TransformVector(Vector3 v) const;
  void Translate(Vector3 delta) { set_position(position() + delta); }

  const std::vector<std::unique_ptr<GameObject>>& children() const { return children_; }

 protected:
  Vector3 localPosition_{};
  float eulerZ_ = 0;
  Vector3 localScale_{1, 1, 1};

 private:
  friend class GameObject;
  friend class SceneManager;
  Transform* parent_ = nullptr;
  std::vector<std::unique_ptr<GameObject>> children_;
};

// UI transform: a rectangle placed by anchors in the parent's rectangle.
class RectTransform : public Transform {
 public:
  RectTransform() = default;
  RectTransform(const RectTransform&) = default;

  Vector2 anchorMin{0.5f, 0.5f};
  Vector2 anchorMax{0.5f, 0.5f};
  Vector2 pivot{0.5f, 0.5f};
  Vector2 anchoredPosition{};
  Vector2 sizeDelta{100, 100};

  Vector3 localPosition() const override;
  void set_localPosition(Vector3 p) override;

  // The rectangle in local space, its origin at the pivot.
  Rect rect() const;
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
