#pragma once
#include <cstdint>

namespace engine::tween {

// Easing curves. A tween without an ease of its own uses OutQuad; a sequence runs linear.
enum class Ease : int32_t {
  Linear = 0,
  InSine,
  OutSine,
  InOutSine,
  InQuad,
  OutQuad,
  InOutQuad,
  InCubic,
  OutCubic,
  InOutCubic,
  InQuart,
  OutQuart,
  InOutQuart,
  InQuint,
  OutQuint,
  InOutQuint,
  InExpo,
  OutExpo,
  InOutExpo,
  InCirc,
  OutCirc,
  InOutCirc,
  InElastic,
  OutElastic,
  InOutElastic,
  InBack,
  OutBack,
  InOutBack,
  InBounce,
  OutBounce,
  InOutBounce,
};

inline constexpr Ease kDefaultEase = Ease::OutQuad;

// The eased fraction for a linear fraction t in [0, 1]; back and elastic curves leave [0, 1] between.
float Evaluate(Ease ease, float t);

}  // namespace engine::tween
