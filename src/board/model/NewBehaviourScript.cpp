/*
 * Finds the skeleton view on its own object at start, then polls two keys each frame and swaps the
 * skin when one is released. Until a view with a loaded skeleton exists, Update does nothing.
 */
#include "board/model/NewBehaviourScript.h"

#include <mutex>

#include "engine/GameObject.h"
#include "engine/prefab/Prefab.h"
#include "engine/ui/Input.h"

void NewBehaviourScript::Register() {
  static std::once_flag once;
  std::call_once(once, [] { engine::ScriptRegistry::Register<NewBehaviourScript>("NewBehaviourScript"); });
}

void NewBehaviourScript::Start() {
  skeletonAnimation = gameObject()->GetComponent<engine::anim::SkeletonWorldView>();
}

void NewBehaviourScript::Update() {
  auto* view = skeletonAnimation.get();
  if (!view || !view->skeleton()) return;
  auto swap = [&](const char* skin) {
    view->skeleton()->SetSkin(skin);
    view->skeleton()->SetToSetupPose();
  };
  if (engine::Input::GetKeyUp(engine::KeyCode::Q)) swap("brick_color");
  // If both keys are released in one frame, both swaps run and this skin stays.
  if (engine::Input::GetKeyUp(engine::KeyCode::W)) swap("bomb_cross");
}
