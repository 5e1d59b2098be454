/*
 * Provides the common base for the UI tests: building canvases and children, feeding pointer input
 * one frame at a time, and searching the log. Messages reach logs through a subscription that
 * lives from the end of SetUp to the start of TearDown, so output from the engine's own start and
 * stop is not recorded.
 */
#pragma once
#include <string>
#include <vector>

#include "engine/Application.h"
#include "engine/Debug.h"
#include "engine/Event.h"
#include "engine/GameObject.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Input.h"
#include "engine/ui/UI.h"
#include "harness/Harness.h"
#include "harness/ScreenUI.h"

namespace kastel::test {

// An engine test with an overlay canvas (1 unit = 1 pixel), pointer helpers and recorded errors.
class UITest : public ScreenUI<> {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    logSub_ = engine::Debug::logMessageReceived().Add([this](engine::LogType t, const std::string& m) {
      // Warnings are kept as well as errors, so Logged finds either kind.
      if (t == engine::LogType::Error || t == engine::LogType::Warning) logs.push_back(m);
    });
  }
  void TearDown() override {
    // Assigning an empty subscription detaches the callback, which holds this, before the engine
    // is torn down.
    logSub_ = engine::Subscription{};
    EngineTest::TearDown();
  }
  engine::GameObject* MakeCanvas() {
    auto* c = engine::GameObject::Create("Canvas", true);
    c->AddComponent<engine::Canvas>()->UpdateRootRect();
    c->AddComponent<engine::GraphicRaycaster>();
    return c;
  }
  static engine::GameObject* Child(engine::GameObject* parent, const std::string& name,
                                   engine::Vector2 size = {100, 100}) {
    auto* go = engine::GameObject::CreateChild(parent->transform(), name, true);
    go->rectTransform()->sizeDelta = size;
    return go;
  }
  // One frame with the pointer at p, pressed or not.
  void Pointer(engine::Vector2 p, bool down) {
    // Input is only queued here; the frame below processes it.
    engine::Input::QueueMouseMove(p);
    engine::Input::QueueMouseButton(0, down);
    RunFrames(1);
  }
  bool Logged(const std::string& part) const {
    for (auto& l : logs)
      if (l.find(part) != std::string::npos) return true;
    return false;
  }
  std::vector<std::string> logs;

 private:
  engine::Subscription logSub_;
};

}  // namespace kastel::test
