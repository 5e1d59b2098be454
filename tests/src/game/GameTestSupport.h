#pragma once
#include <memory>
#include <string>
#include <vector>

#include "engine/Component.h"
#include "engine/Debug.h"
#include "engine/GameObject.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/UI.h"
#include "game/GameLoader.h"
#include "harness/BootedGame.h"
#include "harness/Harness.h"
#include "native/StandIn.h"
#include "sdk/NuvaSdk.h"
#include "sdk/NuvaSdkBase.h"
#include "src/game/TutorialsSeen.h"
#include "startup/GameBoot.h"
#include "ui/UISystem.h"

namespace kastel::test {

// An engine test with the native stand-in on the profile, the SDK started, and the engine's error
// lines recorded.
class GameTest : public EngineTest {
 protected:
  void OnRuntimeCreated() override {
    native::Install(profileDir());
    // The UI root's layouts carry script classes of several folders.
    GameBoot::RegisterScripts();
    errors_.clear();
    logSub_ = engine::Debug::logMessageReceived().Add([this](engine::LogType t, const std::string& m) {
      if (t == engine::LogType::Error) errors_.push_back(m);
    });
    ASSERT_TRUE(RunToEnd(Torvel::NuvaSdk::Instance()->InitAsync()));
  }
  void OnRuntimeDestroying() override {
    logSub_ = engine::Subscription{};
    native::Uninstall();
  }
  bool RunToEnd(engine::Routine routine, double limitSeconds = 60.0, double frame = 1.0 / 60.0) {
    auto* host = engine::GameObject::Create("routine-host")->AddComponent<engine::MonoBehaviour>();
    engine::Coroutine c = host->StartCoroutine(std::move(routine));
    return RunUntil([&] { return !c.running(); }, limitSeconds, frame);
  }
  bool Logged(const std::string& part) const {
    for (auto& e : errors_)
      if (e.find(part) != std::string::npos) return true;
    return false;
  }
  std::vector<std::string> errors_;
  engine::Subscription logSub_;
};

// The whole game booted on the shipped data with a drawing UI (no window), on the virtual clock.
class BootedGameTest : public BootedGame<GameTest> {
 protected:
  // Cleared by the tutorial tests, which meet the tutorials.
  bool tutorialsSeen_ = true;
  bool BootGame() {
    if (tutorialsSeen_) MarkTutorialsSeen();
    return StartGame();
  }
  // The panel of that name when it is open and showing.
  template <class P>
  P* Shown(const std::string& name) {
    UIPanelBase* p = nullptr;
    if (!UISystem::Instance()->TryGetUIOnlyOpen(name, p) || !p->gameObject()->activeInHierarchy()) return nullptr;
    return dynamic_cast<P*>(p);
  }
  // Shows a panel, waits for it, then lets its opening animation play out.
  template <class P>
  P* Open(std::shared_ptr<UIPanelDataBase> data, int settleFrames = 30) {
    std::string name = data->UIPrefabName;
    UISystem::Instance()->ShowUI(data);
    P* panel = nullptr;
    RunUntil([&] { return (panel = Shown<P>(name)) != nullptr; }, 5);
    RunFrames(settleFrames);
    return panel;
  }
};

}  // namespace kastel::test
