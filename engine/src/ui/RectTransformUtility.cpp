/*
 * Converts points between screen, world and a rectangle's local space, and tests or measures
 * rectangles on screen. A null camera means that screen and world coordinates coincide. The hit
 * test builds on the local conversion, so rotated or scaled rectangles are tested in their own
 * axes.
 */
#include "engine/ui/RectTransformUtility.h"

#include <algorithm>

#include "engine/ui/Canvas.h"

namespace engine {
namespace {
Vector3 ToWorld(Vector2 screen, const Camera* cam) {
  if (cam) return cam->ScreenToWorldPoint({screen.x, screen.y, 0});
  return {screen.x, screen.y, 0};
}
}  // namespace

Vector2 RectTransformUtility::WorldToScreenPoint(const Camera* cam, Vector3 world) {
  if (cam) return cam->WorldToScreenPoint(world);
  return world;
}

bool RectTransformUtility::ScreenPointToLocalPointInRectangle(const RectTransform* rect, Vector2 screenPoint,
                                                              const Camera* cam, Vector2& localPoint) {
  // On a null rectangle the output argument is left untouched.
  if (!rect) return false;
  Vector3 local = rect->InverseTransformPoint(ToWorld(screenPoint, cam));
  localPoint = {local.x, local.y};
  return true;
}

bool RectTransformUtility::ScreenPointToWorldPointInRectangle(const RectTransform* rect, Vector2 screenPoint,
                                                              const Camera* cam, Vector3& worldPoint) {
  if (!rect) return false;
  Vector3 w = ToWorld(screenPoint, cam);
  // The rectangle's plane is at its own z.
  w.z = rect->position().z;
  worldPoint = w;
  return true;
}

bool RectTransformUtility::RectangleContainsScreenPoint(const RectTransform* rect, Vector2 screenPoint,
                                                        const Camera* cam) {
  Vector2 local;
  if (!ScreenPointToLocalPointInRectangle(rect, screenPoint, cam, local)) return false;
  Rect r = rect->rect();
  // All four edges count as inside, so a point on an edge shared by two rectangles hits both.
  return local.x >= r.xMin() && local.x <= r.xMax() && local.y >= r.yMin() && local.y <= r.yMax();
}

Rect RectTransformUtility::PixelAdjustRect(const RectTransform* rect) {
  return rect ? rect->rect() : Rect();
}

Rect RectTransformUtility::ScreenBounds(const RectTransform* rect, const Camera* cam) {
  Vector3 c[4];
  rect->GetWorldCorners(c);
  // The bounds start inverted so that the first corner replaces them. A rotated rectangle yields
  // the upright box around its corners.
  float x0 = 1e30f, y0 = 1e30f, x1 = -1e30f, y1 = -1e30f;
  for (auto& w : c) {
    Vector2 s = WorldToScreenPoint(cam, w);
    x0 = std::min(x0, s.x);
    y0 = std::min(y0, s.y);
    x1 = std::max(x1, s.x);
    y1 = std::max(y1, s.y);
  }
  return Rect(x0, y0, x1 - x0, y1 - y0);
}

}  // namespace engine
