#pragma once
#include <cstdint>

#include "engine/Component.h"
#include "engine/Math.h"
#include "engine/Transform.h"
#include "engine/render/Font.h"

namespace engine {

// Sizes a component asks of a layout; negative means "no opinion".
class ILayoutElement {
 public:
  virtual ~ILayoutElement() = default;
  virtual float minWidth() const { return -1; }
  virtual float preferredWidth() const { return -1; }
  virtual float flexibleWidth() const { return -1; }
  virtual float minHeight() const { return -1; }
  virtual float preferredHeight() const { return -1; }
  virtual float flexibleHeight() const { return -1; }
  virtual int32_t layoutPriority() const { return 0; }
  virtual bool ignoreLayout() const { return false; }
};

class LayoutElement : public Behaviour, public ILayoutElement {
 public:
  bool ignoreLayout_ = false;
  float minWidth_ = -1, minHeight_ = -1, preferredWidth_ = -1, preferredHeight_ = -1;
  float flexibleWidth_ = -1, flexibleHeight_ = -1;
  int32_t layoutPriority_ = 1;

  bool ignoreLayout() const override { return ignoreLayout_; }
  void set_ignoreLayout(bool v) { ignoreLayout_ = v; }
  float minWidth() const override { return minWidth_; }
  void set_minWidth(float v) { minWidth_ = v; }
  float minHeight() const override { return minHeight_; }
  void set_minHeight(float v) { minHeight_ = v; }
  float preferredWidth() const override { return preferredWidth_; }
  void set_preferredWidth(float v) { preferredWidth_ = v; }
  float preferredHeight() const override { return preferredHeight_; }
  void set_preferredHeight(float v) { preferredHeight_ = v; }
  float flexibleWidth() const override { return flexibleWidth_; }
  void set_flexibleWidth(float v) { flexibleWidth_ = v; }
  float flexibleHeight() const override { return flexibleHeight_; }
  void set_flexibleHeight(float v) { flexibleHeight_ = v; }
  int32_t layoutPriority() const override { return layoutPriority_; }
};

struct RectOffset {
  int32_t left = 0, right = 0, top = 0, bottom = 0;
  int32_t horizontal() const { return left + right; }
  int32_t vertical() const { return top + bottom; }
};

// Folds values into a 64-bit signature, so "did anything this depends on change" costs no memory.
struct LayoutHash {
  uint64_t h = 1469598103934665603ull;
  void Add(uint64_t v) {
    h ^= v + 0x9e3779b97f4a7c15ull + (h << 6) + (h >> 2);
    h *= 1099511628211ull;
  }
  void Add(float f);
  void Add(Vector2 v) {
    Add(v.x);
    Add(v.y);
  }
  void Add(const void* p) { Add(static_cast<uint64_t>(reinterpret_cast<uintptr_t>(p))); }
};

// Common part of layout groups and size fitters: the live ones are known, and each keeps the
// signature of what it read when it last ran, so an unchanged frame lays nothing out.
class LayoutController {
 public:
  LayoutController();
  LayoutController(const LayoutController&);
  LayoutController& operator=(const LayoutController&) = delete;
  virtual ~LayoutController();
  // Signature of everything the placement reads: sizes, settings, the children and their order.
  virtual uint64_t LayoutSignature() const = 0;
  virtual Behaviour* controllerBehaviour() = 0;
  // Set by MarkLayoutForRebuild: placed again even if the signature did not change.
  bool layoutDirty = false;
  uint64_t lastSignature = 0;

 private:
  size_t index_ = 0;
  friend class LayoutRebuilder;
};

// Places its active children. Sizes are computed bottom-up, then set top-down, width before height.
class LayoutGroup : public Behaviour, public ILayoutElement, public LayoutController {
 public:
  RectOffset padding;
  TextAnchor childAlignment = TextAnchor::UpperLeft;

  float minWidth() const override { return total_[0][0]; }
  float preferredWidth() const override { return total_[0][1]; }
  float flexibleWidth() const override { return total_[0][2]; }
  float minHeight() const override { return total_[1][0]; }
  float preferredHeight() const override { return total_[1][1]; }
  float flexibleHeight() const override { return total_[1][2]; }

  // Layout passes (called by LayoutRebuilder).
  virtual void CalculateLayoutInputHorizontal() = 0;
  virtual void CalculateLayoutInputVertical() = 0;
  virtual void SetLayoutHorizontal() = 0;
  virtual void SetLayoutVertical() = 0;
  // Like the engine's dirty marking: the children are placed again only when something the
  // placement depends on changed (sizes, membership, settings), so a tween moving a child of a
  // group is not undone every frame. Child positions are not inputs.
  bool InputsChanged(int axis);
  uint64_t LayoutSignature() const override;
  Behaviour* controllerBehaviour() override { return this; }

 protected:
  // The laid-out children, in a buffer kept by the group (valid until the next call).
  const std::vector<RectTransform*>& Children() const;
  float StartOffset(int axis, float requiredSpace) const;
  void SetChildAlongAxis(RectTransform* child, int axis, float pos, float size) const;
  void SetChildAlongAxis(RectTransform* child, int axis, float pos) const;
  float total_[2][3] = {{0, 0, -1}, {0, 0, -1}};  // per axis: min, preferred, flexible
  virtual void HashSettings(LayoutHash& h) const;
  // Whether the placement reads the children's layout sizes (not only their rectangles).
  virtual bool readsChildSizes() const { return false; }
  uint64_t lastInputs_[2] = {0, 0};
  mutable std::vector<RectTransform*> kids_;
};

// Children in a row (horizontal) or a column (vertical).
class HorizontalOrVerticalLayoutGroup : public LayoutGroup {
 public:
  void HashSettings(LayoutHash& h) const override;
  bool readsChildSizes() const override { return childControlWidth || childControlHeight; }
  float spacing = 0;
  bool childForceExpandWidth = true;
  bool childForceExpandHeight = true;
  bool childControlWidth = false;
  bool childControlHeight = false;
  bool childScaleWidth = false;
  bool childScaleHeight = false;
  bool reverseArrangement = false;

 protected:
  void CalcAlongAxis(int axis, bool isVertical);
  void SetChildrenAlongAxis(int axis, bool isVertical);
};

class HorizontalLayoutGroup : public HorizontalOrVerticalLayoutGroup {
 public:
  void CalculateLayoutInputHorizontal() override { CalcAlongAxis(0, false); }
  void CalculateLayoutInputVertical() override { CalcAlongAxis(1, false); }
  void SetLayoutHorizontal() override { SetChildrenAlongAxis(0, false); }
  void SetLayoutVertical() override { SetChildrenAlongAxis(1, false); }
};

class VerticalLayoutGroup : public HorizontalOrVerticalLayoutGroup {
 public:
  void CalculateLayoutInputHorizontal() override { CalcAlongAxis(0, true); }
  void CalculateLayoutInputVertical() override { CalcAlongAxis(1, true); }
  void SetLayoutHorizontal() override { SetChildrenAlongAxis(0, true); }
  void SetLayoutVertical() override { SetChildrenAlongAxis(1, true); }
};

class GridLayoutGroup : public LayoutGroup {
 public:
  enum class Corner : int32_t { UpperLeft = 0, UpperRight = 1, LowerLeft = 2, LowerRight = 3 };
  enum class Axis : int32_t { Horizontal = 0, Vertical = 1 };
  enum class Constraint : int32_t { Flexible = 0, FixedColumnCount = 1, FixedRowCount = 2 };
  Corner startCorner = Corner::UpperLeft;
  Axis startAxis = Axis::Horizontal;
  Vector2 cellSize{100, 100};
  Vector2 spacing{0, 0};
  Constraint constraint = Constraint::Flexible;
  int32_t constraintCount = 2;

  void CalculateLayoutInputHorizontal() override;
  void CalculateLayoutInputVertical() override;
  void SetLayoutHorizontal() override { SetCells(0); }
  void SetLayoutVertical() override { SetCells(1); }
  void HashSettings(LayoutHash& h) const override;

 private:
  void SetCells(int axis);
};

// Sizes its own rectangle to what its content asks for.
class ContentSizeFitter : public Behaviour, public LayoutController {
 public:
  enum class FitMode : int32_t { Unconstrained = 0, MinSize = 1, PreferredSize = 2 };
  FitMode horizontalFit = FitMode::Unconstrained;
  FitMode verticalFit = FitMode::Unconstrained;
  uint64_t LayoutSignature() const override;
  Behaviour* controllerBehaviour() override { return this; }
};

// Reads the sizes a rectangle's components ask for (highest priority wins, per value).
class LayoutUtility {
 public:
  static float GetMinSize(const RectTransform* rect, int axis);
  static float GetPreferredSize(const RectTransform* rect, int axis);
  static float GetFlexibleSize(const RectTransform* rect, int axis);
  static float GetMinWidth(const RectTransform* r) { return GetMinSize(r, 0); }
  static float GetPreferredWidth(const RectTransform* r) { return GetPreferredSize(r, 0); }
  static float GetMinHeight(const RectTransform* r) { return GetMinSize(r, 1); }
  static float GetPreferredHeight(const RectTransform* r) { return GetPreferredSize(r, 1); }
};

class LayoutRebuilder {
 public:
  // Lays out the tree of `rect` now, so positions and sizes can be read in the same frame.
  static void ForceRebuildLayoutImmediate(RectTransform* rect);
  // Lays the tree of `rect` out again before the next draw, even if nothing it reads changed.
  static void MarkLayoutForRebuild(RectTransform* rect);
  // `force` places every group's children even when nothing they depend on changed.
  static void RebuildTree(RectTransform* root, bool force = false);
  // Runs pending layout under each of `roots`: only trees where a live group or fitter reads
  // something new (or was marked) are laid out. Returns the number of trees laid out.
  static int32_t RebuildChanged(const std::vector<RectTransform*>& roots);
  // Trees laid out so far (for tests that check an unchanged frame lays nothing out).
  static uint64_t rebuildCount();
};

}  // namespace engine
