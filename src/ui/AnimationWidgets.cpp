/*
 * Starts looping tweens when a widget starts or is enabled and kills them when it is disabled or
 * destroyed; it also scales full-screen elements and looks up sprites by name. The pulsing widgets
 * save their scale on enable and put it back on disable, so the next enable starts from the
 * resting size.
 */
#include "ui/AnimationWidgets.h"

#include <algorithm>

#include "engine/Application.h"
#include "engine/GameObject.h"
#include "engine/anim/Particles.h"
#include "engine/tween/Targets.h"
#include "engine/ui/Graphic.h"

namespace tw = engine::tween;
using engine::Vector3;

void AutoTweenScale::OnEnable() {
  originScale = transform()->localScale();
  tw::Kill(transform());
  tw::Scale(transform(), tweenScale, 1).SetEase(ease).SetLoops(-1, tw::LoopType::Yoyo);
}

void AutoTweenScale::OnDisable() {
  tw::Kill(transform());
  transform()->set_localScale(originScale);
}

void DelayAutoTweenScale::OnEnable() {
  originScale = transform()->localScale();
  tw::Kill(transform());
  sequence = tw::NewSequence();
  // Four yoyo legs of 0.375 s go up, down, up, down and so end at the starting scale after 1.5 s;
  // with the 4 s pause a cycle lasts 5.5 s. An odd count would hold the pause at 1.1.
  sequence.Append(tw::Scale(transform(), 1.1f, 0.375f).SetEase(tw::Ease::InOutQuad).SetLoops(4, tw::LoopType::Yoyo));
  sequence.AppendInterval(4);
  sequence.SetLoops(-1).SetTarget(transform());
}

void DelayAutoTweenScale::OnDisable() {
  if (sequence) sequence.Kill(false);
  sequence.reset();
  tw::Kill(transform());
  transform()->set_localScale(originScale);
}

void LightingAnimation::Start() {
  trans = transform();
  if (!tween) tween = tw::NewSequence();
  if (!trans) return;
  tween.SetLoops(-1).SetTarget(trans);
  // Placed at the top first, so the down and up legs of 1 s each meet without a jump when the loop
  // restarts.
  trans->set_localPosition({0, 20, 0});
  tween.Append(tw::MoveLocalY(trans, -20, 1).SetEase(tw::Ease::InQuad));
  tween.Append(tw::MoveLocalY(trans, 20, 1).SetEase(tw::Ease::OutQuad));
}

void LightingAnimation::OnDestroy() {
  if (tween) tween.Kill(false);
}

void RedPointAnimation::Awake() {
  Vector3 p = transform()->localPosition();
  originPosition = {p.x, p.y};
}

// Call after moving the dot: OnEnable builds its targets from originPosition, and a sequence
// already running keeps the old ones.
void RedPointAnimation::RefreshPosition() {
  Vector3 p = transform()->localPosition();
  originPosition = {p.x, p.y};
}

void RedPointAnimation::OnEnable() {
  engine::Transform* t = transform();
  anim = tw::NewSequence();
  position = originPosition;
  animPosition = {originPosition.x, originPosition.y + 4};
  t->set_localScale({1, 1, 1});
  // Times are seconds from the start of the loop: squash and recover by 0.7, rise 4 units by 1.0,
  // narrow and widen from 1.1 to 1.5, and return by 1.6. The appended 0.3 pause makes the loop
  // 1.9.
  anim.Insert(0.0f, tw::ScaleY(t, 0.8f, 0.3f).SetEase(tw::Ease::OutQuad));
  anim.Insert(0.5f, tw::ScaleY(t, 1, 0.2f).SetEase(tw::Ease::OutQuad));
  anim.Insert(0.7f, tw::MoveLocal(t, {animPosition.x, animPosition.y, 0}, 0.3f).SetEase(tw::Ease::Linear));
  anim.Insert(0.7f, tw::ScaleX(t, 1, 0.1f).SetEase(tw::Ease::Linear));
  anim.Insert(1.1f, tw::ScaleX(t, 0.9f, 0.1f).SetEase(tw::Ease::Linear));
  anim.Insert(1.2f, tw::ScaleX(t, 0.8f, 0.1f).SetEase(tw::Ease::Linear));
  anim.Insert(1.3f, tw::ScaleX(t, 0.9f, 0.1f).SetEase(tw::Ease::Linear));
  anim.Insert(1.4f, tw::ScaleX(t, 1, 0.1f).SetEase(tw::Ease::Linear));
  anim.Insert(1.4f, tw::MoveLocal(t, {position.x, position.y, 0}, 0.2f).SetEase(tw::Ease::Linear));
  anim.AppendInterval(0.3f);
  anim.SetLoops(-1).SetAutoKill(false).SetTarget(t);
}

void RedPointAnimation::OnDisable() {
  if (anim) anim.Kill(false);
  anim.reset();
}

void BtnOutlineFX::SetOffset(engine::Vector2 o) {
  mainTextureOffset = o;
  if (outlineMat) {
    outlineMat->uvRect.x = o.x;
    outlineMat->uvRect.y = o.y;
  }
}

void BtnOutlineFX::StartFX() {
  if (sequence) {
    sequence.Kill(false);
    sequence.reset();
  }
  SetOffset({1.1f, 0});
  engine::Ref<BtnOutlineFX> self(this);
  sequence = tw::NewSequence();
  sequence.AppendInterval(1.5f);
  // The sweep starts at 2.0 and takes 5 s, to 7.0; it is a tween of its own outside the sequence,
  // so StopFX has to kill it separately. The delay inserted at 6.2 stretches the cycle to 8.7,
  // past the sweep's end.
  sequence.InsertCallback(2.0f, [self] {
    if (!self) return;
    self->SetOffset({0, 0});
    self->tweener = tw::To([self] { return self ? self->mainTextureOffset.x : 0.0f; },
                           [self](float x) {
                             if (self) self->SetOffset({x, 0});
                           },
                           -8.2f, 5)
                        .SetEase(tw::Ease::Linear)
                        .SetTarget(self.get());
  });
  sequence.InsertCallback(6.2f, [self] {
    if (self && self->starParticle) self->starParticle->Play();
  });
  sequence.Insert(6.2f, tw::Delay(2.5f));
  sequence.SetLoops(-1).SetTarget(this);
}

void BtnOutlineFX::StopFX() {
  // When OnDestroy follows OnDisable the sequence may already be gone, and nothing is left to do.
  if (!sequence) return;
  sequence.Kill(false);
  sequence.reset();
  if (tweener) {
    tweener.Kill(false);
    tweener.reset();
    SetOffset({1.1f, 0});
  }
  if (starParticle) starParticle->Stop();
}

void BtnOutlineFX::OnEnable() {
  if (autoPlayFX) StartFX();
}
void BtnOutlineFX::OnDisable() {
  if (autoPlayFX) StopFX();
}
void BtnOutlineFX::OnDestroy() {
  StopFX();
}

bool AutoScreenScale::ScaleFor(int32_t W, int32_t H, Vector3& out) const {
  // 64 bits keep the cross products below from overflowing.
  int64_t w = W, h = H;
  if (useSelfSize) {
    if (mWidth <= 0 || mHeight <= 0 || W <= 0 || H <= 0) return false;
    // k sizes the screen to the 1080 x 2160 layout, and the larger ratio makes the element cover
    // it. For a 1080 x 1920 screen and a 1080 x 2160 element, k is 2160 / 1920 = 1.125, the ratios
    // are 1.125 and 1, and s is 1.125.
    float k = h * 1080 < w * 2160 ? 2160.0f / static_cast<float>(H) : 1080.0f / static_cast<float>(W);
    float s = std::max(k * static_cast<float>(W) / static_cast<float>(mWidth),
                       k * static_cast<float>(H) / static_cast<float>(mHeight));
    out = {s, s, s};
    return true;
  }
  if (W <= 0 || H <= 0) return false;
  float s = w * 2160 < h * 1080 ? static_cast<float>(h * 1080) / static_cast<float>(w * 2160)
                                : static_cast<float>(w * 2160) / static_cast<float>(h * 1080);
  out = {s, s, 1};
  return true;
}

void AutoScreenScale::Start() {
  Vector3 s;
  if (!ScaleFor(engine::Screen::width(), engine::Screen::height(), s)) return;
  transform()->set_localScale(s);
  if (!useSelfSize) {
    Vector3 p = transform()->localPosition();
    transform()->set_localPosition({p.x, 0, p.z});
  }
}

std::shared_ptr<engine::Sprite> ImageSpritesContainer::GetSprite(const std::string& sprite_name) const {
  // Null entries are skipped; the first of equal names wins.
  for (auto& s : img_sprites)
    if (s && s->name == sprite_name) return s;
  return nullptr;
}
