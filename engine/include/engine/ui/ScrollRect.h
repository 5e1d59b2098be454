/*
 * Moves a content rectangle under a viewport from drag and wheel events, with optional scrollbars
 * linked to its position. The pointer handlers and LateUpdate share the velocity, the drag flags
 * and the bounds kept here. Position can be read and set as a normalized value per axis, where
 * axis 0 is horizontal and 1 is vertical.
 */
#pragma once
#include "engine/Component.h"
#include "engine/Math.h"
#include "engine/Object.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Selectable.h"

namespace engine {

class Scrollbar;

// Drags its content inside a viewport, with inertia after release and elastic or clamped edges.
class ScrollRect : public MonoBehaviour,
                   public IInitializePotentialDragHandler,
                   public IBeginDragHandler,
                   public IDragHandler,
                   public IEndDragHandler,
                   public IScrollHandler {
 public:
  enum class MovementType : int32_t { Unrestricted = 0, Elastic = 1, Clamped = 2 };
  RectTransform* content = nullptr;
  RectTransform* viewport = nullptr;  // null: this object's rectangle
  bool horizontal = true;
  bool vertical = true;
  MovementType movementType = MovementType::Elastic;
  float elasticity = 0.1f;
  bool inertia = true;
  // At the default, a release at 1000 units per second is down to 135 after one second and about
  // 18 after two.
  float decelerationRate = 0.135f;  // velocity kept after one second
  float scrollSensitivity = 1;
  Scrollbar* horizontalScrollbar = nullptr;
  Scrollbar* verticalScrollbar = nullptr;
  UIEvent<Vector2> onValueChanged;

  ScrollRect() = default;
  ScrollRect(const ScrollRect& o);

  Vector2 velocity() const { return velocity_; }
  void set_velocity(Vector2 v) { velocity_ = v; }
  Vector2 normalizedPosition() const { return {horizontalNormalizedPosition(), verticalNormalizedPosition()}; }
  // The axes are set one after the other, so the vertical call starts from content the horizontal
  // one may already have moved.
  void set_normalizedPosition(Vector2 v) {
    SetNormalizedPosition(v.x, 0);
    SetNormalizedPosition(v.y, 1);
  }
  float horizontalNormalizedPosition() const;
  void set_horizontalNormalizedPosition(float v) { SetNormalizedPosition(v, 0); }
  float verticalNormalizedPosition() const;
  void set_verticalNormalizedPosition(float v) { SetNormalizedPosition(v, 1); }
  // Clears the speed alone: a drag in progress and the content's position stay as they are.
  void StopMovement() { velocity_ = {}; }
  bool dragging() const { return dragging_; }
  RectTransform* viewRect() const;

  void OnInitializePotentialDrag(PointerEventData& e) override;
  void OnBeginDrag(PointerEventData& e) override;
  void OnDrag(PointerEventData& e) override;
  void OnEndDrag(PointerEventData& e) override;
  void OnScroll(PointerEventData& e) override;
  void LateUpdate() override;
  void OnEnable() override;
  void OnDisable() override;
  void RemapReferences(const ObjectRemap& m) override;

  // Content bounds in the viewport's space (for lists that place rows themselves).
  void UpdateBounds() const;
  // Runs UpdateBounds on each call, so a caller that needs both rectangles should not fetch them
  // repeatedly in a loop.
  Rect contentBounds() const {
    UpdateBounds();
    return contentBounds_;
  }
  Rect viewBounds() const {
    UpdateBounds();
    return viewBounds_;
  }

 private:
  void SetNormalizedPosition(float value, int axis);
  void SetContentAnchoredPosition(Vector2 p);
  Vector2 CalculateOffset(Vector2 delta) const;
  void UpdateScrollbars(Vector2 offset);
  void UpdatePrevData();
  static float RubberDelta(float overStretching, float viewSize);

  Vector2 velocity_;
  bool dragging_ = false;
  bool scrolling_ = false;
  Vector2 pointerStartLocalCursor_;
  Vector2 contentStartPosition_;
  Vector2 prevPosition_;
  Rect prevContentBounds_, prevViewBounds_;
  bool hasPrev_ = false;
  // Mutable so the const UpdateBounds can refresh them; read directly, they are as old as its last
  // run.
  mutable Rect contentBounds_, viewBounds_;
  // UIEvent hands out ids from 1, which leaves 0 free for no listener. An id means something only
  // to the scrollbar that issued it, so the bar is remembered beside it: the public scrollbar
  // fields can be pointed at another bar meanwhile.
  int32_t hListener_ = 0, vListener_ = 0;
  Ref<Scrollbar> hListening_, vListening_;
};

}  // namespace engine
