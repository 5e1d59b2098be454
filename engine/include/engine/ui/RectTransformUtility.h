#pragma once
#include "engine/Math.h"
#include "engine/Transform.h"

namespace engine {

class Camera;

// Screen <-> rectangle conversions. Screen points are pixels from the bottom-left; `cam` is the
// canvas's event camera (null for overlay canvases).
class RectTransformUtility {
 public:
  static bool RectangleContainsScreenPoint(const RectTransform* rect, Vector2 screenPoint, const Camera* cam = nullptr);
  static bool ScreenPointToLocalPointInRectangle(const RectTransform* rect, Vector2 screenPoint, const Camera* cam,
                                                 Vector2& localPoint);
  static bool ScreenPointToWorldPointInRectangle(const RectTransform* rect, Vector2 screenPoint, const Camera* cam,
                                                 Vector3& worldPoint);
  static Vector2 WorldToScreenPoint(const Camera* cam, Vector3 world);
  static Rect PixelAdjustRect(const RectTransform* rect);
  // Screen-space bounding box of a rectangle (pixels from the bottom-left).
  static Rect ScreenBounds(const RectTransform* rect, const Camera* cam);
};

}  // namespace engine
