#pragma once
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "engine/Component.h"
#include "engine/GameObject.h"
#include "engine/NativeBridge.h"
#include "harness/Harness.h"
#include "native/StandIn.h"
#include "sdk/NuvaSdkBase.h"

namespace kastel::test {

// A bridge handler that records every call and answers from a table (method -> value).
struct FakeBridge {
  struct Call {
    std::string method;
    std::vector<engine::NativeValue> args;
  };
  std::vector<Call> calls;
  std::map<std::string, engine::NativeValue> answers;
  std::function<void(const std::string&)> onCall;

  void Install() {
    engine::NativeBridge::Install([this](const std::string& m, const std::vector<engine::NativeValue>& a) {
      calls.push_back({m, a});
      if (onCall) onCall(m);
      auto it = answers.find(m);
      return it == answers.end() ? engine::NativeValue{} : it->second;
    });
  }
  size_t CountOf(const std::string& method) const {
    size_t n = 0;
    for (auto& c : calls) n += c.method == method;
    return n;
  }
};

// An engine test that can run a routine (the facade start-up) to its end.
class SdkTest : public EngineTest {
 protected:
  // False when the routine still had steps after `limitSeconds`.
  bool RunToEnd(engine::Routine routine, double limitSeconds = 30.0) {
    auto* host = engine::GameObject::Create("routine-host")->AddComponent<engine::MonoBehaviour>();
    engine::Coroutine c = host->StartCoroutine(std::move(routine));
    return RunUntil([&] { return !c.running(); }, limitSeconds);
  }
  bool StartSdk() { return RunToEnd(Torvel::NuvaSdk::Instance()->InitAsync()); }
};

// The same with the real native stand-in on the test profile (kept across Restart()).
class StandInTest : public SdkTest {
 protected:
  void OnRuntimeCreated() override { native::Install(profileDir()); }
  void OnRuntimeDestroying() override { native::Uninstall(); }
};

}  // namespace kastel::test
