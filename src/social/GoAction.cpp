/*
 * Slides a view's two halves in and out with tweens on their local y and on the alpha of a
 * CanvasGroup. Both directions first go through Prepare, which stops what an earlier slide left
 * running. A slide out ends by deactivating the view, and OnEnable puts the halves back in place
 * when the view is activated by other means than VerticalInAction.
 */
#include "social/GoAction.h"

#include "engine/GameObject.h"
#include "engine/prefab/Prefab.h"
#include "engine/tween/Targets.h"
#include "engine/tween/Tween.h"
#include "engine/tween/UiTargets.h"
#include "engine/ui/Canvas.h"

namespace {
namespace tw = engine::tween;

// The half's group, made when missing, with its running tweens killed.
engine::CanvasGroup* Prepare(engine::Transform* half) {
  engine::GameObject* go = half->gameObject();
  auto* group = go->GetComponent<engine::CanvasGroup>();
  if (!group) group = go->AddComponent<engine::CanvasGroup>();
  // Moves are tagged with the half and fades with its group, so both targets need a kill; with one
  // left out, an old tween would go on fighting the new one.
  tw::Kill(half);
  tw::Kill(group);
  return group;
}

void SlideIn(engine::Transform* half, float fadeDelay) {
  if (!half) return;
  half->gameObject()->SetActive(true);
  engine::CanvasGroup* group = Prepare(half);
  group->set_alpha(0);
  // With the delays passed below, the top fades from 0.25 to 0.35 s and the bottom from 0.3 to 0.4
  // s, while the move of both runs from 0.15 to 0.4 s.
  tw::Fade(group, 1, 0.1f).SetDelay(fadeDelay).SetTarget(group);
  tw::MoveLocalY(half, 0, 0.25f).SetEase(tw::Ease::InBack).SetDelay(0.15f).SetTarget(half);
}

void SlideOut(engine::Transform* half, float toY, engine::GameObject* view) {
  if (!half) return;
  engine::CanvasGroup* group = Prepare(half);
  group->set_alpha(1);
  tw::Fade(group, 0, 0).SetDelay(0.15f).SetTarget(group);
  engine::Ref<engine::GameObject> v(view);
  // The view may be gone when the slide ends, so the callback holds a Ref and tests it before use.
  tw::MoveLocalY(half, toY, 0.35f).SetEase(tw::Ease::OutBack).SetTarget(half).OnComplete([v] {
    if (v) v->SetActive(false);
  });
}
}  // namespace

void GoAction::OnEnable() {
  if (slidingIn_) return;
  for (engine::Transform* half : {moveTopTrans.get(), moveBottomTrans.get()}) {
    if (!half) continue;
    Prepare(half)->set_alpha(1);
    engine::Vector3 p = half->localPosition();
    half->set_localPosition({p.x, 0, p.z});
  }
}

void GoAction::VerticalInAction() {
  // Activating the view can run OnEnable inside SetActive. The flag makes it return early;
  // otherwise it would put the halves at y 0 and leave no distance to slide.
  slidingIn_ = true;
  gameObject()->SetActive(true);
  slidingIn_ = false;
  SlideIn(moveTopTrans.get(), 0.25f);
  SlideIn(moveBottomTrans.get(), 0.3f);
}

void GoAction::VerticalOutAction(const std::function<void()>& onFinishCB) {
  SlideOut(moveTopTrans.get(), 750, gameObject());
  SlideOut(moveBottomTrans.get(), -1000, gameObject());
  if (onFinishCB) onFinishCB();
}

void GoAction::RegisterScripts() {
  using engine::ScriptRegistry;
  // A second call finds the name and returns, so registration can be requested repeatedly. The
  // halves are bound as optional, which is why the slides test them for null.
  if (ScriptRegistry::Find("GoAction")) return;
  ScriptRegistry::Register<GoAction>("GoAction")
      .BindOptional("moveTopTrans", &GoAction::moveTopTrans)
      .BindOptional("moveBottomTrans", &GoAction::moveBottomTrans);
}
