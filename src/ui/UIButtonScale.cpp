/*
 * Plays an endless breathing sequence, started on enable, and short press and release tweens. Both
 * kinds can write the same transform, so a press ends the breathing before its own tween starts,
 * and release does not restart it. The Torvel variant breathes around saveScale and puts that
 * scale back on disable.
 */
#include "ui/UIButtonScale.h"

#include <algorithm>

#include "engine/GameObject.h"
#include "engine/tween/Targets.h"
#include "engine/ui/Graphic.h"

namespace tw = engine::tween;

tw::Sequence UIButtonScale::Breath(engine::Transform* t, engine::Vector3 b) {
  tw::Sequence s = tw::NewSequence();
  // Each start is the sum of the durations before it: 0.35, then 0.35 + 0.55 = 0.9, then 1.25, for
  // a 1.6 second cycle. Changing one duration means moving the later starts.
  s.Append(tw::Scale(t, b * 0.94f, 0.35f).SetEase(tw::Ease::InOutSine));
  s.Insert(0.35f, tw::Scale(t, b * 1.1f, 0.55f).SetEase(tw::Ease::InOutSine));
  s.Insert(0.9f, tw::Scale(t, b * 0.98f, 0.35f).SetEase(tw::Ease::InOutSine));
  s.Insert(1.25f, tw::Scale(t, b, 0.35f).SetEase(tw::Ease::InOutSine));
  s.SetDelay(1).SetLoops(-1).SetTarget(t);
  return s;
}

void UIButtonScale::Awake() {
  if (!tweenTarget) tweenTarget = transform();
  if (!_manualTag) saveScale = tweenTarget->localScale();
}

void UIButtonScale::OnEnable() {
  // An earlier breathing that was never stopped keeps playing.
  if (needBreath && !(anim && anim.IsActive())) anim = Breath(transform(), {1, 1, 1});
}

void UIButtonScale::StopBreath() {
  if (anim) {
    anim.Kill(false);
    anim.reset();
  }
}

void UIButtonScale::OnDestroy() {
  StopBreath();
}

void UIButtonScale::OnPointerDown(engine::PointerEventData&) {
  StopBreath();
  if (!tweenTarget) return;
  tw::Kill(tweenTarget.get());
  tw::Scale(tweenTarget.get(), saveScale * 0.9f, 0.06f);
}

void UIButtonScale::OnPointerUp(engine::PointerEventData&) {
  if (!tweenTarget) return;
  tw::Kill(tweenTarget.get());
  tw::Scale(tweenTarget.get(), saveScale, 0.06f);
}

namespace Torvel::UIExtension {

engine::Vector4 UIButtonScale::RaycastPaddingFor(engine::Vector2 size) {
  // The longer side picks the factor for both axes: 80 x 40 gives -20 and -10, 200 x 50 gives -24
  // and -6. Negative padding widens the touch area.
  float f = std::max(size.x, size.y) < 100 ? 0.25f : 0.12f;
  return {-size.x * f, -size.y * f, -size.x * f, -size.y * f};
}

void UIButtonScale::Awake() {
  ::UIButtonScale::Awake();
  if (!needRaycastPadding) return;
  auto* img = GetComponent<engine::Image>();
  auto* rt = tweenTarget ? dynamic_cast<engine::RectTransform*>(tweenTarget.get()) : nullptr;
  if (img && rt) img->raycastPadding = RaycastPaddingFor(rt->sizeDelta);
}

void UIButtonScale::OnEnable() {
  if (needBreath && !(anim && anim.IsActive())) anim = Breath(transform(), saveScale);
}

void UIButtonScale::OnDisable() {
  StopBreath();
  // Killed first, or a running press tween would overwrite the rest scale set below.
  if (tweenTarget) tw::Kill(tweenTarget.get());
  transform()->set_localScale(saveScale);
}

}  // namespace Torvel::UIExtension
