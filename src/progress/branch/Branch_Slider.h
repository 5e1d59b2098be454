#pragma once
#include "engine/Component.h"

namespace engine {
class Slider;
class Text;
class Transform;
}  // namespace engine

// The points bar that slides in over the screen while a "points" reward flies to it.
class Branch_Slider : public engine::MonoBehaviour {
 public:
  engine::Slider* slider = nullptr;
  engine::Text* text_progress = nullptr;
  float restY = 0;
  bool hasRest = false;

  static void Register();
  // The bar of the UI root, or null.
  static Branch_Slider* Find();

  void Awake() override;
  void RefreshUI(bool finished);
  void DoAniIN();
  void DoAniOut();
  engine::Transform* Target() const;

 private:
  void TakeRest();
};
