#pragma once
#include <functional>

#include "engine/Component.h"
#include "engine/Event.h"
#include "engine/Math.h"
#include "engine/Object.h"

namespace Merge::Velbrin::Contorls {

// The one global source of pointer gestures for the main menu: down, up, drag and click from the
// primary pointer, sampled once per frame after the scene's updates.
class InputControl : public engine::MonoBehaviour {
 public:
  using MouseDownEvent = engine::Event<engine::Vector2>;
  using MouseUpEvent = engine::Event<engine::Vector2>;
  using MouseDragEvent = engine::Event<engine::Vector2>;
  using MouseClickEvent = engine::Event<engine::Vector2>;

  static constexpr float JUDGE_DISTANCE = 10;
  static constexpr float JUDGE_DISTANCE_POWER = 100;

  static InputControl* Instance();
  static bool CheckInstance();
  static bool JudgeMove(engine::Vector2 p1, engine::Vector2 p2);
  // Whether the resume promotion screen shows: asks the cross-promotion system when one exists (the
  // look-up creates none).
  static bool ResumePromotionShowing();

  void SetActive(bool tag);
  bool IsActive() const { return isActive; }

  MouseDownEvent EVENT_MOUSE_DOWN;
  MouseUpEvent EVENT_MOUSE_UP;
  MouseDragEvent EVENT_MOUSE_DRAG;
  MouseClickEvent EVENT_MOUSE_CLICK;

  void Awake() override;
  void Start() override;
  void LateUpdate() override;
  void OnDestroy() override;

  bool isActive = false;
  bool isPress = false;
  bool isClick = false;
  bool tempPress = false;
  engine::Vector2 oldMousePosition;
  engine::Vector2 tempMousePosition;

 private:
  static void AvoidEmpty(engine::Vector2) {}
};

}  // namespace Merge::Velbrin::Contorls
