#pragma once
// Private to the engine: the tween objects behind the Tween handles.
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "Recycle.h"
#include "engine/tween/Tween.h"

namespace engine::tween::detail {

// Runs a user callback; a throwing callback is logged and the tween goes on.
void Fire(const std::function<void()>& fn);

class Core;
// Runs a tween's completion callback; a live tween keeps it afterwards unless the callback set another.
void FireCompletion(Core& c);

class Core : public std::enable_shared_from_this<Core> {
 public:
  virtual ~Core() = default;

  // Settings.
  float delay = 0;
  float duration = 0;
  int32_t loops = 1;
  LoopType loopType = LoopType::Restart;
  Ease ease = kDefaultEase;
  // An authored easing curve; when set it is used in place of `ease`.
  std::function<float(float)> curve;
  float Eased(float f) const { return curve ? (f <= 0 ? curve(0) : f >= 1 ? curve(1) : curve(f)) : Evaluate(ease, f); }
  bool autoKill = true;
  bool ignoreTimeScale = false;
  bool relative = false;
  const void* targetKey = nullptr;
  std::weak_ptr<int> targetToken;
  bool hasTarget = false;
  std::string id;
  std::function<void()> onStart, onUpdate, onStepComplete, onComplete, onKill;

  // State.
  bool active = true;
  bool paused = false;
  bool started = false;  // start values captured
  bool begun = false;    // OnStart delivered
  bool complete = false;
  bool nested = false;  // owned by a sequence
  float elapsed = 0;    // root tweens: time since play began, delay included
  float position = 0;   // time since the delay ended, up to the full duration
  int32_t completedLoops = 0;

  bool infinite() const { return loops < 0; }
  float Full() const {
    return infinite() ? std::numeric_limits<float>::infinity() : duration * static_cast<float>(loops);
  }
  bool TargetDead() const { return hasTarget && targetToken.expired(); }

  // Moves to `pos` seconds after the delay. `callbacks` runs step, update and nested callbacks.
  // Returns true when this call made the tween complete (the caller delivers OnComplete).
  bool GotoPosition(float pos, bool callbacks);
  // The value at the end of a forward loop (used to complete endless tweens).
  void ApplyEnd();
  // Back at the start after GotoPosition(0): forget per-loop progress.
  virtual void OnRewound() {
    completedLoops = 0;
    complete = false;
  }
  // Marks this tween and anything it owns as killed and drops the callbacks.
  virtual void MarkDead();

 protected:
  virtual void Startup() {}
  // `frac` is the linear fraction of loop `loopIndex`; yoyo loops run it backwards.
  virtual void Apply(float frac, int32_t loopIndex, bool backwards, bool callbacks) = 0;
};

// A timer without a value.
class EmptyCore : public Core {
 protected:
  void Apply(float, int32_t, bool, bool) override {}
};

template <class T>
inline T Add(const T& a, const T& b) {
  return a + b;
}
template <class T>
inline T Sub(const T& a, const T& b) {
  return a - b;
}
template <class T>
inline T Scale(const T& a, float s) {
  return a * s;
}
template <>
inline Color Add(const Color& a, const Color& b) {
  return {a.r + b.r, a.g + b.g, a.b + b.b, a.a + b.a};
}
template <>
inline Color Sub(const Color& a, const Color& b) {
  return {a.r - b.r, a.g - b.g, a.b - b.b, a.a - b.a};
}
template <>
inline Color Scale(const Color& a, float s) {
  return {a.r * s, a.g * s, a.b * s, a.a * s};
}

template <class T>
class ValueCore : public Core {
 public:
  std::function<T()> getter;
  std::function<void(T)> setter;
  T endInput{};
  T startValue{};
  T change{};
  // Punch and shake: the value for an eased fraction, from the start value.
  std::function<T(const T& start, float eased)> shape;

 protected:
  void Startup() override {
    if (TargetDead() || !getter) return;
    startValue = getter();
    T end = relative ? Add(startValue, endInput) : endInput;
    change = Sub(end, startValue);
  }
  void Apply(float frac, int32_t loopIndex, bool backwards, bool) override {
    // A tween never touches a destroyed target.
    if (TargetDead() || !setter) return;
    float f = backwards ? 1 - frac : frac;
    float e = Eased(f);
    T base = startValue;
    if (loopType == LoopType::Incremental && loopIndex > 0)
      base = Add(base, Scale(change, static_cast<float>(loopIndex)));
    setter(shape ? shape(base, e) : Add(base, Scale(change, e)));
  }
};

class SequenceCore : public Core {
 public:
  struct Entry {
    float at = 0;
    std::shared_ptr<Core> tween;
    std::function<void()> callback;
  };
  SequenceCore() { ease = Ease::Linear; }

  bool Accepts(const std::shared_ptr<Core>& t);
  void Add(float at, std::shared_ptr<Core> t);
  void AddCallback(float at, std::function<void()> fn);
  void Shift(float seconds);
  void Recompute();
  float lastStart = 0;
  std::vector<Entry, Recycled<Entry>> entries;

  void OnRewound() override;
  void MarkDead() override;

 protected:
  void Apply(float frac, int32_t loopIndex, bool backwards, bool callbacks) override;

 private:
  void MoveTo(float t, bool callbacks);
  void RewindChildren();
  float cursor_ = -1;  // timeline time reached; -1 before the first step of a loop
  int32_t currentLoop_ = -1;
};

// The manager's list of root tweens.
void Register(const std::shared_ptr<Core>& c);
// Kills a root tween: delivers OnKill unless `silent`.
void KillCore(Core& c, bool silent);

// Binds a value tween to a target object.
template <class T>
std::shared_ptr<ValueCore<T>> MakeValue(std::function<T()> g, std::function<void(T)> s, T end, float dur,
                                        const Object* target) {
  auto c = std::allocate_shared<ValueCore<T>>(Recycled<ValueCore<T>>());
  c->getter = std::move(g);
  c->setter = std::move(s);
  c->endInput = end;
  c->duration = dur < 0 ? 0 : dur;
  if (target) {
    c->targetKey = target;
    c->targetToken = target->lifetime();
    c->hasTarget = true;
  }
  Register(c);
  return c;
}

}  // namespace engine::tween::detail
