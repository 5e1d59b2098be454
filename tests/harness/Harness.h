#pragma once
#include <functional>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "engine/Clock.h"
#include "engine/Math.h"
#include "engine/Runtime.h"

namespace engine {
class Component;
}

namespace kastel::test {

// A fresh engine per test: virtual clock, empty temporary profile, singletons reset.
class EngineTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Runs n frames of `frameSeconds` each.
  void RunFrames(int n, double frameSeconds = 1.0 / 60.0);
  // Runs frames until `seconds` of clock time have passed.
  void Advance(double seconds, double frameSeconds = 1.0 / 60.0);
  // Runs frames until the predicate holds; false when `limitSeconds` ran out first.
  bool RunUntil(const std::function<bool()>& pred, double limitSeconds = 10.0, double frameSeconds = 1.0 / 60.0);
  // Runs frames with real time passing (a pause of `pauseMs` after each) until the predicate holds,
  // for work on other threads (HTTP, downloads, loads) the virtual clock would race past; false when
  // `realSeconds` ran out first.
  bool RunRealtimeUntil(const std::function<bool()>& pred, double realSeconds = 10.0, int pauseMs = 2);
  // A player's tap at the middle of a widget as it is on screen: the pointer moves there, presses
  // and releases through the engine's input queue, so the event system and anything in between
  // (a pager, a guide's mask) see it as a finger.
  void TapOn(engine::Component* target);
  // The same finger at a screen point (origin bottom-left).
  void TapOn(engine::Vector2 point);
  // The finger at a screen point, pressed or not, for `frames` frames: the steps of a drag.
  void Pointer(engine::Vector2 point, bool down, int frames = 1);

  engine::Runtime& runtime() { return *runtime_; }
  engine::VirtualClock& clock() { return *runtime_->virtualClock(); }
  const std::string& profileDir() const { return profile_; }
  // Ends the runtime (as a quit) and starts a new one on the same profile.
  void Restart();

  // Hooks for fixtures that add layers (native stand-in, game) around the runtime.
  virtual void OnRuntimeCreated() {}
  virtual void OnRuntimeDestroying() {}

 private:
  void Create();
  void DestroyRuntime();
  std::string profile_;
  std::unique_ptr<engine::Runtime> runtime_;
};

// Polls the predicate every `pauseMs` of real time, without running frames (another process's
// files, say); false when `realSeconds` ran out first.
bool WaitRealtime(const std::function<bool()>& pred, double realSeconds, int pauseMs = 20);

// A fresh temporary folder, removed with the object.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

}  // namespace kastel::test
