// Sections:
//   frames - stage hooks, the frame tick and the running behaviours
//   routines - starting, resuming and stopping routines
//   invokes - delayed and repeated calls
//   application state - focus, pause and quit

#include "engine/Runtime.h"

#include <algorithm>
#include <filesystem>

#include "engine/Application.h"
#include "engine/Component.h"
#include "engine/Debug.h"
#include "engine/GameObject.h"
#include "engine/MainThread.h"
#include "engine/PlayerPrefs.h"
#include "engine/Random.h"
#include "engine/Scene.h"
#include "engine/Task.h"
#include "engine/Time.h"

namespace engine {
namespace {
Runtime* gCurrent = nullptr;
}

struct Runtime::Impl {
  // Every running behaviour, and the ones that have each per-frame hook.
  std::vector<MonoBehaviour*> running;
  // Counts null slots in running. Removal nulls a slot instead of erasing it, so loops in progress
  // keep their positions until Compact closes the gaps.
  size_t holes = 0;
  struct HookList {
    std::vector<MonoBehaviour*> items;
    size_t holes = 0;
  };
  HookList updates, lates, fixeds;
  std::vector<MonoBehaviour*> startQueue;
  // The batch whose Start calls are being made. Behaviours registered meanwhile go to startQueue
  // and form the next batch.
  std::vector<MonoBehaviour*> startScratch;

  struct Pending {
    Object* obj;
    // Tells whether obj may still be dereferenced: once the token has expired, the raw pointer is
    // skipped.
    std::weak_ptr<int> token;
  };
  std::vector<Pending> destroyQueue;
  std::vector<Pending> destroyScratch;
  struct Timed {
    Object* obj;
    std::weak_ptr<int> token;
    double due;
  };
  std::vector<Timed> timedDestroys;

  // Held by pointer so that an entry keeps its address when the vector grows; promises and running
  // passes hold raw pointers to entries.
  std::vector<std::unique_ptr<CoroutineEntry>> routines;
  uint64_t nextRoutine = 1;
  bool routinesDirty = false;
  // Above zero while RunRoutines is walking the list. Stopping a routine then only marks it, and
  // SweepRoutines frees the frame later.
  int32_t routinePassDepth = 0;

  struct InvokeItem {
    MonoBehaviour* host;
    std::function<void()> fn;
    double due;
    double repeat;
    bool cancelled;
  };
  std::vector<InvokeItem> invokes;
  bool invokesDirty = false;
};

Runtime::Runtime(RuntimeOptions options) : impl_(std::make_unique<Impl>()), options_(std::move(options)) {
  if (gCurrent) Debug::LogError("A second engine runtime was created while one is alive.");
  gCurrent = this;
  Time::Reset();
  Screen::Reset();
  if (options_.assetsDir.empty()) options_.assetsDir = KASTEL_DEFAULT_ASSETS;
  if (options_.profileDir.empty()) options_.profileDir = DefaultProfileDir();
  std::error_code ec;
  std::filesystem::create_directories(options_.profileDir, ec);
  if (ec) Debug::LogError("Can't create the profile folder " + options_.profileDir + ": " + ec.message());
  if (options_.logToFile) Debug::OpenLogFile(options_.profileDir + "/kastel.log");
  Application::Configure(options_.profileDir, options_.assetsDir);
  if (options_.virtualClock) {
    virtualClock_ = std::make_shared<VirtualClock>();
    if (options_.startUtcTicks > 0) virtualClock_->SetUtcNow(DateTime(options_.startUtcTicks, DateTimeKind::Utc));
    clock_ = virtualClock_;
    // A fixed seed goes with the virtual clock, while the real clock seeds from the current time,
    // masked to 31 bits so that the value is never negative.
    Random::InitState(12345);
  } else {
    auto real = std::make_shared<RealClock>();
    if (options_.startUtcTicks > 0) real->StartAt(DateTime(options_.startUtcTicks, DateTimeKind::Utc));
    clock_ = real;
    Random::InitState(static_cast<int32_t>(clock_->UtcNow().Ticks() & 0x7fffffff));
  }
  Clock::SetCurrent(clock_);
  PlayerPrefs::Load(options_.profileDir);
  // Both start from the same reading, so the first frame's delta covers only the time since this
  // point and real time counts from zero.
  startMono_ = lastMono_ = clock_->Monotonic();
  impl_->running.reserve(1024);
  impl_->routines.reserve(64);
}

// The scenes go first, while routines, preferences and the global pointer still exist, so teardown
// hooks can still reach the runtime. Routine frames are destroyed before their entries are,
// because promises point at the entries.
Runtime::~Runtime() {
  SceneManager::Reset();
  for (auto& e : impl_->routines) {
    e->root = Routine();
  }
  impl_->routines.clear();
  MainThread::Clear();
  DestroyPendingTasks();
  PlayerPrefs::Unload();
  Debug::CloseLogFile();
  Clock::SetCurrent(nullptr);
  if (gCurrent == this) gCurrent = nullptr;
}

// --- frames --------------------------------------------------------------------------------------

std::string Runtime::DefaultProfileDir() {
  const char* xdg = std::getenv("XDG_DATA_HOME");
  const char* home = std::getenv("HOME");
  // An empty XDG_DATA_HOME counts as unset. With HOME unset too, the result is
  // ./.local/share/kastel.
  return xdg && *xdg ? std::string(xdg) + "/kastel" : std::string(home ? home : ".") + "/.local/share/kastel";
}

Runtime* Runtime::Current() {
  return gCurrent;
}
// Needs a living runtime, as the pointer is dereferenced without a test; Current() returns null
// instead when there is none.
Runtime& Runtime::Get() {
  return *gCurrent;
}

int32_t Runtime::AddStageHook(Stage stage, std::function<void()> fn) {
  // Ids are shared by all stages, which is why RemoveStageHook needs no stage and searches every
  // list.
  int32_t id = nextHook_++;
  hooks_[static_cast<int>(stage)].push_back({id, std::move(fn)});
  return id;
}

// Empties the function but leaves the slot, so positions in the list don't shift. RunStage erases
// empty slots after its loop.
void Runtime::RemoveStageHook(int32_t id) {
  for (auto& list : hooks_) {
    for (auto& h : list)
      if (h.id == id) h.fn = nullptr;
  }
}

void Runtime::RunStage(Stage s) {
  auto& list = hooks_[static_cast<int>(s)];
  bool holes = false;
  for (size_t i = 0; i < list.size(); ++i) {
    if (list[i].fn)
      Guarded(list[i].fn);
    else
      holes = true;
  }
  if (holes) list.erase(std::remove_if(list.begin(), list.end(), [](const Hook& h) { return !h.fn; }), list.end());
}

// A negative value asks for the configured virtual frame length. With the real clock the argument
// has no effect and the frame takes the time that really passed.
void Runtime::Step(double seconds) {
  if (virtualClock_) virtualClock_->Advance(seconds < 0 ? options_.virtualFrameSeconds : seconds);
  Tick();
}

void Runtime::BeginFrame() {
  double mono = clock_->Monotonic();
  double raw = mono - lastMono_;
  if (raw < 0) raw = 0;
  lastMono_ = mono;
  // The cap applies to game time but not to real time. With a maximum of 0.25, a 2 second stall
  // and a time scale of 1, timeAsDouble advances by 0.25 and realtimeSinceStartupAsDouble by 2.
  float delta = static_cast<float>(std::min(raw, static_cast<double>(Time::maximumDeltaTime)));
  Time::frameCount++;
  Time::unscaledDeltaTime = delta;
  Time::deltaTime = delta * Time::timeScale;
  Time::timeAsDouble += Time::deltaTime;
  Time::time = static_cast<float>(Time::timeAsDouble);
  Time::unscaledTime += delta;
  Time::realtimeSinceStartupAsDouble = mono - startMono_;
  Time::realtimeSinceStartup = static_cast<float>(Time::realtimeSinceStartupAsDouble);
}

void Runtime::Tick() {
  auto& I = *impl_;
  BeginFrame();

  // (1) native messages and due delayed calls
  MainThread::RunDue();
  RunStage(Stage::Messages);

  // (2) fixed steps
  fixedAccumulator_ += Time::deltaTime;
  int32_t steps = 0;
  // Runs as many whole steps as the accumulated time holds and carries the rest over. From an
  // empty accumulator, a delta of 0.05 with steps of 0.02 gives two steps and leaves about 0.01.
  // The test for a positive step length prevents endless stepping at zero.
  while (fixedAccumulator_ >= Time::fixedDeltaTime && Time::fixedDeltaTime > 0 && steps < 16) {
    fixedAccumulator_ -= Time::fixedDeltaTime;
    Time::fixedTime += Time::fixedDeltaTime;
    Time::inFixedTimeStep = true;
    // The count is taken up front, so behaviours added by a FixedUpdate wait for the next step.
    // Those whose Start hasn't run are skipped, and as Start comes later in the frame, their first
    // FixedUpdate falls in a later frame.
    for (size_t i = 0, n = I.fixeds.items.size(); i < n && i < I.fixeds.items.size(); ++i) {
      MonoBehaviour* b = I.fixeds.items[i];
      if (b && b->started_) Guarded([b] { b->FixedUpdate(); });
    }
    Time::inFixedTimeStep = false;
    RunRoutines(Routine::Wait::Fixed);
    ++steps;
  }
  // Reaching the cap drops the remaining backlog, so one slow frame doesn't burden the following
  // ones with catch-up steps.
  if (steps == 16) fixedAccumulator_ = 0;

  // (3) input
  RunStage(Stage::Input);

  // (4) Start, then Update
  while (!I.startQueue.empty()) {
    I.startScratch.swap(I.startQueue);
    for (size_t i = 0; i < I.startScratch.size(); ++i) {
      MonoBehaviour* b = I.startScratch[i];
      if (b && b->running_ && !b->started_) {
        // Set before the call, so a behaviour that is unregistered and registered again within its
        // own Start isn't queued a second time.
        b->started_ = true;
        Guarded([b] { b->Start(); });
      }
    }
    I.startScratch.clear();
  }
  for (size_t i = 0, n = I.updates.items.size(); i < n && i < I.updates.items.size(); ++i) {
    MonoBehaviour* b = I.updates.items[i];
    if (b && b->started_) Guarded([b] { b->Update(); });
  }

  // (5) routines waiting on a frame, seconds, a condition or an operation; delayed invokes
  RunRoutines(Routine::Wait::Frame);
  RunInvokes();

  // (6) LateUpdate
  for (size_t i = 0, n = I.lates.items.size(); i < n && i < I.lates.items.size(); ++i) {
    MonoBehaviour* b = I.lates.items[i];
    if (b && b->started_) Guarded([b] { b->LateUpdate(); });
  }

  // (7) tweens
  RunStage(Stage::Tweens);

  // (8) end of frame
  RunRoutines(Routine::Wait::EndOfFrame);
  RunStage(Stage::EndOfFrame);

  // (9) deferred destroys
  RunDestroys();

  // (10) drawing, then the stores' commit
  RunStage(Stage::Render);
  RunStage(Stage::Commit);

  // Indexes may change only here, after this frame's loops over the lists have ended.
  Compact(I.running, I.holes, &MonoBehaviour::updateIndexAll_);
  Compact(I.updates.items, I.updates.holes, &MonoBehaviour::updateIndex_);
  Compact(I.lates.items, I.lates.holes, &MonoBehaviour::lateIndex_);
  Compact(I.fixeds.items, I.fixeds.holes, &MonoBehaviour::fixedIndex_);
  SweepRoutines();
}

namespace {
void Add(std::vector<MonoBehaviour*>& list, MonoBehaviour* b, int32_t MonoBehaviour::*index) {
  b->*index = static_cast<int32_t>(list.size());
  list.push_back(b);
}
// The slot is checked against b before it is nulled, so a stale index can't remove another
// behaviour. An index of -1 means not listed, which RegisterRunning relies on.
void Remove(std::vector<MonoBehaviour*>& list, size_t& holes, MonoBehaviour* b, int32_t MonoBehaviour::*index) {
  int32_t i = b->*index;
  if (i >= 0 && static_cast<size_t>(i) < list.size() && list[static_cast<size_t>(i)] == b) {
    list[static_cast<size_t>(i)] = nullptr;
    holes++;
  }
  b->*index = -1;
}
}  // namespace

// Slides the live entries down in order and rewrites their stored indexes. For example, [A, null,
// B] becomes [A, B] and B's index goes from 2 to 1.
void Runtime::Compact(std::vector<MonoBehaviour*>& list, size_t& holes, int32_t MonoBehaviour::*index) {
  if (holes == 0) return;
  size_t w = 0;
  for (size_t r = 0; r < list.size(); ++r) {
    MonoBehaviour* b = list[r];
    if (!b) continue;
    b->*index = static_cast<int32_t>(w);
    list[w++] = b;
  }
  list.resize(w);
  holes = 0;
}

void Runtime::RegisterRunning(MonoBehaviour* b) {
  auto& I = *impl_;
  // A behaviour already listed is left alone, so registering twice doesn't make its hooks run
  // twice.
  if (b->updateIndexAll_ >= 0) return;
  Add(I.running, b, &MonoBehaviour::updateIndexAll_);
  if (b->hooks_ & MonoBehaviour::kUpdate) Add(I.updates.items, b, &MonoBehaviour::updateIndex_);
  if (b->hooks_ & MonoBehaviour::kLateUpdate) Add(I.lates.items, b, &MonoBehaviour::lateIndex_);
  if (b->hooks_ & MonoBehaviour::kFixedUpdate) Add(I.fixeds.items, b, &MonoBehaviour::fixedIndex_);
  if (!b->started_) I.startQueue.push_back(b);
}

void Runtime::UnregisterRunning(MonoBehaviour* b) {
  auto& I = *impl_;
  Remove(I.running, I.holes, b, &MonoBehaviour::updateIndexAll_);
  Remove(I.updates.items, I.updates.holes, b, &MonoBehaviour::updateIndex_);
  Remove(I.lates.items, I.lates.holes, b, &MonoBehaviour::lateIndex_);
  Remove(I.fixeds.items, I.fixeds.holes, b, &MonoBehaviour::fixedIndex_);
  for (auto& s : I.startQueue)
    if (s == b) s = nullptr;
  // The batch being started has to be cleared as well, because a Start call can unregister a
  // behaviour that comes later in it.
  for (auto& s : I.startScratch)
    if (s == b) s = nullptr;
}

size_t Runtime::runningBehaviourCount() const {
  return impl_->running.size() - impl_->holes;
}

// A positive delay runs on scaled game time and leaves the object unmarked until it is due. An
// immediate request marks it at once, and the mark keeps it from being queued twice.
void Runtime::QueueDestroy(Object* obj, float seconds) {
  if (seconds > 0) {
    impl_->timedDestroys.push_back({obj, obj->lifetime(), Time::timeAsDouble + seconds});
    return;
  }
  if (obj->destroyRequested_) return;
  obj->destroyRequested_ = true;
  Transform::TouchHierarchy();  // lookups skip it from now on
  impl_->destroyQueue.push_back({obj, obj->lifetime()});
}

// Withdraws delayed requests only. Dropping the token makes the request look expired, so
// RunDestroys discards it; an immediate request stays queued.
void Runtime::CancelDestroy(Object* obj) {
  for (auto& t : impl_->timedDestroys)
    if (t.obj == obj) t.token.reset();
}

void Runtime::RunDestroys() {
  auto& I = *impl_;
  if (!I.timedDestroys.empty()) {
    for (auto& t : I.timedDestroys) {
      // Must come before t.obj is touched, since the token shows whether the object is still
      // there.
      if (t.token.expired()) continue;
      if (t.due <= Time::timeAsDouble) {
        if (!t.obj->destroyRequested_) {
          t.obj->destroyRequested_ = true;
          DrawChanges::Mark();  // drawing skips it from now on
          I.destroyQueue.push_back({t.obj, t.token});
        }
        t.token.reset();
      }
    }
    I.timedDestroys.erase(std::remove_if(I.timedDestroys.begin(), I.timedDestroys.end(),
                                         [](const Impl::Timed& t) { return t.token.expired(); }),
                          I.timedDestroys.end());
  }
  int guard = 0;
  // DestroyNow may request further destroys, which land in the other list and are handled in the
  // next round. After 64 rounds the rest waits for the next frame.
  while (!I.destroyQueue.empty() && guard++ < 64) {
    I.destroyScratch.swap(I.destroyQueue);
    for (auto& p : I.destroyScratch)
      if (!p.token.expired()) p.obj->DestroyNow();
    I.destroyScratch.clear();
  }
}

// --- routines --------------------------------------------------------------------------------

uint64_t Runtime::StartRoutine(MonoBehaviour* host, Routine routine) {
  auto& I = *impl_;
  auto entry = std::make_unique<CoroutineEntry>();
  entry->id = I.nextRoutine++;
  entry->host = host;
  entry->root = std::move(routine);
  entry->leaf = entry->root.handle_;
  entry->root.handle_.promise().entry = entry.get();
  CoroutineEntry* e = entry.get();
  uint64_t id = e->id;
  I.routines.push_back(std::move(entry));
  ResumeEntry(*e);
  return id;
}

void Runtime::ResumeEntry(CoroutineEntry& e) {
  // While this is set, RunRoutines won't resume the entry again, and neither the stop methods nor
  // the sweep free the frame that is on the stack.
  e.running = true;
  e.leaf.resume();
  e.running = false;
  // An error in a nested routine is rethrown into the one awaiting it, so an error that nobody
  // catches ends up in the root's promise and is logged here.
  if (e.root.done()) {
    auto& p = e.root.handle_.promise();
    if (p.error) {
      try {
        std::rethrow_exception(p.error);
      } catch (const std::exception& ex) {
        Debug::LogException(ex);
      } catch (...) {
        Debug::LogError("A routine failed with an unknown error.");
      }
    }
    e.stopped = true;
    impl_->routinesDirty = true;
  }
  if (e.stopped) impl_->routinesDirty = true;
}

// End-of-frame and fixed passes match only their own waits; the frame pass handles the other
// kinds. A missing predicate or operation counts as satisfied, so such a wait can't hang.
bool Runtime::WaitSatisfied(const Routine::promise_type& p, Routine::Wait kind) const {
  using W = Routine::Wait;
  if (kind == W::EndOfFrame) return p.wait == W::EndOfFrame;
  if (kind == W::Fixed) return p.wait == W::Fixed;
  // A wait never ends in the frame it began: a wait of 0 seconds begun in frame 10 ends in frame
  // 11 at the earliest. End-of-frame and fixed waits return above and may end in the same frame.
  if (Time::frameCount <= p.frame) return false;
  switch (p.wait) {
    case W::Frame:
      return true;
    case W::Seconds:
      return Time::timeAsDouble >= p.until;
    case W::Realtime:
      return Time::realtimeSinceStartupAsDouble >= p.until;
    case W::Until:
      return !p.predicate || p.predicate();
    case W::While:
      return !p.predicate || !p.predicate();
    case W::Async:
      return !p.op || p.op->isDone();
    default:
      return false;
  }
}

void Runtime::RunRoutines(Routine::Wait kind) {
  auto& I = *impl_;
  if (I.routines.empty()) return;
  // Waits begun during this pass get this stamp or a higher one and are left for a later pass. If
  // it is 8, waits stamped up to 7 qualify. Without it, a routine started by another at end of
  // frame, and waiting for end of frame itself, would resume in the same pass.
  uint64_t passStamp = CurrentWaitStamp();
  I.routinePassDepth++;
  // The size is read again each time because a resumed routine can start others, which are
  // appended here.
  for (size_t i = 0; i < I.routines.size(); ++i) {
    CoroutineEntry* e = I.routines[i].get();
    if (e->stopped || e->running || !e->leaf || e->root.done()) continue;
    // The innermost routine holds the wait that matters; the ones above it are suspended until it
    // ends.
    auto& p = e->leaf.promise();
    if (p.stamp >= passStamp) continue;
    bool ok;
    try {
      ok = WaitSatisfied(p, kind);
    } catch (const std::exception& ex) {
      Debug::LogException(ex);
      // A condition that throws ends its routine; otherwise it would throw and be logged again
      // each frame.
      e->stopped = true;
      I.routinesDirty = true;
      continue;
    }
    if (!ok) continue;
    p.wait = Routine::Wait::None;
    ResumeEntry(*e);
  }
  I.routinePassDepth--;
}

void Runtime::SweepRoutines() {
  auto& I = *impl_;
  if (!I.routinesDirty) return;
  I.routinesDirty = false;
  // Frames are freed outside any pass; a stopped routine that is still on the stack waits.
  std::vector<std::unique_ptr<CoroutineEntry>> dead;
  size_t w = 0;
  for (size_t r = 0; r < I.routines.size(); ++r) {
    auto& e = I.routines[r];
    if (e->stopped && !e->running) {
      dead.push_back(std::move(e));
    } else {
      // Keeps the flag up so that the next sweep tries this entry again.
      if (e->stopped) I.routinesDirty = true;
      // Until the first removal w equals r, and moving a unique_ptr onto itself leaves it intact.
      I.routines[w++] = std::move(e);
    }
  }
  I.routines.resize(w);
  // Frames are destroyed only once the list is whole again, so destructors of a routine's locals
  // that call the runtime meet no empty entries.
  dead.clear();
}

// Marks the entry at once but frees its frame only if it isn't running and no pass is under way.
// After that the leaf handle dangles, which is why RunRoutines tests stopped before it looks at
// the leaf.
void Runtime::StopRoutine(uint64_t id) {
  for (auto& e : impl_->routines)
    if (e->id == id) {
      e->stopped = true;
      e->host = nullptr;
      impl_->routinesDirty = true;
      if (!e->running && impl_->routinePassDepth == 0) e->root = Routine();
    }
}

void Runtime::StopRoutinesOf(MonoBehaviour* host) {
  for (auto& e : impl_->routines)
    if (e->host == host) {
      e->stopped = true;
      // Forgets the host, so the entry doesn't keep a pointer to a behaviour that may be destroyed
      // before the sweep.
      e->host = nullptr;
      impl_->routinesDirty = true;
      // A frame is freed only when no routine is running, so a routine that stops its own host
      // never frees the frame it is executing.
      if (!e->running && impl_->routinePassDepth == 0) e->root = Routine();
    }
}

bool Runtime::RoutineRunning(uint64_t id) const {
  for (auto& e : impl_->routines)
    if (e->id == id) return !e->stopped && !e->root.done();
  return false;
}

size_t Runtime::routineCount() const {
  size_t n = 0;
  for (auto& e : impl_->routines)
    if (!e->stopped) n++;
  return n;
}

// --- invokes ---------------------------------------------------------------------------------

void Runtime::AddInvoke(MonoBehaviour* host, std::function<void()> fn, float delay, float repeat) {
  impl_->invokes.push_back({host, std::move(fn), Time::timeAsDouble + delay, repeat, false});
}

void Runtime::CancelInvokes(MonoBehaviour* host) {
  for (auto& i : impl_->invokes)
    if (i.host == host) {
      // Only marked here, because the cancel may come from a callback while RunInvokes is walking
      // the list.
      i.cancelled = true;
      impl_->invokesDirty = true;
    }
}

void Runtime::RunInvokes() {
  auto& I = *impl_;
  if (I.invokes.empty()) return;
  for (size_t k = 0; k < I.invokes.size(); ++k) {
    if (I.invokes[k].cancelled || I.invokes[k].due > Time::timeAsDouble) continue;
    // Copied because the callback may add invokes, and the vector could then move its items while
    // the function runs.
    std::function<void()> fn = I.invokes[k].fn;
    if (I.invokes[k].repeat > 0) {
      // Counts from the previous due time, so the rhythm doesn't drift. Late calls catch up one
      // per frame: due at 1.0 with a repeat of 0.5, a frame at time 2.2 calls once and sets 1.5,
      // and the next frame calls again.
      I.invokes[k].due += I.invokes[k].repeat;
    } else {
      // Marked before the call; the item itself is erased after the loop, so positions stay put.
      I.invokes[k].cancelled = true;
      I.invokesDirty = true;
    }
    Guarded(fn);
  }
  if (I.invokesDirty) {
    I.invokes.erase(
        std::remove_if(I.invokes.begin(), I.invokes.end(), [](const Impl::InvokeItem& i) { return i.cancelled; }),
        I.invokes.end());
    I.invokesDirty = false;
  }
}

// --- application state -----------------------------------------------------------------------

namespace {
template <class F>
void ForEachRunning(std::vector<MonoBehaviour*>& list, F f) {
  // Walks by index because a callback may register behaviours and grow the list; the added ones
  // are called too. Null slots belong to behaviours already unregistered.
  for (size_t i = 0; i < list.size(); ++i)
    if (list[i]) Guarded([&] { f(list[i]); });
}
}  // namespace

void Runtime::SetPaused(bool paused) {
  if (paused_ == paused) return;
  paused_ = paused;
  ForEachRunning(impl_->running, [&](MonoBehaviour* b) { b->OnApplicationPause(paused); });
  // Saved after the behaviours' hooks, so what they store on pause is included.
  if (paused) PlayerPrefs::Save();
  pauseChanged_.Invoke(paused);
}

// Calls with an unchanged value notify again, unlike SetPaused.
void Runtime::SetFocus(bool focused) {
  Application::SetFocused(focused);
  ForEachRunning(impl_->running, [&](MonoBehaviour* b) { b->OnApplicationFocus(focused); });
  Application::focusChanged().Invoke(focused);
}

void Runtime::Quit() {
  quitRequested_ = true;
  // The hooks and events run once, however often quitting is requested.
  if (quitDone_) return;
  quitDone_ = true;
  ForEachRunning(impl_->running, [&](MonoBehaviour* b) { b->OnApplicationQuit(); });
  Application::quitting().Invoke();
  quitting_.Invoke();
  // Comes last so that values stored by the quit hooks and listeners are saved too.
  PlayerPrefs::Save();
}

void Runtime::LowMemory() {
  Application::lowMemory().Invoke();
}

}  // namespace engine
