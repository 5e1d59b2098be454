#pragma once
// The vertical slides of the team page's views: the top half leaves upwards and the bottom half
// downwards, and both come back to their places.
#include <functional>

#include "engine/Component.h"
#include "engine/Object.h"

namespace engine {
class Transform;
}

class GoAction : public engine::MonoBehaviour {
 public:
  engine::Ref<engine::Transform> moveTopTrans;
  engine::Ref<engine::Transform> moveBottomTrans;

  // Shows the view and slides its halves back to local y 0, fading them in.
  void VerticalInAction();
  // Slides the halves out (the view hides when they are out) and calls `onFinishCB` at once.
  void VerticalOutAction(const std::function<void()>& onFinishCB = nullptr);
  // Shown without a slide (its halves may still be where a slide out left them): in place.
  void OnEnable() override;

  static void RegisterScripts();

 private:
  bool slidingIn_ = false;
};
