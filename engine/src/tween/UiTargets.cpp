/*
 * Builds tweens over UI properties from a getter and a setter that capture the raw target pointer.
 * Passing the target to MakeValue as well is what makes those captures usable: ValueCore checks
 * its lifetime before calling either one. A null target yields an empty Tween and registers
 * nothing.
 */
#include "engine/tween/UiTargets.h"

#include "TweenCore.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"

namespace engine::tween {

using detail::MakeValue;

Tween Fade(CanvasGroup* g, float end, float d) {
  if (!g) return Tween();
  return Tween(MakeValue<float>([g] { return g->alpha(); }, [g](float a) { g->set_alpha(a); }, end, d, g));
}

Tween Fade(Graphic* g, float end, float d) {
  if (!g) return Tween();
  return Tween(MakeValue<float>([g] { return g->color.a; }, [g](float a) { g->color.a = a; }, end, d, g));
}

Tween Colour(Graphic* g, Color end, float d) {
  if (!g) return Tween();
  return Tween(MakeValue<Color>([g] { return g->color; }, [g](Color c) { g->color = c; }, end, d, g));
}

Tween FillAmount(Image* img, float end, float d) {
  if (!img) return Tween();
  return Tween(
      MakeValue<float>([img] { return img->fillAmount(); }, [img](float v) { img->set_fillAmount(v); }, end, d, img));
}

}  // namespace engine::tween
