#pragma once
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/NativeBridge.h"
#include "harness/Harness.h"

namespace kastel::test {

// One native callback as the listener object received it.
struct NativeCallback {
  std::string method, text;
};

// EngineTest with the native stand-in installed on the test's profile, and a listener object named
// "NuvaSdkListener" that records every callback (kept across Restart()).
class NativeTest : public EngineTest {
 protected:
  void OnRuntimeCreated() override;
  void OnRuntimeDestroying() override;
  // Runs before each install, e.g. to write native.json into the profile.
  virtual void BeforeInstall() {}

  engine::NativeValue Call(const std::string& method, const std::vector<engine::NativeValue>& args = {});
  std::vector<NativeCallback>& callbacks() { return callbacks_; }
  // Texts of the recorded callbacks with that name, in arrival order.
  std::vector<std::string> TextsOf(const std::string& method) const;
  // Runs frames until a callback with that name has arrived; its first text, or nullopt.
  std::optional<std::string> WaitFor(const std::string& method, double limitSeconds = 2.0);
  // Merges `patch` (a JSON object text) into the profile's native.json.
  void PatchSettings(const std::string& patch);
  // The first argument of each line the stand-in logged for `method` (native_events.jsonl:
  // analytics, engagement, notifications), oldest first.
  std::vector<std::string> NativeEventsOf(const std::string& method) const;
  // Merges `patch` into the profile's remote_config.json and has the stand-in read it again.
  void PatchRemoteConfig(const std::string& patch);

 private:
  std::vector<NativeCallback> callbacks_;
};

}  // namespace kastel::test
