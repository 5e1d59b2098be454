// Sections:
//   recycled blocks - the tween memory pool
//   Core - a tween
//   Sequence - a sequence of tweens
//   manager - stepping the live tweens
//   creation - making tweens
//   manager queries - finding and counting tweens
//   handle - the tween handle
//   sequence handle - the sequence handle

#include "engine/tween/Tween.h"

#include <algorithm>
#include <cmath>
#include <mutex>

#include "TweenCore.h"
#include "engine/Debug.h"
#include "engine/Runtime.h"
#include "engine/Singletons.h"
#include "engine/Time.h"

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#include <sanitizer/asan_interface.h>
#define KASTEL_TWEEN_POISON(p, n) ASAN_POISON_MEMORY_REGION(p, n)
#define KASTEL_TWEEN_UNPOISON(p, n) ASAN_UNPOISON_MEMORY_REGION(p, n)
#endif
#endif
#ifndef KASTEL_TWEEN_POISON
// Without the address checker the arguments are still evaluated and cast to void, which keeps the
// call sites valid statements in both builds.
#define KASTEL_TWEEN_POISON(p, n) ((void)(p), (void)(n))
#define KASTEL_TWEEN_UNPOISON(p, n) ((void)(p), (void)(n))
#endif

namespace engine::tween {
namespace detail {

// --- recycled blocks -------------------------------------------------------------------------

namespace {
constexpr size_t kGrain = 16;
// The link is stored inside the free block itself, so the lists need no memory of their own. The
// smallest block, one grain, has to be large enough to hold it.
struct FreeBlock {
  FreeBlock* next;
};
// The lock guards both the lists and the byte count. List i holds blocks of (i + 1) * 16 bytes, so
// every block on one list is interchangeable.
struct BlockStore {
  std::mutex lock;
  FreeBlock* lists[kRecycledBlockMax / kGrain] = {};
  size_t kept = 0;
};
// Never destroyed: a tween held by a static may be dropped while the program exits.
BlockStore& Blocks() {
  static BlockStore* s = new BlockStore;
  return *s;
}
// Rounds up to a whole grain: 40 becomes 55 / 16 * 16 = 48, which belongs to list 2.
size_t Rounded(size_t bytes) {
  return (bytes + kGrain - 1) / kGrain * kGrain;
}
}  // namespace

void* TakeBlock(size_t bytes) {
  // GiveBlock repeats this test to choose where a block goes, so a block must be returned with the
  // same byte count it was taken with.
  if (bytes == 0 || bytes > kRecycledBlockMax) return ::operator new(bytes);
  size_t size = Rounded(bytes);
  BlockStore& s = Blocks();
  {
    std::lock_guard<std::mutex> hold(s.lock);
    FreeBlock*& head = s.lists[size / kGrain - 1];
    if (FreeBlock* b = head) {
      // Has to come before the block is handed out, since the new owner writes past the link.
      KASTEL_TWEEN_UNPOISON(b, size);
      head = b->next;
      s.kept -= size;
      return b;
    }
  }
  // Allocates the rounded size, not the requested one, because the block may later serve a larger
  // request from the same list. A block made for 40 bytes can then be reused for 48.
  return ::operator new(size);
}

void GiveBlock(void* p, size_t bytes) noexcept {
  if (!p) return;
  if (bytes == 0 || bytes > kRecycledBlockMax) {
    ::operator delete(p);
    return;
  }
  size_t size = Rounded(bytes);
  BlockStore& s = Blocks();
  {
    std::lock_guard<std::mutex> hold(s.lock);
    // Counts the block before keeping it, so the total never passes the limit; a block that
    // doesn't fit falls through to the heap.
    if (s.kept + size <= kRecycledBytesMax) {
      auto* b = static_cast<FreeBlock*>(p);
      FreeBlock*& head = s.lists[size / kGrain - 1];
      b->next = head;
      head = b;
      s.kept += size;
      // A stale pointer into a dropped tween still trips the address checker; the link stays
      // readable, so the leak checker follows the list.
      KASTEL_TWEEN_POISON(reinterpret_cast<char*>(b) + sizeof(FreeBlock), size - sizeof(FreeBlock));
      return;
    }
  }
  ::operator delete(p);
}

size_t RecycledBytes() {
  BlockStore& s = Blocks();
  std::lock_guard<std::mutex> hold(s.lock);
  return s.kept;
}

// Stops exceptions here so one failing callback can't unwind through Update, which would leave its
// updating flag set and block every later step.
void Fire(const std::function<void()>& fn) {
  if (!fn) return;
  try {
    fn();
  } catch (const std::exception& e) {
    Debug::LogException(e);
  } catch (...) {
    Debug::LogError("A tween callback failed with an unknown error.");
  }
}

void FireCompletion(Core& c) {
  // Held outside the tween while it runs (the callback may kill the tween or set another one), and
  // moved rather than copied so that a tween kept for replay completes without allocating.
  std::function<void()> fn = std::move(c.onComplete);
  // A moved-from std::function has an unspecified value, so it is cleared explicitly for the test
  // below to mean something.
  c.onComplete = nullptr;
  Fire(fn);
  // Put back for a later replay only if the tween survived and the callback didn't set a new one,
  // which takes precedence.
  if (c.active && !c.onComplete) c.onComplete = std::move(fn);
}

// --- Core ------------------------------------------------------------------------------------

bool Core::GotoPosition(float pos, bool callbacks) {
  // Startup waits for the first positioning rather than creation, and silent moves trigger it too.
  if (!started) {
    started = true;
    Startup();
  }
  // A silent move doesn't count as the beginning, so onStart still fires at the first step made
  // with callbacks.
  if (!begun && callbacks) {
    begun = true;
    Fire(onStart);
  }
  bool wasComplete = complete;
  int32_t before = completedLoops;
  float full = Full();
  float p = std::max(0.0f, std::min(pos, full));
  // Handled apart because the other branch divides by duration. The end state is applied at once,
  // and even an endless tween completes after one loop.
  if (duration <= 0) {
    Apply(1, 0, false, callbacks);
    completedLoops = infinite() ? 1 : loops;
    p = 0;
    complete = true;
  } else {
    // With duration 2 and 3 loops, position 5 gives loop 2 at 0.5. Position 6 gives loop 3, which
    // doesn't exist, so it is turned into the end of loop 2 rather than the start of another.
    int32_t loopIndex = static_cast<int32_t>(std::floor(p / duration));
    float frac = (p - static_cast<float>(loopIndex) * duration) / duration;
    if (!infinite() && loopIndex >= loops) {
      loopIndex = loops - 1;
      frac = 1;
    }
    bool backwards = loopType == LoopType::Yoyo && (loopIndex % 2) == 1;
    Apply(frac, loopIndex, backwards, callbacks);
    // Takes the loop count directly at the end, so rounding in the division can't leave it one
    // short.
    completedLoops = (!infinite() && p >= full) ? loops : static_cast<int32_t>(std::floor(p / duration));
    complete = !infinite() && p >= full;
  }
  position = p;
  // A step that passes several loops fires onStepComplete once. The active flag is read again
  // before onUpdate because the callback before it may have killed the tween.
  if (callbacks) {
    if (completedLoops > before && active) Fire(onStepComplete);
    if (active) Fire(onUpdate);
  }
  // True only on the call that reaches the end, so callers can fire onComplete once without
  // tracking it themselves.
  return complete && !wasComplete;
}

// Shows the end of the first loop, forwards and without callbacks, for a tween that has no last
// loop. Position and loop count stay as they were; CompleteCore sets the complete flag.
void Core::ApplyEnd() {
  if (!started) {
    started = true;
    Startup();
  }
  Apply(1, 0, false, false);
}

// Clearing the callbacks releases whatever they captured, even while handles still hold the core.
// A caller that wants onKill to run must take it out first, as KillCore does.
void Core::MarkDead() {
  active = false;
  onStart = onUpdate = onStepComplete = onComplete = onKill = nullptr;
}

// --- Sequence --------------------------------------------------------------------------------

bool SequenceCore::Accepts(const std::shared_ptr<Core>& t) {
  if (started) {
    Debug::LogWarning("A sequence can't be changed once it has started.");
    return false;
  }
  if (!t || !t->active || t->nested || t.get() == this || t->started) {
    Debug::LogWarning("Only a new, unstarted tween that belongs to no sequence can join a sequence.");
    return false;
  }
  return true;
}

// Callers check Accepts first. The loop count is cut before Recompute, since an endless length
// would make the whole sequence endless.
void SequenceCore::Add(float at, std::shared_ptr<Core> t) {
  if (t->infinite()) {
    Debug::LogWarning("An endless tween inside a sequence plays one loop.");
    t->loops = 1;
  }
  // From here the sequence drives the tween: Update skips nested tweens and Sweep drops them from
  // the root list.
  t->nested = true;
  entries.push_back({at, std::move(t), nullptr});
  Recompute();
}

void SequenceCore::AddCallback(float at, std::function<void()> fn) {
  entries.push_back({at, nullptr, std::move(fn)});
  // Stretches the timeline to reach the callback, which would otherwise lie past the last
  // position.
  duration = std::max(duration, at);
}

void SequenceCore::Shift(float seconds) {
  for (auto& e : entries) e.at += seconds;
  // Moves along with the entries so a later Join still lines up with the same step.
  lastStart += seconds;
}

// Only ever lengthens the sequence, so intervals added at its end survive. A tween at 1 with delay
// 0.5 and length 2 needs 3.5 seconds.
void SequenceCore::Recompute() {
  for (auto& e : entries)
    if (e.tween) duration = std::max(duration, e.at + e.tween->delay + e.tween->Full());
}

void SequenceCore::Apply(float frac, int32_t loopIndex, bool backwards, bool callbacks) {
  // Time is mirrored before easing, and the ease bends the whole timeline rather than each child.
  // Backwards at 0.25 of a linear 4 second sequence gives 0.75 * 4 = 3.
  float f = backwards ? 1 - frac : frac;
  float t = Eased(f) * duration;
  // Finishes the previous loop first, so entries between the last step and the loop's end aren't
  // lost when a frame crosses the boundary.
  if (loopIndex != currentLoop_) {
    if (currentLoop_ >= 0) {
      bool prevBack = loopType == LoopType::Yoyo && (currentLoop_ % 2) == 1;
      MoveTo(prevBack ? 0 : duration, callbacks);
    }
    // Restart and incremental loops replay from the start values; yoyo turns around in place.
    if (loopType != LoopType::Yoyo && currentLoop_ >= 0) RewindChildren();
    currentLoop_ = loopIndex;
  }
  MoveTo(t, callbacks);
}

void SequenceCore::MoveTo(float t, bool callbacks) {
  // Forward steps walk the entries in list order and backward steps in reverse, so where children
  // overlap on one value the writes undo in the opposite order.
  if (t >= cursor_) {
    float from = cursor_;
    for (size_t i = 0; i < entries.size() && active; ++i) {
      Entry& e = entries[i];
      if (!e.tween) {
        // The window leaves out its start and includes its end, so a callback exactly on a step
        // boundary fires once: at 1.0 it runs in the step 0.5 to 1.0, not in 1.0 to 1.5.
        if (e.at > from && e.at <= t && callbacks) {
          auto fn = e.callback;  // the callback may add to or kill this sequence
          Fire(fn);
        }
        continue;
      }
      Core& c = *e.tween;
      float s = e.at + c.delay;
      // Skips children that haven't begun or were already over. One that ended within the step
      // still gets its turn, and GotoPosition clamps it to its end: a child over 0.5 to 1.5 lands
      // on 1.5 when the step goes from 1 to 2.
      if (s > t || s + c.Full() < from) continue;
      if (c.TargetDead()) continue;
      // The manager doesn't step nested tweens, so their onComplete has to be fired from here.
      if (c.GotoPosition(t - s, callbacks) && callbacks) {
        auto fn = c.onComplete;
        Fire(fn);
      }
    }
  } else {
    for (size_t i = entries.size(); i-- > 0 && active;) {
      Entry& e = entries[i];
      // Callback entries don't fire while the timeline runs backwards.
      if (!e.tween) continue;
      Core& c = *e.tween;
      float s = e.at + c.delay;
      if (s > cursor_ || s + c.Full() < t || !c.started) continue;
      if (c.TargetDead()) continue;
      // The time may be negative when the step passes the child's start; clamping to 0 then
      // restores its start value.
      c.GotoPosition(t - s, callbacks);
    }
  }
  cursor_ = t;
}

// Goes from last to first so that, when several children drive the same value, the earliest one
// writes its start value last and wins.
void SequenceCore::RewindChildren() {
  for (size_t i = entries.size(); i-- > 0;) {
    Entry& e = entries[i];
    if (!e.tween || !e.tween->started || e.tween->TargetDead()) continue;
    e.tween->GotoPosition(0, false);
    e.tween->OnRewound();
  }
  // Below zero, so a callback placed at time 0 falls inside the next forward window again.
  cursor_ = -1;
}

void SequenceCore::OnRewound() {
  Core::OnRewound();
  RewindChildren();
  // Marks that no loop has been played, so the next Apply neither finishes an old loop nor rewinds
  // the children again.
  currentLoop_ = -1;
}

// Children die with the sequence, and their onKill callbacks are dropped without being fired.
void SequenceCore::MarkDead() {
  Core::MarkDead();
  for (auto& e : entries) {
    if (e.tween) e.tween->MarkDead();
    e.callback = nullptr;
  }
}

// --- manager ---------------------------------------------------------------------------------

namespace {

// Holds the only list Update steps through. The generation ties a stage hook to the manager state
// it was made for, and changes on each reset.
struct Manager {
  std::vector<std::shared_ptr<Core>> roots;
  Runtime* attachedTo = nullptr;
  uint64_t generation = 1;
  bool registered = false;
  bool updating = false;
};

Manager& M() {
  static Manager m;
  return m;
}

void ResetManager() {
  auto& m = M();
  // Tweens of a finished runtime die without callbacks: what they capture is gone.
  auto old = std::move(m.roots);
  m.roots.clear();
  for (auto& c : old) c->MarkDead();
  m.attachedTo = nullptr;
  // Hooks left on the old runtime compare their captured number with this one and do nothing from
  // now on.
  m.generation++;
  m.registered = false;
}

// Runs for each new tween but registers the reset once and adds one hook per runtime. With no
// current runtime it attaches nothing, and the next new tween tries again.
void EnsureAttached() {
  auto& m = M();
  if (!m.registered) {
    m.registered = true;
    SingletonRegistry::Register(&m, ResetManager);
  }
  Runtime* rt = Runtime::Current();
  if (rt && rt != m.attachedTo) {
    m.attachedTo = rt;
    uint64_t gen = m.generation;
    rt->AddStageHook(Stage::Tweens, [gen] {
      if (M().generation == gen) Update(Time::deltaTime, Time::unscaledDeltaTime);
    });
  }
}

void Sweep() {
  auto& r = M().roots;
  r.erase(std::remove_if(r.begin(), r.end(), [](const auto& c) { return !c->active || c->nested; }), r.end());
}

}  // namespace

void Register(const std::shared_ptr<Core>& c) {
  EnsureAttached();
  M().roots.push_back(c);
}

void KillCore(Core& c, bool silent) {
  if (!c.active) return;
  // Taken out before MarkDead clears it, and fired after, so the callback sees a dead tween and a
  // second kill from inside it returns at once.
  auto onKill = silent ? nullptr : std::move(c.onKill);
  c.MarkDead();
  Fire(onKill);
}

// The flag covers start, step and update callbacks only; onComplete fires either way. A nested
// tween is refused because its sequence controls its time.
void CompleteCore(Core& c, bool withCallbacks) {
  if (!c.active || c.nested) return;
  if (c.TargetDead()) {
    KillCore(c, true);
    return;
  }
  // A finished tween kept alive by autoKill = false must not report completion twice.
  if (c.complete) return;
  if (c.infinite()) {
    c.ApplyEnd();
    c.complete = true;
  } else {
    c.GotoPosition(c.Full(), withCallbacks);
    c.complete = true;
  }
  auto fn = c.onComplete;
  Fire(fn);
  if (c.active && c.autoKill) KillCore(c, false);
}

}  // namespace detail

using detail::Core;

void Update(float scaledDelta, float unscaledDelta) {
  auto& m = detail::M();
  // A callback that calls Update would otherwise step the tweens again in the middle of this pass.
  if (m.updating) return;
  m.updating = true;
  // The count is fixed up front, so tweens made by callbacks wait for the next update.
  size_t n = m.roots.size();
  for (size_t i = 0; i < n; ++i) {
    // Copies the pointer because a callback may add tweens and move the list's storage while this
    // one is still in use.
    std::shared_ptr<Core> c = m.roots[i];
    if (!c->active || c->nested || c->paused || c->complete) continue;
    if (c->TargetDead()) {
      detail::KillCore(*c, true);
      continue;
    }
    c->elapsed += c->ignoreTimeScale ? unscaledDelta : scaledDelta;
    if (c->elapsed < c->delay) continue;
    // Time beyond the delay carries over: delay 0.5 and elapsed 0.6 start the tween at 0.1, so a
    // long frame loses nothing.
    if (c->GotoPosition(c->elapsed - c->delay, true) && c->active) {
      detail::FireCompletion(*c);
      if (c->active && c->autoKill) detail::KillCore(*c, false);
    }
  }
  m.updating = false;
  // Removal waits until the loop is done, because erasing earlier would shift the indices it
  // walks.
  detail::Sweep();
}

// --- creation --------------------------------------------------------------------------------

Tween To(std::function<float()> g, std::function<void(float)> s, float end, float duration) {
  // Has no target, so nothing ends it early when an object used by the functions goes away;
  // SetTarget can add that link.
  return Tween(detail::MakeValue<float>(std::move(g), std::move(s), end, duration, nullptr));
}
Tween To(std::function<Vector2()> g, std::function<void(Vector2)> s, Vector2 end, float duration) {
  return Tween(detail::MakeValue<Vector2>(std::move(g), std::move(s), end, duration, nullptr));
}
Tween To(std::function<Vector3()> g, std::function<void(Vector3)> s, Vector3 end, float duration) {
  return Tween(detail::MakeValue<Vector3>(std::move(g), std::move(s), end, duration, nullptr));
}
Tween To(std::function<Color()> g, std::function<void(Color)> s, Color end, float duration) {
  return Tween(detail::MakeValue<Color>(std::move(g), std::move(s), end, duration, nullptr));
}

Tween Delay(float seconds) {
  auto c = std::allocate_shared<detail::EmptyCore>(detail::Recycled<detail::EmptyCore>());
  c->duration = std::max(0.0f, seconds);
  c->ease = Ease::Linear;
  detail::Register(c);
  return Tween(c);
}

Sequence NewSequence() {
  auto c = std::allocate_shared<detail::SequenceCore>(detail::Recycled<detail::SequenceCore>());
  detail::Register(c);
  return Sequence(c);
}

// --- manager queries -------------------------------------------------------------------------

namespace {
template <class Pred>
int32_t KillWhere(Pred pred, bool complete) {
  auto roots = detail::M().roots;  // callbacks may change the list
  int32_t n = 0;
  for (auto& c : roots) {
    if (!c->active || c->nested || !pred(*c)) continue;
    // Completing may already kill the tween through autoKill; the KillCore that follows then
    // returns without firing onKill again.
    if (complete) detail::CompleteCore(*c, false);
    detail::KillCore(*c, false);
    ++n;
  }
  // During an update the sweep is left to Update, whose loop still depends on the list's order.
  if (!detail::M().updating) detail::Sweep();
  return n;
}
}  // namespace

int32_t Kill(const Object* target, bool complete) {
  // Tweens without a target carry a null key, so a null argument would match all of them.
  if (!target) return 0;
  return KillWhere([target](const Core& c) { return c.targetKey == target; }, complete);
}

int32_t KillById(const std::string& id, bool complete) {
  return KillWhere([&id](const Core& c) { return c.id == id; }, complete);
}

int32_t KillAll(bool complete) {
  return KillWhere([](const Core&) { return true; }, complete);
}

int32_t CompleteTarget(const Object* target) {
  auto roots = detail::M().roots;
  int32_t n = 0;
  for (auto& c : roots) {
    if (c->active && !c->nested && !c->complete && c->targetKey == target && target) {
      detail::CompleteCore(*c, false);
      ++n;
    }
  }
  return n;
}

// A tween still in its delay counts; one that is paused, or finished but kept, does not.
bool IsTweening(const Object* target) {
  for (auto& c : detail::M().roots)
    if (c->active && !c->nested && !c->paused && !c->complete && c->targetKey == target && !c->TargetDead())
      return true;
  return false;
}

int32_t ActiveCount() {
  int32_t n = 0;
  for (auto& c : detail::M().roots)
    if (c->active && !c->nested) ++n;
  return n;
}

// --- handle ----------------------------------------------------------------------------------

namespace {
// For settings that are fixed once playing begins. An empty or dead handle is ignored quietly,
// while a started tween gets a warning.
bool Settable(Core* c) {
  if (!c || !c->active) return false;
  if (c->started) {
    Debug::LogWarning("A tween's settings can't change once it has started.");
    return false;
  }
  return true;
}
}  // namespace

Tween& Tween::SetEase(Ease e) {
  if (Settable(core())) {
    c_->ease = e;
    // Drops a curve set earlier, so it can't compete with the named ease.
    c_->curve = nullptr;
  }
  return *this;
}
Tween& Tween::SetEase(std::function<float(float)> curve) {
  if (Settable(core())) c_->curve = std::move(curve);
  return *this;
}
Tween& Tween::SetLoops(int32_t loops, LoopType type) {
  if (Settable(core())) {
    // Zero loops become one, and every negative count becomes -1.
    c_->loops = loops == 0 ? 1 : (loops < 0 ? -1 : loops);
    c_->loopType = type;
  }
  return *this;
}
Tween& Tween::SetDelay(float seconds) {
  if (Settable(core())) c_->delay = std::max(0.0f, seconds);
  return *this;
}
Tween& Tween::SetAutoKill(bool autoKill) {
  if (c_ && c_->active) c_->autoKill = autoKill;
  return *this;
}
Tween& Tween::SetIgnoreTimeScale(bool ignore) {
  if (c_ && c_->active) c_->ignoreTimeScale = ignore;
  return *this;
}
Tween& Tween::SetRelative(bool relative) {
  if (Settable(core())) c_->relative = relative;
  return *this;
}
Tween& Tween::SetTarget(const Object* target) {
  if (c_ && c_->active) {
    c_->targetKey = target;
    c_->hasTarget = target != nullptr;
    // The weak token lets the tween notice that its target is gone without keeping it alive.
    c_->targetToken = target ? std::weak_ptr<int>(target->lifetime()) : std::weak_ptr<int>();
  }
  return *this;
}
Tween& Tween::SetId(std::string id) {
  if (c_ && c_->active) c_->id = std::move(id);
  return *this;
}
Tween& Tween::OnStart(std::function<void()> fn) {
  if (c_ && c_->active) c_->onStart = std::move(fn);
  return *this;
}
Tween& Tween::OnUpdate(std::function<void()> fn) {
  if (c_ && c_->active) c_->onUpdate = std::move(fn);
  return *this;
}
Tween& Tween::OnStepComplete(std::function<void()> fn) {
  if (c_ && c_->active) c_->onStepComplete = std::move(fn);
  return *this;
}
Tween& Tween::OnComplete(std::function<void()> fn) {
  if (c_ && c_->active) c_->onComplete = std::move(fn);
  return *this;
}
Tween& Tween::OnKill(std::function<void()> fn) {
  if (c_ && c_->active) c_->onKill = std::move(fn);
  return *this;
}

bool Tween::IsActive() const {
  return c_ && c_->active;
}
bool Tween::IsPlaying() const {
  return IsActive() && !c_->paused && !c_->complete;
}
bool Tween::IsComplete() const {
  return c_ && c_->complete;
}
float Tween::Duration(bool includeLoops) const {
  if (!c_) return 0;
  return includeLoops ? c_->Full() : c_->duration;
}
float Tween::Elapsed(bool includeLoops) const {
  if (!c_) return 0;
  if (includeLoops) return c_->position;
  if (c_->duration <= 0) return 0;
  // Time within the current loop: position 5 with duration 2 and 2 loops done gives 1. At
  // completion that subtraction would give 0, so the full duration is returned instead.
  return c_->complete ? c_->duration : c_->position - static_cast<float>(c_->completedLoops) * c_->duration;
}
int32_t Tween::CompletedLoops() const {
  return c_ ? c_->completedLoops : 0;
}
float Tween::delay() const {
  return c_ ? c_->delay : 0;
}
const std::string& Tween::id() const {
  static const std::string empty;
  return c_ ? c_->id : empty;
}

void Tween::Pause() {
  if (IsActive()) c_->paused = true;
}
void Tween::Play() {
  if (IsActive()) c_->paused = false;
}
void Tween::Complete() {
  if (c_) detail::CompleteCore(*c_, false);
}
void Tween::Kill(bool complete) {
  if (!c_ || !c_->active || c_->nested) return;
  if (complete) detail::CompleteCore(*c_, false);
  detail::KillCore(*c_, false);
}
void Tween::Restart(bool includeDelay) {
  if (!IsActive() || c_->nested || c_->TargetDead()) return;
  if (c_->started) {
    // Writes the start state back without callbacks; a tween that never started has nothing to
    // undo.
    c_->GotoPosition(0, false);
    c_->OnRewound();
  }
  // Skips the delay by pretending it has already passed, since Update subtracts it from elapsed.
  c_->elapsed = includeDelay ? 0 : c_->delay;
  c_->position = 0;
  c_->paused = false;
  c_->complete = false;
}
void Tween::Rewind() {
  if (!IsActive() || c_->nested || c_->TargetDead()) return;
  if (c_->started) {
    c_->GotoPosition(0, false);
    c_->OnRewound();
  }
  c_->elapsed = 0;
  c_->position = 0;
  // Unlike Restart, it waits here for Play, and the delay then runs again in full.
  c_->paused = true;
  c_->complete = false;
}

WaitUntil Tween::Finished() const {
  // The wait holds its own reference, so it can still read the state after the handle is gone. An
  // empty handle counts as finished.
  std::shared_ptr<Core> c = c_;
  return WaitUntil{[c] { return !c || !c->active || c->complete; }};
}

// --- sequence handle -------------------------------------------------------------------------

detail::SequenceCore* Sequence::seq() const {
  auto* s = dynamic_cast<detail::SequenceCore*>(c_.get());
  return s && s->active ? s : nullptr;
}

Sequence& Sequence::Append(const Tween& t) {
  if (auto* s = seq(); s && s->Accepts(t.shared())) {
    // Recorded before Add lengthens the sequence: after appending 2 s and then 1 s, this is 2, and
    // a Join starts there too.
    s->lastStart = s->duration;
    s->Add(s->duration, t.shared());
  }
  return *this;
}
Sequence& Sequence::Prepend(const Tween& t) {
  if (auto* s = seq(); s && s->Accepts(t.shared())) {
    // Measured before Add, which cuts an endless tween to one loop, so one loop is what has to be
    // counted here.
    float len = t.core()->delay + (t.core()->infinite() ? t.core()->duration : t.core()->Full());
    s->Shift(len);
    s->duration += len;
    s->lastStart = 0;
    s->Add(0, t.shared());
    // Keep timeline order by start time so earlier steps apply first.
    std::stable_sort(s->entries.begin(), s->entries.end(), [](const auto& a, const auto& b) { return a.at < b.at; });
  }
  return *this;
}
Sequence& Sequence::Join(const Tween& t) {
  if (auto* s = seq(); s && s->Accepts(t.shared())) s->Add(s->lastStart, t.shared());
  return *this;
}
Sequence& Sequence::Insert(float at, const Tween& t) {
  // Leaves lastStart alone, so a later Join still follows the last appended or prepended step.
  if (auto* s = seq(); s && s->Accepts(t.shared())) s->Add(std::max(0.0f, at), t.shared());
  return *this;
}
Sequence& Sequence::AppendInterval(float seconds) {
  // A pause is only extra length; there is no entry for it, and the next Append starts after it.
  if (auto* s = seq(); s && !s->started) s->duration += std::max(0.0f, seconds);
  return *this;
}
Sequence& Sequence::PrependInterval(float seconds) {
  if (auto* s = seq(); s && !s->started) {
    float len = std::max(0.0f, seconds);
    s->Shift(len);
    s->duration += len;
  }
  return *this;
}
Sequence& Sequence::AppendCallback(std::function<void()> fn) {
  if (auto* s = seq(); s && !s->started) s->AddCallback(s->duration, std::move(fn));
  return *this;
}
Sequence& Sequence::InsertCallback(float at, std::function<void()> fn) {
  if (auto* s = seq(); s && !s->started) {
    s->AddCallback(std::max(0.0f, at), std::move(fn));
    // MoveTo fires entries in list order, so the new callback must sit at its time. The stable
    // sort keeps entries with equal times in the order they were added.
    std::stable_sort(s->entries.begin(), s->entries.end(), [](const auto& a, const auto& b) { return a.at < b.at; });
  }
  return *this;
}

}  // namespace engine::tween
