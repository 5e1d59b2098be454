/*
 * Scrolls a content rectangle behind a view by changing its anchoredPosition. Drags, the wheel and
 * linked scrollbars move it directly; LateUpdate then adds spring-back and inertia, updates the
 * scrollbars and raises onValueChanged if anything moved. The geometry is worked out in the view's
 * local space and cached in viewBounds_ and contentBounds_, so UpdateBounds has to run before they
 * are read. While dragging_ is set, LateUpdate only measures velocity and leaves the position to
 * OnDrag.
 */
#include "engine/ui/ScrollRect.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/GameObject.h"
#include "engine/Time.h"
#include "engine/ui/Layout.h"
#include "engine/ui/RectTransformUtility.h"

namespace engine {
namespace {

// One step of a critically damped spring, where e approximates exp(-x). From rest at 0 towards 100
// with smoothTime and dt both 0.1, x is 2 and e is 1/6.8, giving a position near 55.9 and a
// velocity near 588. The caller keeps velocity between steps, and dt must be above zero.
float SmoothDamp(float current, float target, float& velocity, float smoothTime, float dt) {
  // An elasticity of zero would otherwise divide by zero below.
  smoothTime = std::max(0.0001f, smoothTime);
  float omega = 2.0f / smoothTime;
  float x = omega * dt;
  float e = 1.0f / (1.0f + x + 0.48f * x * x + 0.235f * x * x * x);
  float change = current - target;
  float temp = (velocity + omega * change) * dt;
  velocity = (velocity - omega * temp) * e;
  float out = target + (change + temp) * e;
  // True when the step reached or passed the target from either side. It then stops there, and the
  // velocity comes out as zero.
  if ((target - current > 0) == (out > target)) {
    out = target;
    velocity = (out - target) / dt;
  }
  return out;
}

// Returns a reference, so assigning to Axis(v, a) changes the vector itself. Axis 0 is x and 1 is
// y.
float& Axis(Vector2& v, int a) {
  return a == 0 ? v.x : v.y;
}
Watched<float>& Axis(WatchedVector2& v, int a) {
  return a == 0 ? v.x : v.y;
}

}  // namespace

// Copies settings and references only. Drag state, velocity, listener handles and last frame's
// bounds start fresh, and so does onValueChanged. A new setting has to be added to this list or
// copies will lose it.
ScrollRect::ScrollRect(const ScrollRect& o)
    : MonoBehaviour(o),
      content(o.content),
      viewport(o.viewport),
      horizontal(o.horizontal),
      vertical(o.vertical),
      movementType(o.movementType),
      elasticity(o.elasticity),
      inertia(o.inertia),
      decelerationRate(o.decelerationRate),
      scrollSensitivity(o.scrollSensitivity),
      horizontalScrollbar(o.horizontalScrollbar),
      verticalScrollbar(o.verticalScrollbar) {}

void ScrollRect::RemapReferences(const ObjectRemap& m) {
  content = m(content);
  viewport = m(viewport);
  horizontalScrollbar = m(horizontalScrollbar);
  verticalScrollbar = m(verticalScrollbar);
}

RectTransform* ScrollRect::viewRect() const {
  return viewport ? viewport : rectTransform();
}

// Const, yet it refreshes the cached bounds, which the other const methods rely on. The content's
// world corners are brought into the view's space and boxed, so its scale and rotation are
// included.
void ScrollRect::UpdateBounds() const {
  RectTransform* view = viewRect();
  if (!view) return;
  Transform::StillScope still;  // only read here: the view's chain is checked once, not at every corner
  viewBounds_ = view->rect();
  if (!content) {
    contentBounds_ = Rect();
    return;
  }
  Vector3 c[4];
  content->GetWorldCorners(c);
  float x0 = 1e30f, y0 = 1e30f, x1 = -1e30f, y1 = -1e30f;
  for (auto& w : c) {
    Vector3 l = view->InverseTransformPoint(w);
    x0 = std::min(x0, l.x);
    y0 = std::min(y0, l.y);
    x1 = std::max(x1, l.x);
    y1 = std::max(y1, l.y);
  }
  Rect b(x0, y0, x1 - x0, y1 - y0);
  // Content smaller than the view is kept where its pivot says, like a view-sized box.
  Vector2 pivot = content->pivot;
  // With a view 100 wide, content 60 wide and pivot.x 0.5, the box grows by 40 and starts 20
  // further left. Pivot 0 adds the space on the right, pivot 1 on the left.
  if (b.width < viewBounds_.width) {
    float diff = viewBounds_.width - b.width;
    b.x -= diff * pivot.x;
    b.width = viewBounds_.width;
  }
  if (b.height < viewBounds_.height) {
    float diff = viewBounds_.height - b.height;
    b.y -= diff * pivot.y;
    b.height = viewBounds_.height;
  }
  contentBounds_ = b;
}

// Returns the correction that would close the gap at the view's edge if the content were moved by
// delta; nothing is moved here. View 0..100, content 0..300 and a delta of 20 leave 20 empty on
// the left, so offset.x is -20. UpdateBounds makes the content box at least view-sized, so just
// one side per axis can have a gap. Gaps up to 0.001 are taken as rounding.
Vector2 ScrollRect::CalculateOffset(Vector2 delta) const {
  Vector2 offset;
  if (movementType == MovementType::Unrestricted) return offset;
  UpdateBounds();
  Vector2 mn = contentBounds_.min(), mx = contentBounds_.max();
  if (horizontal) {
    mn.x += delta.x;
    mx.x += delta.x;
    float maxOffset = viewBounds_.xMax() - mx.x, minOffset = viewBounds_.xMin() - mn.x;
    if (minOffset < -0.001f)
      offset.x = minOffset;
    else if (maxOffset > 0.001f)
      offset.x = maxOffset;
  }
  if (vertical) {
    mn.y += delta.y;
    mx.y += delta.y;
    float maxOffset = viewBounds_.yMax() - mx.y, minOffset = viewBounds_.yMin() - mn.y;
    if (maxOffset > 0.001f)
      offset.y = maxOffset;
    else if (minOffset < -0.001f)
      offset.y = minOffset;
  }
  return offset;
}

// Softens a pull past the edge: the result keeps the sign of over and stays below viewSize however
// far the pull goes. A pull of 100 in a view of 100 gives about 35.5.
float ScrollRect::RubberDelta(float over, float viewSize) {
  if (viewSize <= 0) return 0;
  return (1 - 1 / ((std::fabs(over) * 0.55f / viewSize) + 1)) * viewSize * Mathf::Sign(over);
}

// An axis that isn't enabled keeps its present position, so callers may pass a full vector.
void ScrollRect::SetContentAnchoredPosition(Vector2 p) {
  if (!content) return;
  if (!horizontal) p.x = content->anchoredPosition.x;
  if (!vertical) p.y = content->anchoredPosition.y;
  content->anchoredPosition = p;
}

// Stops content still gliding from an earlier fling, without waiting for a drag to begin.
void ScrollRect::OnInitializePotentialDrag(PointerEventData&) {
  velocity_ = {};
}

void ScrollRect::OnBeginDrag(PointerEventData& e) {
  if (e.button != PointerEventData::InputButton::Left || !isActiveAndEnabled() || !content) return;
  UpdateBounds();
  pointerStartLocalCursor_ = {};
  RectTransformUtility::ScreenPointToLocalPointInRectangle(viewRect(), e.position, e.pressEventCamera(),
                                                           pointerStartLocalCursor_);
  // Pointer and content starts are kept as a pair; OnDrag measures from them rather than adding up
  // small moves, so errors don't build up.
  contentStartPosition_ = content->anchoredPosition;
  dragging_ = true;
}

void ScrollRect::OnEndDrag(PointerEventData& e) {
  if (e.button != PointerEventData::InputButton::Left) return;
  // velocity_ is kept, and LateUpdate carries on from it as inertia.
  dragging_ = false;
}

void ScrollRect::OnDrag(PointerEventData& e) {
  if (!dragging_ || e.button != PointerEventData::InputButton::Left || !isActiveAndEnabled() || !content) return;
  Vector2 local;
  if (!RectTransformUtility::ScreenPointToLocalPointInRectangle(viewRect(), e.position, e.pressEventCamera(), local))
    return;
  UpdateBounds();
  Vector2 pointerDelta = local - pointerStartLocalCursor_;
  Vector2 position = contentStartPosition_ + pointerDelta;
  // How far the wanted position would overshoot. Adding it puts the content exactly on the edge;
  // Elastic then gives part back. In a view 100 wide, a pull 100 too far has offset -100 and ends
  // about 35.5 past the edge.
  Vector2 offset = CalculateOffset(position - content->anchoredPosition);
  position += offset;
  if (movementType == MovementType::Elastic) {
    if (offset.x != 0) position.x -= RubberDelta(offset.x, viewBounds_.width);
    if (offset.y != 0) position.y -= RubberDelta(offset.y, viewBounds_.height);
  }
  SetContentAnchoredPosition(position);
}

void ScrollRect::OnScroll(PointerEventData& e) {
  if (!isActiveAndEnabled() || !content) return;
  UpdateBounds();
  Vector2 delta = e.scrollDelta;
  delta.y *= -1;
  // With one axis enabled, the stronger wheel direction drives it, so an ordinary vertical wheel
  // also scrolls a horizontal list.
  if (vertical && !horizontal) {
    if (std::fabs(delta.x) > std::fabs(delta.y)) delta.y = delta.x;
    delta.x = 0;
  }
  if (horizontal && !vertical) {
    if (std::fabs(delta.y) > std::fabs(delta.x)) delta.x = delta.y;
    delta.y = 0;
  }
  // Wheel up moves the content down (shows what is above).
  Vector2 position = content->anchoredPosition + Vector2(delta.x, delta.y) * scrollSensitivity;
  // Elastic content may go past the edge here; LateUpdate brings it back.
  if (movementType == MovementType::Clamped) position += CalculateOffset(position - content->anchoredPosition);
  SetContentAnchoredPosition(position);
  UpdateBounds();
}

void ScrollRect::LateUpdate() {
  if (!content) return;
  UpdateBounds();
  // Unscaled time, so scrolling keeps working while the game's time is slowed or stopped.
  float dt = Time::unscaledDeltaTime;
  Vector2 offset = CalculateOffset({});
  if (dt > 0 && !dragging_ && (offset.x != 0 || offset.y != 0 || velocity_.x != 0 || velocity_.y != 0)) {
    Vector2 position = content->anchoredPosition;
    for (int axis = 0; axis < 2; ++axis) {
      // Decided for each axis on its own: one can spring back while the other still glides.
      if (movementType == MovementType::Elastic && Axis(offset, axis) != 0) {
        float speed = Axis(velocity_, axis);
        float smooth = elasticity;
        if (scrolling_) smooth *= 3;
        float cur = Axis(content->anchoredPosition, axis);
        Axis(position, axis) = SmoothDamp(cur, cur + Axis(offset, axis), speed, smooth, dt);
        // Slower than one unit a second counts as rest, so the movement ends instead of creeping
        // on.
        if (std::fabs(speed) < 1) speed = 0;
        Axis(velocity_, axis) = speed;
      } else if (inertia) {
        // Raising the rate to dt makes the slowdown independent of the frame rate: at 0.135, one
        // step of a second and two of half a second both leave 13.5% of the speed.
        Axis(velocity_, axis) *= std::pow(decelerationRate, dt);
        if (std::fabs(Axis(velocity_, axis)) < 1) Axis(velocity_, axis) = 0;
        Axis(position, axis) += Axis(velocity_, axis) * dt;
      } else {
        Axis(velocity_, axis) = 0;
      }
    }
    if (movementType == MovementType::Clamped) {
      // Inertia may have carried the content over the edge in this step, so the new position is
      // checked again before it is set.
      offset = CalculateOffset(position - content->anchoredPosition);
      position += offset;
    }
    SetContentAnchoredPosition(position);
  }
  if (dragging_ && inertia && dt > 0) {
    Vector2 newVelocity = (content->anchoredPosition - prevPosition_) / dt;
    // Blends towards the latest speed, a fifth of the way at a dt of 0.02, so one uneven frame
    // just before release doesn't decide the fling.
    velocity_ = Vector2::Lerp(velocity_, newVelocity, dt * 10);
  }
  UpdateBounds();
  if (!hasPrev_ || !(viewBounds_ == prevViewBounds_) || !(contentBounds_ == prevContentBounds_) ||
      !(content->anchoredPosition == prevPosition_)) {
    UpdateScrollbars(offset);
    // Not raised on the first pass after OnEnable, which only brings the scrollbars into line.
    if (hasPrev_) onValueChanged.Invoke(normalizedPosition());
    UpdatePrevData();
  }
  scrolling_ = false;
}

void ScrollRect::UpdatePrevData() {
  prevPosition_ = content ? content->anchoredPosition.get() : Vector2{};
  prevViewBounds_ = viewBounds_;
  prevContentBounds_ = contentBounds_;
  hasPrev_ = true;
}

// The handle shows the visible share of the content and shrinks during overshoot: view 100,
// content 400 and an offset of 20 give 0.2 instead of 0.25. Values are set without notifying, or
// the scrollbar would call back into SetNormalizedPosition.
void ScrollRect::UpdateScrollbars(Vector2 offset) {
  if (horizontalScrollbar) {
    float size =
        contentBounds_.width > 0 ? Mathf::Clamp01((viewBounds_.width - std::fabs(offset.x)) / contentBounds_.width) : 1;
    horizontalScrollbar->set_size(size);
    horizontalScrollbar->SetValueWithoutNotify(horizontalNormalizedPosition());
  }
  if (verticalScrollbar) {
    float size = contentBounds_.height > 0
                     ? Mathf::Clamp01((viewBounds_.height - std::fabs(offset.y)) / contentBounds_.height)
                     : 1;
    verticalScrollbar->set_size(size);
    verticalScrollbar->SetValueWithoutNotify(verticalNormalizedPosition());
  }
}

void ScrollRect::OnEnable() {
  Ref<ScrollRect> self(this);
  if (horizontalScrollbar) {
    // Remembers which scrollbar was subscribed to, since the public field may point elsewhere by
    // the time OnDisable removes the listener.
    hListening_ = horizontalScrollbar;
    hListener_ = horizontalScrollbar->onValueChanged.AddListener([self](float v) {
      if (self) self->SetNormalizedPosition(v, 0);
    });
  }
  if (verticalScrollbar) {
    vListening_ = verticalScrollbar;
    vListener_ = verticalScrollbar->onValueChanged.AddListener([self](float v) {
      if (self) self->SetNormalizedPosition(v, 1);
    });
  }
  hasPrev_ = false;
}

void ScrollRect::OnDisable() {
  // Only remove from scrollbars that still exist and are still ours.
  if (hListening_) hListening_->onValueChanged.RemoveListener(hListener_);
  if (vListening_) vListening_->onValueChanged.RemoveListener(vListener_);
  hListening_.reset();
  vListening_.reset();
  dragging_ = false;
  scrolling_ = false;
  velocity_ = {};
}

// 0 means the left edges meet and 1 the right edges; overshoot goes outside that range. View
// 0..100 and content -50..250 give 50/200, or 0.25. Content that can't scroll would divide by
// zero, so it gets 0 or 1.
float ScrollRect::horizontalNormalizedPosition() const {
  UpdateBounds();
  if (contentBounds_.width <= viewBounds_.width || Mathf::Approximately(contentBounds_.width, viewBounds_.width))
    return viewBounds_.xMin() > contentBounds_.xMin() ? 1.0f : 0.0f;
  return (viewBounds_.xMin() - contentBounds_.xMin()) / (contentBounds_.width - viewBounds_.width);
}

float ScrollRect::verticalNormalizedPosition() const {
  UpdateBounds();
  if (contentBounds_.height <= viewBounds_.height || Mathf::Approximately(contentBounds_.height, viewBounds_.height))
    return viewBounds_.yMin() > contentBounds_.yMin() ? 1.0f : 0.0f;
  return (viewBounds_.yMin() - contentBounds_.yMin()) / (contentBounds_.height - viewBounds_.height);
}

// The reverse of the two getters: with the view starting at 0, 200 units hidden and a value of
// 0.25, the content has to start at -50. Axis 0 is horizontal and 1 vertical.
void ScrollRect::SetNormalizedPosition(float value, int axis) {
  if (!content) return;
  UpdateBounds();
  float contentSize = axis == 0 ? contentBounds_.width : contentBounds_.height;
  float viewSize = axis == 0 ? viewBounds_.width : viewBounds_.height;
  float hidden = contentSize - viewSize;
  float contentMin = (axis == 0 ? viewBounds_.xMin() : viewBounds_.yMin()) - value * hidden;
  float cur = axis == 0 ? contentBounds_.xMin() : contentBounds_.yMin();
  // Bounds are in the view's space; anchored position moves in the content parent's space (same scale here).
  Vector2 p = content->anchoredPosition;
  float delta = contentMin - cur;
  Vector3 worldDelta = viewRect()->TransformVector(axis == 0 ? Vector3(delta, 0, 0) : Vector3(0, delta, 0));
  Transform* parent = content->parent();
  Vector3 localDelta = worldDelta;
  if (parent) {
    // Converting two points and subtracting cancels the parent's own position and leaves just the
    // direction and length of the move.
    Vector3 a = parent->InverseTransformPoint({0, 0, 0}), b = parent->InverseTransformPoint(worldDelta);
    localDelta = b - a;
  }
  float d = axis == 0 ? localDelta.x : localDelta.y;
  if (std::fabs(d) > 0.01f) {
    Axis(p, axis) += d;
    content->anchoredPosition = p;
    // Inertia on this axis is dropped, or it would carry the content away from the position just
    // set.
    velocity_ = axis == 0 ? Vector2(0, velocity_.y) : Vector2(velocity_.x, 0);
    UpdateBounds();
  }
}

}  // namespace engine
