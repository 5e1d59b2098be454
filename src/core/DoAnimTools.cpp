/*
 * Computes points on curves from a progress value t, keeping no state.
 */
#include "core/DoAnimTools.h"

using engine::Vector2;
using engine::Vector3;

Vector2 DoAnimTools::Bezier(Vector2 p0, Vector2 p1, Vector2 p2, float t) {
  float u = 1.0f - t;
  return p0 * (u * u) + p1 * (2.0f * t * u) + p2 * (t * t);
}

namespace {
// Zero at t = 0 and 1, peaking at height midway: height 10, t 0.5 gives 4 * (5 - 2.5) = 10.
float Arc(float height, float t) {
  return 4.0f * (height * t - height * t * t);
}
}  // namespace

Vector3 DoAnimTools::Parabola(Vector3 start, Vector3 end, float height, float t) {
  Vector3 mid = Vector3::Lerp(start, end, t);
  return {mid.x, mid.y + Arc(height, t), mid.z};
}

Vector2 DoAnimTools::Parabola(Vector2 start, Vector2 end, float height, float t) {
  Vector2 mid = Vector2::Lerp(start, end, t);
  return {mid.x, mid.y + Arc(height, t)};
}
