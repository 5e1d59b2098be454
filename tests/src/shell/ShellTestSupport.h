#pragma once
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/Debug.h"
#include "engine/GameObject.h"
#include "engine/Transform.h"
#include "engine/ui/Graphic.h"
#include "startup/GameBoot.h"
#include "game/GameLoader.h"
#include "harness/Harness.h"
#include "native/StandIn.h"
#include "sdk/NuvaSdk.h"
#include "sdk/NuvaSdkBase.h"
#include "shell/ShellNeighbours.h"
#include "shell/ShellSetup.h"

namespace kastel::test {

// The whole game booted with the shell in place, on a fresh profile; engine errors are recorded.
class ShellTest : public EngineTest {
 protected:
  void OnRuntimeCreated() override {
    native::Install(profileDir());
    errors_.clear();
    logSub_ = engine::Debug::logMessageReceived().Add([this](engine::LogType t, const std::string& m) {
      if (t == engine::LogType::Error) errors_.push_back(m);
    });
  }
  void OnRuntimeDestroying() override {
    logSub_ = engine::Subscription{};
    native::Uninstall();
  }
  bool Boot() {
    GameBoot::Start();
    return RunUntil([] { return GameLoader::IsLoadingFinish; }, 60, 1.0 / 30.0);
  }
  static engine::Transform* Find(engine::Transform* root, const std::string& name) {
    if (!root) return nullptr;
    for (auto& c : root->children()) {
      if (c->name() == name) return c->transform();
      if (auto* f = Find(c->transform(), name)) return f;
    }
    return nullptr;
  }
  static std::string TextOf(engine::Transform* root, const std::string& name) {
    engine::Transform* t = Find(root, name);
    auto* text = t ? t->gameObject()->GetComponent<engine::Text>() : nullptr;
    return text ? text->text : "<missing " + name + ">";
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
