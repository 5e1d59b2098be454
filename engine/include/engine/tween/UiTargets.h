#pragma once
// Tweens on UI widgets; each is bound to its widget like the transform tweens.
#include "engine/tween/Tween.h"

namespace engine {
class CanvasGroup;
class Graphic;
class Image;
}  // namespace engine

namespace engine::tween {

// The group's alpha.
Tween Fade(CanvasGroup* group, float endAlpha, float duration);
// A graphic's (image, text, ...) colour alpha.
Tween Fade(Graphic* graphic, float endAlpha, float duration);
Tween Colour(Graphic* graphic, Color end, float duration);
Tween FillAmount(Image* image, float end, float duration);

}  // namespace engine::tween
