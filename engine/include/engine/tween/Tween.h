#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/Math.h"
#include "engine/Object.h"
#include "engine/Routine.h"
#include "engine/tween/Ease.h"

namespace engine::tween {

enum class LoopType : int32_t { Restart = 0, Yoyo = 1, Incremental = 2 };

namespace detail {
class Core;
class SequenceCore;
}  // namespace detail

// A handle to a running tween or sequence. Handles are cheap values; the tween lives in the
// manager until it is killed (by itself on completion unless auto-kill is off). A default handle
// holds nothing; a handle of a killed tween still tests true but is no longer active.
class Tween {
 public:
  Tween() = default;
  explicit Tween(std::shared_ptr<detail::Core> c) : c_(std::move(c)) {}

  explicit operator bool() const { return static_cast<bool>(c_); }
  bool operator==(const Tween& o) const { return c_ == o.c_; }
  void reset() { c_.reset(); }

  // Settings; each returns the handle so they chain. They must be made before the tween starts
  // (the frame after it is created), except the callbacks.
  Tween& SetEase(Ease e);
  // An easing curve: eased fraction for a time fraction in 0..1.
  Tween& SetEase(std::function<float(float)> curve);
  Tween& SetLoops(int32_t loops, LoopType type = LoopType::Restart);  // -1 loops forever
  Tween& SetDelay(float seconds);
  Tween& SetAutoKill(bool autoKill);
  // Runs on unscaled time instead of the scaled game clock.
  Tween& SetIgnoreTimeScale(bool ignore = true);
  // The end value is an offset from the value at the start.
  Tween& SetRelative(bool relative = true);
  // Binds the tween to an object: killed with it by Kill(target) and stopped when it is destroyed.
  Tween& SetTarget(const Object* target);
  Tween& SetId(std::string id);

  Tween& OnStart(std::function<void()> fn);
  Tween& OnUpdate(std::function<void()> fn);
  Tween& OnStepComplete(std::function<void()> fn);
  Tween& OnComplete(std::function<void()> fn);
  Tween& OnKill(std::function<void()> fn);

  // State.
  bool IsActive() const;   // not killed
  bool IsPlaying() const;  // active, not paused and not complete
  bool IsComplete() const;
  // One loop, or every loop (-1 loops: infinity), delay excluded.
  float Duration(bool includeLoops = true) const;
  float Elapsed(bool includeLoops = true) const;
  int32_t CompletedLoops() const;
  float delay() const;
  const std::string& id() const;

  // Control.
  void Pause();
  void Play();
  // Jumps to the end, applying the end values and running the completion callback.
  void Complete();
  // Stops where it stands (or at the end when `complete`), then forgets the tween.
  void Kill(bool complete = false);
  // Back to the start values and playing again (needs auto-kill off once complete).
  void Restart(bool includeDelay = true);
  // Back to the start values, paused.
  void Rewind();
  // For routines: `co_await tween.Finished();` resumes once it completed or was killed.
  WaitUntil Finished() const;

  detail::Core* core() const { return c_.get(); }
  const std::shared_ptr<detail::Core>& shared() const { return c_; }

 protected:
  std::shared_ptr<detail::Core> c_;
};

// Tweens and callbacks arranged on one timeline.
class Sequence : public Tween {
 public:
  Sequence() = default;
  explicit Sequence(std::shared_ptr<detail::Core> c) : Tween(std::move(c)) {}

  // After everything already in the sequence.
  Sequence& Append(const Tween& t);
  // At the start of the sequence, moving everything else later.
  Sequence& Prepend(const Tween& t);
  // Together with the last appended or joined tween.
  Sequence& Join(const Tween& t);
  // At an absolute time of the timeline.
  Sequence& Insert(float atSeconds, const Tween& t);
  Sequence& AppendInterval(float seconds);
  Sequence& PrependInterval(float seconds);
  Sequence& AppendCallback(std::function<void()> fn);
  Sequence& InsertCallback(float atSeconds, std::function<void()> fn);

 private:
  detail::SequenceCore* seq() const;
};

// --- creation --------------------------------------------------------------------------------
// Every tween starts playing on its own in the next tween stage of the frame.

Tween To(std::function<float()> getter, std::function<void(float)> setter, float end, float duration);
Tween To(std::function<Vector2()> getter, std::function<void(Vector2)> setter, Vector2 end, float duration);
Tween To(std::function<Vector3()> getter, std::function<void(Vector3)> setter, Vector3 end, float duration);
Tween To(std::function<Color()> getter, std::function<void(Color)> setter, Color end, float duration);
// A bare timer (no value): useful with callbacks and inside sequences.
Tween Delay(float seconds);
Sequence NewSequence();

// --- the manager -----------------------------------------------------------------------------

// Kills every tween bound to the target; with `complete` each one first jumps to its end.
// Returns how many were killed.
int32_t Kill(const Object* target, bool complete = false);
int32_t KillById(const std::string& id, bool complete = false);
int32_t KillAll(bool complete = false);
int32_t CompleteTarget(const Object* target);
// True when an active, playing tween is bound to the target.
bool IsTweening(const Object* target);
int32_t ActiveCount();

// Advances every tween (the runtime's tween stage calls it; tests without a runtime may too).
void Update(float scaledDelta, float unscaledDelta);

}  // namespace engine::tween
