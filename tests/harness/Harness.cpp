/*
 * Hosts a headless engine inside a test, stepping it frame by frame on a virtual clock and feeding
 * it pointer input through the engine's own queue. SetUp and Restart both build the runtime
 * through Create, and TearDown and Restart both end it through DestroyRuntime, so a fixture's
 * hooks run each time a runtime comes or goes. RunFrames, Advance and RunUntil count virtual time,
 * while RunRealtimeUntil and WaitRealtime measure their limits on the steady clock.
 */
#include "harness/Harness.h"

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include "engine/Debug.h"
#include "engine/GameObject.h"
#include "engine/NativeBridge.h"
#include "engine/Singletons.h"
#include "engine/Transform.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Input.h"
#include "engine/ui/RectTransformUtility.h"

namespace kastel::test {

TempDir::TempDir() {
  std::string tmpl = (std::filesystem::temp_directory_path() / "kastel-test-XXXXXX").string();
  // mkdtemp writes the final name over the X's, so it needs the string's own writable buffer.
  char* p = mkdtemp(tmpl.data());
  path_ = p ? p : tmpl;
}

TempDir::~TempDir() {
  // With an error code, a failed removal is ignored instead of throwing, which would end the
  // process in a destructor.
  std::error_code ec;
  std::filesystem::remove_all(path_, ec);
}

void EngineTest::SetUp() {
  std::string tmpl = (std::filesystem::temp_directory_path() / "kastel-profile-XXXXXX").string();
  char* p = mkdtemp(tmpl.data());
  ASSERT_NE(p, nullptr);
  profile_ = p;
  engine::Debug::SetEchoLevel(engine::LogType::Warning);
  engine::SingletonRegistry::ResetAll();
  Create();
}

void EngineTest::TearDown() {
  // The runtime goes first, while the singletons and the bridge are still there for its shutdown
  // and the hook. The profile folder is deleted last, once nothing here uses it.
  DestroyRuntime();
  engine::SingletonRegistry::ResetAll();
  engine::NativeBridge::Uninstall();
  std::error_code ec;
  std::filesystem::remove_all(profile_, ec);
}

void EngineTest::Create() {
  engine::RuntimeOptions o;
  o.profileDir = profile_;
  o.virtualClock = true;
  o.headless = true;
  o.logToFile = false;
  runtime_ = std::make_unique<engine::Runtime>(o);
  // runtime_ is already set at this point, so an override can use runtime() and clock().
  OnRuntimeCreated();
}

void EngineTest::DestroyRuntime() {
  // TearDown also runs when SetUp stopped at its assertion, before a runtime existed.
  if (!runtime_) return;
  OnRuntimeDestroying();
  runtime_.reset();
}

void EngineTest::Restart() {
  runtime_->Quit();
  DestroyRuntime();
  // The singletons are reset but profile_ stays, so the new runtime sees just what the old one
  // saved to disk.
  engine::SingletonRegistry::ResetAll();
  Create();
}

void EngineTest::RunFrames(int n, double frameSeconds) {
  for (int i = 0; i < n; ++i) runtime_->Step(frameSeconds);
}

// Time moves in whole frames, so it can overshoot: 0.12 s at 1/60 takes 8 frames. The 1e-9 keeps a
// sum that rounding left a hair short from costing an extra frame.
void EngineTest::Advance(double seconds, double frameSeconds) {
  double start = clock().Monotonic();
  while (clock().Monotonic() - start + 1e-9 < seconds) runtime_->Step(frameSeconds);
}

bool EngineTest::RunUntil(const std::function<bool()>& pred, double limitSeconds, double frameSeconds) {
  double start = clock().Monotonic();
  while (!pred()) {
    // The predicate is tested before the limit, so a condition met by the last frame still counts.
    if (clock().Monotonic() - start >= limitSeconds) return false;
    runtime_->Step(frameSeconds);
  }
  return true;
}

bool EngineTest::RunRealtimeUntil(const std::function<bool()>& pred, double realSeconds, int pauseMs) {
  auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(realSeconds);
  while (!pred()) {
    if (std::chrono::steady_clock::now() > end) return false;
    runtime_->Step(1.0 / 60.0);
    std::this_thread::sleep_for(std::chrono::milliseconds(pauseMs));
  }
  return true;
}

void EngineTest::TapOn(engine::Component* target) {
  ASSERT_TRUE(target);
  ASSERT_TRUE(target->gameObject()->activeInHierarchy()) << target->gameObject()->name();
  auto* canvas = target->gameObject()->GetComponentInParent<engine::Canvas>();
  // The nearest canvas may be nested, so the camera comes from its root. Without a canvas the
  // camera stays null.
  const engine::Camera* cam = canvas && canvas->rootCanvas() ? canvas->rootCanvas()->eventCamera() : nullptr;
  engine::Rect r = engine::RectTransformUtility::ScreenBounds(target->gameObject()->rectTransform(), cam);
  TapOn(engine::Vector2{r.x + r.width / 2, r.y + r.height / 2});
}

void EngineTest::TapOn(engine::Vector2 point) {
  engine::Input::QueueMouseMove(point);
  // Move, press and release each get a frame of their own, so the pointer is already in place when
  // the button goes down.
  RunFrames(1);
  engine::Input::QueueMouseButton(0, true);
  RunFrames(1);
  engine::Input::QueueMouseButton(0, false);
  RunFrames(2);
}

void EngineTest::Pointer(engine::Vector2 point, bool down, int frames) {
  engine::Input::QueueMouseMove(point);
  engine::Input::QueueMouseButton(0, down);
  RunFrames(frames);
}

bool WaitRealtime(const std::function<bool()>& pred, double realSeconds, int pauseMs) {
  auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(realSeconds);
  while (!pred()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(pauseMs));
  }
  return true;
}

}  // namespace kastel::test
