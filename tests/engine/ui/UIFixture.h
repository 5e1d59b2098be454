#pragma once
#include "engine/Application.h"
#include "engine/GameObject.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Input.h"
#include "engine/ui/UI.h"
#include "harness/Harness.h"
#include "harness/ScreenUI.h"

namespace kastel::test {

// A runtime with the UI attached (offscreen) on a 1080x1920 screen.
class UITest : public ScreenUI<> {
 public:
  // A child rectangle with fixed anchors at the parent's centre.
  static engine::GameObject* Box(engine::GameObject* parent, const std::string& name, engine::Vector2 pos,
                                 engine::Vector2 size) {
    engine::GameObject* go = engine::GameObject::CreateChild(parent->transform(), name, true);
    go->rectTransform()->anchoredPosition = pos;
    go->rectTransform()->sizeDelta = size;
    return go;
  }

 protected:
  // A root canvas filling the screen (1 unit = 1 pixel).
  engine::GameObject* MakeCanvas(const std::string& name = "Canvas", int32_t order = 0) {
    engine::GameObject* go = engine::GameObject::Create(name, true);
    auto* c = go->AddComponent<engine::Canvas>();
    c->set_sortingOrder(order);
    go->AddComponent<engine::GraphicRaycaster>();
    c->UpdateRootRect();
    return go;
  }

  // Screen points with the origin at the bottom-left.
  void Press(engine::Vector2 p) {
    engine::Input::QueueMouseMove(p);
    engine::Input::QueueMouseButton(0, true);
    RunFrames(1);
  }
  void MoveTo(engine::Vector2 p) {
    engine::Input::QueueMouseMove(p);
    RunFrames(1);
  }
  void Release() {
    engine::Input::QueueMouseButton(0, false);
    RunFrames(1);
  }
  void Tap(engine::Vector2 p) {
    Press(p);
    Release();
  }
};

}  // namespace kastel::test
