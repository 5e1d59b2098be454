#pragma once
#include "engine/Math.h"

// Points of curved flight paths, sampled by the reward fly animations.
class DoAnimTools {
 public:
  // Quadratic Bezier with control point p1; t is not clamped.
  static engine::Vector2 Bezier(engine::Vector2 p0, engine::Vector2 p1, engine::Vector2 p2, float t);
  // Straight line with t clamped to [0, 1], plus 4 (h t - h t^2) on y from the unclamped t.
  static engine::Vector3 Parabola(engine::Vector3 start, engine::Vector3 end, float height, float t);
  static engine::Vector2 Parabola(engine::Vector2 start, engine::Vector2 end, float height, float t);
};

class ColorExtension {
 public:
  static engine::Color GetNewColorWithDifferentAlpha(engine::Color color, float alpha) {
    color.a = alpha;
    return color;
  }
};
