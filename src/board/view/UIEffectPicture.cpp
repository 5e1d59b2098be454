#include "board/view/UIEffectPicture.h"

#include "engine/anim/Particles.h"
#include "engine/prefab/Prefab.h"
#include "engine/tween/Targets.h"
#include "engine/ui/Canvas.h"

namespace tw = engine::tween;

void UIEffectPicture::Register() {
  if (engine::ScriptRegistry::Find("UIEffectPicture")) return;
  engine::ScriptRegistry::Register<UIEffectPicture>("UIEffectPicture")
      .Field("loop", &UIEffectPicture::loop)
      .Field("duration", &UIEffectPicture::duration)
      .Field("fromScale", &UIEffectPicture::fromScale)
      .Field("toScale", &UIEffectPicture::toScale);
}

void UIEffectPicture::OnEnable() {
  if (loop) Play();
}

void UIEffectPicture::OnDisable() { Stop(); }

void UIEffectPicture::Play() {
  Stop();
  engine::Transform* t = transform();
  auto* group = gameObject()->GetComponent<engine::CanvasGroup>();
  if (!group) group = gameObject()->AddComponent<engine::CanvasGroup>();
  engine::Ref<engine::CanvasGroup> g(group);
  t->set_localScale(engine::Vector3{fromScale, fromScale, 1});
  group->set_alpha(1);
  seq_ = tw::NewSequence();
  seq_.Append(tw::Scale(t, toScale, duration).SetEase(tw::Ease::OutQuad));
  seq_.Join(tw::To([g] { return g ? g->alpha() : 0.0f; },
                   [g](float a) {
                     if (g) g->set_alpha(a);
                   },
                   loop ? 0.3f : 0.0f, duration)
                .SetEase(tw::Ease::InQuad));
  if (loop) seq_.SetLoops(-1, tw::LoopType::Yoyo);
  seq_.SetTarget(this);
}

void UIEffectPicture::Stop() {
  if (seq_) seq_.Kill(false);
  seq_ = tw::Sequence();
}

void UIEffectPicture::PlayAll(engine::GameObject* go) {
  if (!go) return;
  for (auto* p : go->GetComponentsInChildren<engine::anim::ParticleSystem>(true)) p->Play();
  for (auto* e : go->GetComponentsInChildren<UIEffectPicture>(true)) e->Play();
}
