#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/Clock.h"
#include "engine/Event.h"
#include "engine/Routine.h"

namespace engine {

class MonoBehaviour;
class Object;

struct RuntimeOptions {
  std::string profileDir;     // saves and native stand-in data; created when missing
  std::string assetsDir;      // empty: the build's assets folder
  bool virtualClock = false;  // tests and --virtual-time
  // --date: UTC ticks the device clock starts at (virtual or real); 0 keeps its usual start.
  int64_t startUtcTicks = 0;
  bool headless = false;
  double virtualFrameSeconds = 1.0 / 60.0;
  bool logToFile = true;
};

// Stages where other engine parts plug into the frame.
enum class Stage : int32_t {
  Messages = 0,    // (1) with due delayed calls
  Input = 1,       // (3)
  Tweens = 2,      // (7)
  EndOfFrame = 3,  // (8) after end-of-frame routines
  Render = 4,      // (10)
  Commit = 5,      // after drawing: stores flush the frame's writes
  Count = 6
};

// Owns the scenes and runs the frame. One runtime exists at a time; tests make a fresh one each.
//
// Frame order of Tick(): (1) native messages and due delayed calls; (2) fixed steps; (3) input;
// (4) Start of new behaviours, then Update; (5) routines; (6) LateUpdate; (7) tweens;
// (8) end-of-frame routines; (9) deferred destroys; (10) drawing; then the commit stage.
class Runtime {
 public:
  explicit Runtime(RuntimeOptions options);
  ~Runtime();
  Runtime(const Runtime&) = delete;
  Runtime& operator=(const Runtime&) = delete;

  static Runtime* Current();
  // Where saves live without --profile: $XDG_DATA_HOME/kastel, else ~/.local/share/kastel.
  static std::string DefaultProfileDir();
  static Runtime& Get();

  const RuntimeOptions& options() const { return options_; }
  Clock& clock() { return *clock_; }
  // Null when the clock is real.
  VirtualClock* virtualClock() { return virtualClock_.get(); }

  // One frame. With a virtual clock the clock does not move by itself: use Step().
  void Tick();
  // Advances the virtual clock by `seconds` (default: one virtual frame), then ticks.
  void Step(double seconds = -1);

  // Stage hooks, run in the order they were added.
  int32_t AddStageHook(Stage stage, std::function<void()> fn);
  void RemoveStageHook(int32_t id);

  // Application state changes, delivered to every running behaviour and then to listeners.
  void SetPaused(bool paused);
  void SetFocus(bool focused);
  // Runs OnApplicationQuit and the quit listeners once.
  void Quit();
  void LowMemory();
  bool quitRequested() const { return quitRequested_; }
  void RequestQuit() { quitRequested_ = true; }
  bool paused() const { return paused_; }
  Event<bool>& pauseChanged() { return pauseChanged_; }
  Event<>& quitting() { return quitting_; }

  // Behaviour bookkeeping (used by the object model).
  void RegisterRunning(MonoBehaviour* b);
  void UnregisterRunning(MonoBehaviour* b);
  void QueueDestroy(Object* obj, float seconds);
  void CancelDestroy(Object* obj);

  // Routines.
  uint64_t StartRoutine(MonoBehaviour* host, Routine routine);
  void StopRoutine(uint64_t id);
  void StopRoutinesOf(MonoBehaviour* host);
  bool RoutineRunning(uint64_t id) const;
  size_t routineCount() const;

  // Invoke / InvokeRepeating, bound to a behaviour.
  void AddInvoke(MonoBehaviour* host, std::function<void()> fn, float delay, float repeat);
  void CancelInvokes(MonoBehaviour* host);

  size_t runningBehaviourCount() const;

 private:
  void RunStage(Stage s);
  void RunRoutines(Routine::Wait kind);
  bool WaitSatisfied(const Routine::promise_type& p, Routine::Wait kind) const;
  void ResumeEntry(CoroutineEntry& e);
  void SweepRoutines();
  void RunDestroys();
  void RunInvokes();
  void BeginFrame();
  static void Compact(std::vector<MonoBehaviour*>& list, size_t& holes, int32_t MonoBehaviour::*index);

  struct Hook {
    int32_t id;
    std::function<void()> fn;
  };
  struct Impl;
  std::unique_ptr<Impl> impl_;
  RuntimeOptions options_;
  std::shared_ptr<Clock> clock_;
  std::shared_ptr<VirtualClock> virtualClock_;
  std::vector<Hook> hooks_[static_cast<int>(Stage::Count)];
  int32_t nextHook_ = 1;
  bool quitRequested_ = false;
  bool quitDone_ = false;
  bool paused_ = false;
  double startMono_ = 0;
  double lastMono_ = 0;
  double fixedAccumulator_ = 0;
  int32_t fixedStepCount_ = 0;
  Event<bool> pauseChanged_;
  Event<> quitting_;
};

}  // namespace engine
