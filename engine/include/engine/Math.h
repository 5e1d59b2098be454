/*
 * Gives the engine its small value types for vectors, colours and rectangles, plus scalar helpers
 * for clamping, blending, rounding and wrapping. The types hold plain floats and share no state,
 * so calls can come in any order. Lerp functions clamp t to 0..1, while the LerpUnclamped forms
 * extrapolate beyond the end points. The types' == compares floats exactly, so results reached by
 * different arithmetic can differ in the last bit; Mathf::Approximately is the tolerant test for
 * scalars.
 */
#pragma once
#include <algorithm>
#include <cmath>
#include <cstdint>

namespace engine {

struct Vector2 {
  float x = 0, y = 0;
  constexpr Vector2() = default;
  constexpr Vector2(float x_, float y_) : x(x_), y(y_) {}
  static constexpr Vector2 zero() { return {0, 0}; }
  static constexpr Vector2 one() { return {1, 1}; }
  constexpr Vector2 operator+(Vector2 o) const { return {x + o.x, y + o.y}; }
  constexpr Vector2 operator-(Vector2 o) const { return {x - o.x, y - o.y}; }
  constexpr Vector2 operator-() const { return {-x, -y}; }
  constexpr Vector2 operator*(float s) const { return {x * s, y * s}; }
  // Divides without a zero check, so callers must rule out s == 0 themselves, as normalized and
  // MoveTowards do.
  constexpr Vector2 operator/(float s) const { return {x / s, y / s}; }
  Vector2& operator+=(Vector2 o) {
    x += o.x;
    y += o.y;
    return *this;
  }
  Vector2& operator-=(Vector2 o) {
    x -= o.x;
    y -= o.y;
    return *this;
  }
  Vector2& operator*=(float s) {
    x *= s;
    y *= s;
    return *this;
  }
  constexpr bool operator==(const Vector2&) const = default;
  float magnitude() const { return std::sqrt(x * x + y * y); }
  // Skips the square root, which is enough for comparing lengths; compare it with a squared limit.
  float sqrMagnitude() const { return x * x + y * y; }
  Vector2 normalized() const {
    float m = magnitude();
    // Vectors of length 1e-5 or less become zero, which avoids dividing by zero or blowing
    // rounding noise up to unit length. Callers must therefore accept a result that isn't unit
    // length.
    return m > 1e-5f ? Vector2{x / m, y / m} : Vector2{};
  }
  static Vector2 Scale(Vector2 a, Vector2 b) { return {a.x * b.x, a.y * b.y}; }
  static float Distance(Vector2 a, Vector2 b) { return (a - b).magnitude(); }
  static float Dot(Vector2 a, Vector2 b) { return a.x * b.x + a.y * b.y; }
  static Vector2 Lerp(Vector2 a, Vector2 b, float t) {
    t = std::clamp(t, 0.0f, 1.0f);
    return {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t};
  }
  static Vector2 LerpUnclamped(Vector2 a, Vector2 b, float t) { return {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t}; }
  static Vector2 MoveTowards(Vector2 current, Vector2 target, float maxDelta) {
    Vector2 d = target - current;
    float m = d.magnitude();
    // Returning the target itself prevents overshoot and lands on it exactly. The m == 0 test
    // still matters when maxDelta is negative, since the division below would then be 0/0.
    if (m <= maxDelta || m == 0) return target;
    // From (0,0) to (3,4) with maxDelta 2, m is 5 and the step is (1.2, 1.6).
    return current + d / m * maxDelta;
  }
};
inline constexpr Vector2 operator*(float s, Vector2 v) {
  return v * s;
}

struct Vector3 {
  float x = 0, y = 0, z = 0;
  constexpr Vector3() = default;
  constexpr Vector3(float x_, float y_, float z_ = 0) : x(x_), y(y_), z(z_) {}
  // Both this and the conversion below are implicit, so in mixed arithmetic the left operand
  // decides the result: Vector3 + Vector2 keeps z, while Vector2 + Vector3 drops it.
  constexpr Vector3(Vector2 v) : x(v.x), y(v.y), z(0) {}
  constexpr operator Vector2() const { return {x, y}; }
  static constexpr Vector3 zero() { return {0, 0, 0}; }
  static constexpr Vector3 one() { return {1, 1, 1}; }
  constexpr Vector3 operator+(Vector3 o) const { return {x + o.x, y + o.y, z + o.z}; }
  constexpr Vector3 operator-(Vector3 o) const { return {x - o.x, y - o.y, z - o.z}; }
  constexpr Vector3 operator-() const { return {-x, -y, -z}; }
  constexpr Vector3 operator*(float s) const { return {x * s, y * s, z * s}; }
  constexpr Vector3 operator/(float s) const { return {x / s, y / s, z / s}; }
  Vector3& operator+=(Vector3 o) {
    x += o.x;
    y += o.y;
    z += o.z;
    return *this;
  }
  Vector3& operator-=(Vector3 o) {
    x -= o.x;
    y -= o.y;
    z -= o.z;
    return *this;
  }
  constexpr bool operator==(const Vector3&) const = default;
  float magnitude() const { return std::sqrt(x * x + y * y + z * z); }
  Vector3 normalized() const {
    float m = magnitude();
    return m > 1e-5f ? *this / m : Vector3{};
  }
  static float Distance(Vector3 a, Vector3 b) { return (a - b).magnitude(); }
  static Vector3 Lerp(Vector3 a, Vector3 b, float t) {
    t = std::clamp(t, 0.0f, 1.0f);
    return a + (b - a) * t;
  }
  static Vector3 LerpUnclamped(Vector3 a, Vector3 b, float t) { return a + (b - a) * t; }
  static Vector3 Scale(Vector3 a, Vector3 b) { return {a.x * b.x, a.y * b.y, a.z * b.z}; }
};
inline constexpr Vector3 operator*(float s, Vector3 v) {
  return v * s;
}

struct Vector4 {
  float x = 0, y = 0, z = 0, w = 0;
  constexpr Vector4() = default;
  constexpr Vector4(float x_, float y_, float z_, float w_) : x(x_), y(y_), z(z_), w(w_) {}
  constexpr bool operator==(const Vector4&) const = default;
};

struct Color {
  // A default colour is opaque white, the neutral value for the component-wise product below.
  float r = 1, g = 1, b = 1, a = 1;
  constexpr Color() = default;
  constexpr Color(float r_, float g_, float b_, float a_ = 1) : r(r_), g(g_), b(b_), a(a_) {}
  static constexpr Color white() { return {1, 1, 1, 1}; }
  static constexpr Color black() { return {0, 0, 0, 1}; }
  static constexpr Color clear() { return {0, 0, 0, 0}; }
  static constexpr Color red() { return {1, 0, 0, 1}; }
  static constexpr Color green() { return {0, 1, 0, 1}; }
  static constexpr Color yellow() { return {1, 0.92f, 0.016f, 1}; }
  static constexpr Color gray() { return {0.5f, 0.5f, 0.5f, 1}; }
  constexpr bool operator==(const Color&) const = default;
  static Color Lerp(Color x, Color y, float t) {
    t = std::clamp(t, 0.0f, 1.0f);
    return {x.r + (y.r - x.r) * t, x.g + (y.g - x.g) * t, x.b + (y.b - x.b) * t, x.a + (y.a - x.a) * t};
  }
  // Multiplies alpha as well and doesn't clamp, so components above 1 carry through.
  Color operator*(Color o) const { return {r * o.r, g * o.g, b * o.b, a * o.a}; }
  // "#RRGGBB" or "#RRGGBBAA"; false leaves the colour untouched.
  static bool TryParseHtmlString(const char* text, Color& out);
};

struct Rect {
  float x = 0, y = 0, width = 0, height = 0;
  constexpr Rect() = default;
  constexpr Rect(float x_, float y_, float w, float h) : x(x_), y(y_), width(w), height(h) {}
  constexpr float xMin() const { return x; }
  constexpr float yMin() const { return y; }
  constexpr float xMax() const { return x + width; }
  constexpr float yMax() const { return y + height; }
  constexpr Vector2 min() const { return {x, y}; }
  constexpr Vector2 max() const { return {x + width, y + height}; }
  constexpr Vector2 size() const { return {width, height}; }
  constexpr Vector2 position() const { return {x, y}; }
  constexpr Vector2 center() const { return {x + width / 2, y + height / 2}; }
  // The minimum edges are inside and the maximum edges outside, so a point on the border shared by
  // two adjacent rects belongs to just one of them.
  constexpr bool Contains(Vector2 p) const { return p.x >= x && p.x < x + width && p.y >= y && p.y < y + height; }
  // Strict comparisons mean rects that only touch don't overlap: x 0..10 and x 10..15 fail on 10 <
  // 10.
  constexpr bool Overlaps(const Rect& o) const { return o.xMax() > x && o.x < xMax() && o.yMax() > y && o.y < yMax(); }
  constexpr bool operator==(const Rect&) const = default;
};

namespace Mathf {
inline constexpr float PI = 3.14159265358979f;
inline constexpr float Deg2Rad = PI / 180.0f;
inline constexpr float Rad2Deg = 180.0f / PI;
// The smallest positive float, far too small to serve as a rounding tolerance: 1 + Epsilon is
// still 1.
inline constexpr float Epsilon = 1.401298e-45f;
inline float Clamp(float v, float lo, float hi) {
  // NaN fails both comparisons and comes back unchanged.
  return v < lo ? lo : (v > hi ? hi : v);
}
// With both overloads present, a mixed call such as Clamp(1.5f, 0, 1) is ambiguous; give the
// bounds the value's type.
inline int32_t Clamp(int32_t v, int32_t lo, int32_t hi) {
  return v < lo ? lo : (v > hi ? hi : v);
}
inline float Clamp01(float v) {
  return Clamp(v, 0.0f, 1.0f);
}
inline float Lerp(float a, float b, float t) {
  return a + (b - a) * Clamp01(t);
}
inline float LerpUnclamped(float a, float b, float t) {
  return a + (b - a) * t;
}
inline float InverseLerp(float a, float b, float v) {
  // An empty range answers 0 instead of dividing by zero. Reversed ranges work: a = 10, b = 0, v =
  // 2.5 gives -7.5 / -10 = 0.75.
  return a != b ? Clamp01((v - a) / (b - a)) : 0.0f;
}
inline float MoveTowards(float c, float t, float d) {
  return std::fabs(t - c) <= d ? t : c + (t > c ? d : -d);
}
inline bool Approximately(float a, float b) {
  // The tolerance scales with the larger magnitude, about 0.001 at 1000. The tiny floor lets two
  // zeros pass the strict <, but 0 and 1e-7 still count as different.
  return std::fabs(b - a) < std::max(1e-6f * std::max(std::fabs(a), std::fabs(b)), 1.1754944e-38f * 8);
}
// Rounds half to even, as the platform's rounding does.
inline float Round(float v) {
  return std::nearbyint(v);
}
inline int32_t RoundToInt(float v) {
  // 2.5 gives 2 and 3.5 gives 4. The value must fit in int32_t, because casting an out-of-range
  // float or NaN is undefined; the same holds for the two functions below.
  return static_cast<int32_t>(std::nearbyint(v));
}
inline int32_t FloorToInt(float v) {
  // The cast alone truncates toward zero, so floor comes first: -1.5 gives -2, not -1.
  return static_cast<int32_t>(std::floor(v));
}
inline int32_t CeilToInt(float v) {
  return static_cast<int32_t>(std::ceil(v));
}
inline float Repeat(float t, float len) {
  // Using floor wraps negative input upward: t = -1, len = 3 gives -1 + 3 = 2. Clamp catches
  // rounding that strays outside the range. len must be positive.
  return Clamp(t - std::floor(t / len) * len, 0.0f, len);
}
inline float PingPong(float t, float len) {
  t = Repeat(t, len * 2);
  // Folds a cycle of twice len into a rise and a fall: t = 5, len = 3 stays 5 after Repeat, then 3
  // - |5 - 3| = 1.
  return len - std::fabs(t - len);
}
inline float Sign(float v) {
  // Zero counts as positive, so the result is never 0.
  return v >= 0 ? 1.0f : -1.0f;
}
inline float SmoothStep(float from, float to, float t) {
  t = Clamp01(t);
  // The curve 3t² - 2t³ is flat at both ends, easing in and out: t = 0.25 becomes 0.15625, so
  // going from 0 to 10 gives 1.5625.
  t = -2.0f * t * t * t + 3.0f * t * t;
  return to * t + from * (1 - t);
}
}  // namespace Mathf

}  // namespace engine
