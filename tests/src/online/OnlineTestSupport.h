#pragma once
#include <chrono>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <type_traits>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/Component.h"
#include "engine/GameObject.h"
#include "engine/NativeBridge.h"
#include "harness/Harness.h"
#include "native/StandIn.h"
#include "sdk/NuvaSdk.h"
#include "sdk/NuvaSdkBase.h"

namespace kastel::test {

// The real native stand-in on the test profile, with every bridge call noted on its way in, and
// the real listener receiving the stand-in's callbacks.
class OnlineTest : public EngineTest {
 protected:
  struct BridgeCall {
    std::string method;
    nlohmann::json args;
  };

  void OnRuntimeCreated() override {
    BeforeInstall();
    native::Install(profileDir());
    engine::NativeBridge::Install([this](const std::string& m, const std::vector<engine::NativeValue>& a) {
      nlohmann::json args = nlohmann::json::array();
      for (auto& v : a)
        std::visit(
            [&](const auto& x) {
              using T = std::decay_t<decltype(x)>;
              if constexpr (std::is_same_v<T, std::monostate>)
                args.push_back(nullptr);
              else
                args.push_back(x);
            },
            v);
      calls_.push_back({m, args});
      auto* s = native::StandIn::Current();
      return s ? s->Call(m, a) : engine::NativeValue{};
    });
  }
  void OnRuntimeDestroying() override { native::Uninstall(); }
  virtual void BeforeInstall() {}

  native::StandIn& standIn() { return *native::StandIn::Current(); }
  Torvel::NuvaSdkBase& sdk() { return *Torvel::NuvaSdk::Instance(); }

  // Runs the facade's start-up to its end (it subscribes the listener and opens the native side).
  bool StartSdk() {
    auto* host = engine::GameObject::Create("routine-host")->AddComponent<engine::MonoBehaviour>();
    engine::Coroutine c = host->StartCoroutine(sdk().InitAsync());
    return RunUntil([&] { return !c.running(); }, 30.0);
  }

  // The calls with that native method name, oldest first.
  std::vector<nlohmann::json> CallsOf(const std::string& method) const {
    std::vector<nlohmann::json> out;
    for (auto& c : calls_)
      if (c.method == method) out.push_back(c.args);
    return out;
  }
  void ClearCalls() { calls_.clear(); }
  const std::vector<BridgeCall>& calls() const { return calls_; }

  // Merges a JSON object into a file of the profile (native.json, remote_config.json).
  void PatchProfileFile(const std::string& name, const std::string& patch) {
    std::string path = profileDir() + "/" + name;
    nlohmann::json j = nlohmann::json::object();
    {
      std::ifstream in(path);
      if (in) {
        std::stringstream buf;
        buf << in.rdbuf();
        j = nlohmann::json::parse(buf.str(), nullptr, false);
        if (!j.is_object()) j = nlohmann::json::object();
      }
    }
    j.merge_patch(nlohmann::json::parse(patch));
    std::ofstream(path, std::ios::trunc) << j.dump(2);
  }

 private:
  std::vector<BridgeCall> calls_;
};

}  // namespace kastel::test
