/*
 * Gives panels their default show and hide routines, fades their two groups, finds those groups by
 * child name, and keeps one host object for routines. The alpha setters with a tween flag both end
 * in FadeGroup. The host is created on first request and, once destroyed, is not created again
 * until a reset clears the quit flag.
 */
#include "ui/UIBase.h"

#include <mutex>

#include "core/Resettable.h"
#include "engine/GameObject.h"
#include "engine/Scene.h"
#include "engine/tween/Tween.h"
#include "engine/tween/UiTargets.h"
#include "engine/ui/Canvas.h"

namespace Torvel::UI {

engine::Routine UIBase::OnShowUI() {
  co_return;
}
engine::Routine UIBase::OnHideUI() {
  co_return;
}

void UIBase::FadeGroup(engine::CanvasGroup* group, bool show, bool withTween) {
  if (!group) return;
  float target = show ? 1.0f : 0.0f;
  if (group->alpha() == target) return;
  // A fade still running would keep writing alpha against the new one, so it is ended first.
  engine::tween::Kill(group);
  if (withTween)
    engine::tween::Fade(group, target, 0.15f).SetEase(engine::tween::Ease::Linear);
  else
    group->set_alpha(target);
}

void UIBase::SetMaskGroupAlpha(bool show, bool withTween) {
  FadeGroup(_maskGroup.get(), show, withTween);
}
void UIBase::SetMainGroupAlpha(bool show, bool withTween) {
  FadeGroup(_mainGroup.get(), show, withTween);
}
void UIBase::SetMainGroupAlpha(bool show) {
  if (_mainGroup) _mainGroup->set_alpha(show ? 1.0f : 0.0f);
}

void UIBase::OnValidate() {
  auto groupOf = [this](const char* name) -> engine::CanvasGroup* {
    engine::Transform* t = transform()->Find(name);
    return t ? t->gameObject()->GetComponent<engine::CanvasGroup>() : nullptr;
  };
  // Groups already assigned are kept; a missing child or one without a CanvasGroup leaves the
  // field empty, which FadeGroup tolerates.
  if (!_mainGroup) _mainGroup = groupOf("MainGroup");
  if (!_maskGroup) _maskGroup = groupOf("MaskGroup");
}

namespace {
struct HostState {
  engine::Ref<UISystemMonoEvent> instance;
  std::mutex lock;
  bool quit = false;
  bool registered = false;
};
HostState& Host() {
  static HostState s;
  core::EnsureReset(&s, s.registered, [] {
    Host().instance.reset();
    Host().quit = false;
  });
  return s;
}
}  // namespace

UISystemMonoEvent* UISystemMonoEvent::Instance() {
  HostState& s = Host();
  // Checked before creation, so a late call during shutdown cannot bring up a new host.
  if (s.quit) return s.instance.get();
  std::lock_guard<std::mutex> g(s.lock);
  if (!s.instance) {
    auto* go = engine::GameObject::Create("UISystemMonoEvent");
    engine::SceneManager::DontDestroyOnLoad(go);
    s.instance = go->AddComponent<UISystemMonoEvent>();
  }
  return s.instance.get();
}

void UISystemMonoEvent::OnDestroy() {
  Host().quit = true;
}

}  // namespace Torvel::UI
