/*
 * Makes tweens that drive the position, scale, rotation and rect fields of a transform. Each plain
 * factory pairs a getter with a setter and passes them through Bound with an end value. Punches
 * and shakes go through Shaped instead, where a function of the start value and the progress gives
 * the whole motion and comes back to the start. A null transform yields an empty tween, checked
 * either in the factory or in the function it forwards to.
 */
#include "engine/tween/Targets.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "TweenCore.h"
#include "engine/Random.h"

namespace engine::tween {
namespace {

using detail::MakeValue;

// A handle with no core. The setters on Tween skip such a handle, so callers can chain settings
// without testing for null.
Tween Empty() {
  return Tween();
}

// Callers have to name T, because a lambda can't be matched to std::function<T()> by deduction.
// They also test the target for null first, since the lambdas use it unchecked.
template <class T>
Tween Bound(std::function<T()> g, std::function<void(T)> s, T end, float dur, const Object* target) {
  return Tween(MakeValue<T>(std::move(g), std::move(s), end, dur, target));
}

constexpr float kPi = 3.14159265358979f;

std::function<Vector3(const Vector3&, float)> PunchShape(Vector3 punch, int32_t vibrato, float elasticity) {
  float swings = static_cast<float>(std::max(1, vibrato));
  float el = std::clamp(elasticity, 0.0f, 1.0f);
  return [punch, swings, el](const Vector3& start, float e) {
    if (e >= 1) return start;
    float s = std::sin(e * swings * kPi);
    if (s < 0) s *= el;
    return start + punch * ((1 - e) * s);
  };
}

std::function<Vector3(const Vector3&, float)> ShakeShape(float duration, Vector3 strength, int32_t vibrato,
                                                         float randomness, bool fadeOut) {
  // The number of segments is vibrato per second times the duration, so 10 over 0.5 s gives 5. At
  // least 2 are needed to have one point between the resting ends.
  int32_t n = std::max(2, static_cast<int32_t>(std::lround(static_cast<float>(vibrato) * duration)));
  float jitter = std::clamp(randomness, 0.0f, 180.0f) / 180.0f;
  // Points are drawn once, so the shake is the same every loop.
  std::vector<Vector3> pts(static_cast<size_t>(n) + 1);
  // Fills the inner points only; the first and last keep their default, so the shake starts and
  // ends at rest.
  for (int32_t i = 1; i < n; ++i) {
    // With 5 segments the fading amplitudes are 1, 0.8, 0.6 and 0.4.
    float amp = fadeOut ? 1 - static_cast<float>(i - 1) / static_cast<float>(n) : 1.0f;
    float sign = (i % 2) ? 1.0f : -1.0f;
    auto axis = [&](float s) {
      // Each axis draws its own factor. Randomness 90 gives jitter 0.5 and a factor between 1 and
      // 0, while 180 lets it reach -1 and flip the swing. At 0 no random number is used up.
      float j = jitter > 0 ? 1 - Random::Range(0.0f, jitter) * 2 : 1.0f;
      return s * amp * sign * j;
    };
    pts[static_cast<size_t>(i)] = {axis(strength.x), axis(strength.y), axis(strength.z)};
  }
  return [pts, n](const Vector3& start, float e) {
    // Also guards the index below: a custom ease can send e outside 0..1, and a negative value
    // must not be cast to size_t.
    if (e <= 0 || e >= 1) return start;
    float seg = e * static_cast<float>(n);
    auto i = static_cast<size_t>(seg);
    float f = seg - static_cast<float>(i);
    return start + Vector3::LerpUnclamped(pts[i], pts[std::min(i + 1, pts.size() - 1)], f);
  };
}

// The setter and getter are chosen once here, so a shape only deals in vectors. The end passed on
// is a zero vector because the shape supplies the motion.
Tween Shaped(Transform* t, bool scale, float duration, std::function<Vector3(const Vector3&, float)> shape) {
  if (!t) return Empty();
  std::function<Vector3()> g = scale ? std::function<Vector3()>([t] { return t->localScale(); })
                                     : std::function<Vector3()>([t] { return t->localPosition(); });
  std::function<void(Vector3)> s = scale ? std::function<void(Vector3)>([t](Vector3 v) { t->set_localScale(v); })
                                         : std::function<void(Vector3)>([t](Vector3 v) { t->set_localPosition(v); });
  auto c = MakeValue<Vector3>(std::move(g), std::move(s), Vector3{}, duration, t);
  c->shape = std::move(shape);
  // The shapes carry their own fade and expect plain progress, so any other default ease would
  // bend their timing.
  c->ease = Ease::Linear;
  return Tween(c);
}

}  // namespace

Tween Move(Transform* t, Vector3 end, float d) {
  if (!t) return Empty();
  return Bound<Vector3>([t] { return t->position(); }, [t](Vector3 v) { t->set_position(v); }, end, d, t);
}
Tween MoveX(Transform* t, float end, float d) {
  if (!t) return Empty();
  return Bound<float>([t] { return t->position().x; },
                      [t](float x) {
                        // Reads the position afresh for each write, so y and z keep what others
                        // set meanwhile. That lets MoveX and MoveY run together on one transform.
                        auto p = t->position();
                        p.x = x;
                        t->set_position(p);
                      },
                      end, d, t);
}
Tween MoveY(Transform* t, float end, float d) {
  if (!t) return Empty();
  return Bound<float>([t] { return t->position().y; },
                      [t](float y) {
                        auto p = t->position();
                        p.y = y;
                        t->set_position(p);
                      },
                      end, d, t);
}
Tween MoveLocal(Transform* t, Vector3 end, float d) {
  if (!t) return Empty();
  return Bound<Vector3>([t] { return t->localPosition(); }, [t](Vector3 v) { t->set_localPosition(v); }, end, d, t);
}
Tween MoveLocalX(Transform* t, float end, float d) {
  if (!t) return Empty();
  return Bound<float>([t] { return t->localPosition().x; },
                      [t](float x) {
                        // Same read, change and write as MoveX, but relative to the parent.
                        auto p = t->localPosition();
                        p.x = x;
                        t->set_localPosition(p);
                      },
                      end, d, t);
}
Tween MoveLocalY(Transform* t, float end, float d) {
  if (!t) return Empty();
  return Bound<float>([t] { return t->localPosition().y; },
                      [t](float y) {
                        auto p = t->localPosition();
                        p.y = y;
                        t->set_localPosition(p);
                      },
                      end, d, t);
}
Tween AnchorPos(RectTransform* t, Vector2 end, float d) {
  if (!t) return Empty();
  return Bound<Vector2>([t] { return t->anchoredPosition; }, [t](Vector2 v) { t->anchoredPosition = v; }, end, d, t);
}
Tween AnchorPosX(RectTransform* t, float end, float d) {
  if (!t) return Empty();
  // Writes a single component in place, so a tween on the other axis is left alone.
  return Bound<float>([t] { return t->anchoredPosition.x; }, [t](float x) { t->anchoredPosition.x = x; }, end, d, t);
}
Tween AnchorPosY(RectTransform* t, float end, float d) {
  if (!t) return Empty();
  return Bound<float>([t] { return t->anchoredPosition.y; }, [t](float y) { t->anchoredPosition.y = y; }, end, d, t);
}
Tween SizeDelta(RectTransform* t, Vector2 end, float d) {
  if (!t) return Empty();
  return Bound<Vector2>([t] { return t->sizeDelta; }, [t](Vector2 v) { t->sizeDelta = v; }, end, d, t);
}
Tween Scale(Transform* t, Vector3 end, float d) {
  if (!t) return Empty();
  return Bound<Vector3>([t] { return t->localScale(); }, [t](Vector3 v) { t->set_localScale(v); }, end, d, t);
}
Tween Scale(Transform* t, float uniform, float d) {
  // Needs no null test, as the vector overload makes it.
  return Scale(t, Vector3{uniform, uniform, uniform}, d);
}
Tween ScaleX(Transform* t, float end, float d) {
  if (!t) return Empty();
  return Bound<float>([t] { return t->localScale().x; },
                      [t](float x) {
                        // Keeps the other axes as they are now, not as they were when the tween
                        // was made.
                        auto s = t->localScale();
                        s.x = x;
                        t->set_localScale(s);
                      },
                      end, d, t);
}
Tween ScaleY(Transform* t, float end, float d) {
  if (!t) return Empty();
  return Bound<float>([t] { return t->localScale().y; },
                      [t](float y) {
                        auto s = t->localScale();
                        s.y = y;
                        t->set_localScale(s);
                      },
                      end, d, t);
}
Tween RotateZ(Transform* t, float end, float d) {
  if (!t) return Empty();
  // The angle is a plain float here, so going from 350 to 10 turns back through 180 instead of
  // crossing 360. Each write sets the x and y angles to 0, which suits objects that only turn in
  // the plane.
  return Bound<float>([t] { return t->localEulerAngles().z; },
                      [t](float z) {
                        t->set_localEulerAngles({0, 0, z});
                      },
                      end, d, t);
}

Tween PunchScale(Transform* t, Vector3 punch, float d, int32_t vibrato, float elasticity) {
  return Shaped(t, true, d, PunchShape(punch, vibrato, elasticity));
}
Tween PunchPosition(Transform* t, Vector3 punch, float d, int32_t vibrato, float elasticity) {
  return Shaped(t, false, d, PunchShape(punch, vibrato, elasticity));
}
Tween ShakeScale(Transform* t, float d, Vector3 strength, int32_t vibrato, float randomness, bool fadeOut) {
  // The points are drawn while the arguments are built, before Shaped tests t, so even a null
  // transform can use up random numbers.
  return Shaped(t, true, d, ShakeShape(d, strength, vibrato, randomness, fadeOut));
}
Tween ShakeScale(Transform* t, float d, float strength, int32_t vibrato, float randomness, bool fadeOut) {
  return ShakeScale(t, d, Vector3{strength, strength, strength}, vibrato, randomness, fadeOut);
}
Tween ShakePosition(Transform* t, float d, Vector3 strength, int32_t vibrato, float randomness, bool fadeOut) {
  return Shaped(t, false, d, ShakeShape(d, strength, vibrato, randomness, fadeOut));
}

}  // namespace engine::tween
