#pragma once
#include <memory>
#include <string>
#include <vector>

#include "engine/Component.h"
#include "engine/Debug.h"
#include "engine/GameObject.h"
#include "harness/Harness.h"
#include "native/StandIn.h"
#include "sdk/NuvaSdk.h"
#include "sdk/NuvaSdkBase.h"
#include "startup/GameBoot.h"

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

}  // namespace kastel::test
