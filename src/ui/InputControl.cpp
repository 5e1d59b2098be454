/*
 * Turns the state of mouse button 0, polled in LateUpdate, into down, drag, up and click events.
 * LateUpdate compares the new sample with the one kept from the previous frame, and isClick
 * carries whether a press still counts as a click. The instance lives in a file-local state that
 * Awake fills and OnDestroy empties, and that Instance and CheckInstance read.
 */
#include "ui/InputControl.h"

#include "core/CrossPromotionSystem.h"
#include "core/Resettable.h"
#include "engine/GameObject.h"
#include "engine/ui/Input.h"

namespace Merge::Velbrin::Contorls {

namespace {
struct S {
  engine::Ref<InputControl> _instance;
  bool registered = false;
};
S& St() {
  static S s;
  core::EnsureReset(&s, s.registered, [] { St()._instance.reset(); });
  return s;
}
}  // namespace

InputControl* InputControl::Instance() {
  S& s = St();
  if (!s._instance) {
    if (auto* found = engine::FindObjectOfType<InputControl>(true))
      s._instance = found;
    else
      engine::GameObject::Create("InputControl")->AddComponent<InputControl>();
  }
  // A component created above is not assigned here: its Awake stores the reference, so this relies
  // on Awake running inside AddComponent.
  return s._instance.get();
}

bool InputControl::CheckInstance() {
  return static_cast<bool>(St()._instance);
}

bool InputControl::JudgeMove(engine::Vector2 p1, engine::Vector2 p2) {
  // Squared lengths avoid a square root: a move of (6, 8) gives 100 and does not pass, (6, 9)
  // gives 117 and does.
  return (p1 - p2).sqrMagnitude() > JUDGE_DISTANCE_POWER;
}

void InputControl::Awake() {
  St()._instance = this;
  // Every event keeps one listener, so raising never finds an empty list.
  EVENT_MOUSE_DOWN.AddPermanent(&AvoidEmpty);
  EVENT_MOUSE_UP.AddPermanent(&AvoidEmpty);
  EVENT_MOUSE_DRAG.AddPermanent(&AvoidEmpty);
  EVENT_MOUSE_CLICK.AddPermanent(&AvoidEmpty);
}

void InputControl::Start() {
  isActive = true;
  isPress = false;
  isClick = false;
}

void InputControl::OnDestroy() {
  if (St()._instance.get() == this) St()._instance.reset();
}

void InputControl::SetActive(bool tag) {
  isActive = tag;
  if (tag) {
    isPress = false;
    isClick = false;
  }
}

bool InputControl::ResumePromotionShowing() {
  CrossPromotionSystem* promo = CrossPromotionSystem::Instance();
  return promo && promo->IsShowingResumePromotion();
}

void InputControl::LateUpdate() {
  if (ResumePromotionShowing()) return;
  if (!isActive) return;
  tempPress = engine::Input::GetMouseButton(0);
  engine::Vector3 m = engine::Input::mousePosition();
  tempMousePosition = {m.x, m.y};
  if (tempPress == isPress) {
    if (isClick) {
      // The frame that ends the click raises no drag; drags start with the next frame in which the
      // button is held.
      if (JudgeMove(oldMousePosition, tempMousePosition)) isClick = false;
    } else if (tempPress) {
      EVENT_MOUSE_DRAG.Invoke(tempMousePosition - oldMousePosition);
    }
  } else if (tempPress) {
    isClick = true;
    EVENT_MOUSE_DOWN.Invoke(tempMousePosition);
  } else {
    EVENT_MOUSE_UP.Invoke(tempMousePosition);
    if (isClick) EVENT_MOUSE_CLICK.Invoke(tempMousePosition);
    isClick = false;
  }
  isPress = tempPress;
  oldMousePosition = tempMousePosition;
}

}  // namespace Merge::Velbrin::Contorls
