#pragma once
#include "engine/Component.h"
#include "engine/Math.h"
#include "engine/Object.h"
#include "engine/tween/Tween.h"
#include "engine/ui/EventSystem.h"

namespace engine {
class Transform;
}

// Press-scale button of the game: shrinks while pressed and may breathe while enabled.
class UIButtonScale : public engine::MonoBehaviour,
                      public engine::IPointerDownHandler,
                      public engine::IPointerUpHandler {
 public:
  engine::Ref<engine::Transform> tweenTarget;
  bool _manualTag = false;
  engine::Vector3 saveScale{1, 1, 1};
  bool needBreath = false;
  engine::tween::Sequence anim;

  void Awake() override;
  void OnEnable() override;
  void OnDestroy() override;
  void OnPointerDown(engine::PointerEventData& e) override;
  void OnPointerUp(engine::PointerEventData& e) override;

 protected:
  // The breathing sequence on the own transform, its scales factors of `base`.
  static engine::tween::Sequence Breath(engine::Transform* t, engine::Vector3 base);
  void StopBreath();
};

namespace Torvel::UIExtension {

// The SDK's press-scale button: breathes around its rest scale, can enlarge its touch area and
// stops breathing when disabled.
class UIButtonScale : public ::UIButtonScale {
 public:
  bool needRaycastPadding = false;
  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;
  // Touch padding for a target of size (w, h): a quarter of each side below 100, else 12 %.
  static engine::Vector4 RaycastPaddingFor(engine::Vector2 size);
};

}  // namespace Torvel::UIExtension
