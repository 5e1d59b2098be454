#include "board/view/UIEffectPicture.h"

#include <vector>

#include "engine/anim/Particles.h"
#include "engine/prefab/Prefab.h"
#include "engine/tween/Targets.h"
#include "engine/tween/UiTargets.h"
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

void UIEffectPicture::OnDisable() {
  Stop();
}

void UIEffectPicture::Play() {
  Stop();
  engine::Transform* t = transform();
  auto* group = gameObject()->GetComponent<engine::CanvasGroup>();
  if (!group) group = gameObject()->AddComponent<engine::CanvasGroup>();
  t->set_localScale(engine::Vector3{fromScale, fromScale, 1});
  group->set_alpha(1);
  seq_ = tw::NewSequence();
  seq_.Append(tw::Scale(t, toScale, duration).SetEase(tw::Ease::OutQuad));
  // Bound to the group: a destroyed group is left alone, and the tween holds a bare pointer only.
  seq_.Join(tw::Fade(group, loop ? 0.3f : 0.0f, duration).SetEase(tw::Ease::InQuad));
  if (loop) seq_.SetLoops(-1, tw::LoopType::Yoyo);
  seq_.SetTarget(this);
}

void UIEffectPicture::Stop() {
  if (seq_) seq_.Kill(false);
  seq_ = tw::Sequence();
}

namespace {
template <class T>
void Collect(const engine::GameObject& g, std::vector<T*>& out) {
  g.GetComponents<T>(out);
  for (auto& child : g.transform()->children()) Collect(*child, out);
}
// Runs `play` on every T under `go`. The list's storage is kept for the next call (a drag replays
// the merge-above effect at every hover); a nested call starts a list of its own.
template <class T, class F>
void ForEachUnder(const engine::GameObject& go, F&& play) {
  static std::vector<T*> kept;
  std::vector<T*> list;
  list.swap(kept);
  list.clear();
  Collect(go, list);
  for (T* c : list) play(c);
  list.clear();
  if (list.capacity() > kept.capacity()) list.swap(kept);
}
}  // namespace

void UIEffectPicture::PlayAll(engine::GameObject* go) {
  if (!go) return;
  ForEachUnder<engine::anim::ParticleSystem>(*go, [](engine::anim::ParticleSystem* p) { p->Play(); });
  ForEachUnder<UIEffectPicture>(*go, [](UIEffectPicture* e) { e->Play(); });
}
