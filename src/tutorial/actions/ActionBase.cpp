/*
 * Turns a tree of authored actions into tweens. ActionSequence::GetAndLinkTween opens a new
 * sequence and passes it down as the parent; children place their own tweens in it, so it ignores
 * what they return. Run starts the same build with no parent: the outermost tween is placed
 * nowhere and is only set to auto-kill. The build methods are const, so one tree can be built
 * again, giving new tweens.
 */
#include "tutorial/actions/ActionBase.h"

#include <algorithm>

#include "engine/Object.h"

namespace TorvelCore {

// The null test comes first, so callers may pass a null pointer and get false.
bool IsLive(const engine::GameObject* go) {
  return go && !go->destroyRequested();
}

// Keys must be in ascending time order. Outside their range the first or last value is held. With
// keys (0, 0), (0.5, 0.8), (1, 1), t = 0.25 falls in the first span and gives 0.8 * 0.25 / 0.5 =
// 0.4.
float AnimationCurve::Evaluate(float t) const {
  if (keys.empty()) return t;
  if (t <= keys.front().first) return keys.front().second;
  if (t >= keys.back().first) return keys.back().second;
  for (size_t i = 1; i < keys.size(); ++i) {
    const auto& [t1, v1] = keys[i];
    const auto& [t0, v0] = keys[i - 1];
    // The t1 > t0 test keeps a zero time span from becoming a divisor.
    if (t <= t1) return t1 > t0 ? v0 + (v1 - v0) * (t - t0) / (t1 - t0) : v1;
  }
  // Reached when t is NaN, because every comparison above is then false.
  return keys.back().second;
}

// The curve is copied by value, not shared, so editing a clone's keys leaves its source alone. A
// field added to the class must be added to this list too, or clones silently get its default.
ActionBase::ActionBase(const ActionBase& o)
    : showParallelProperty_(o.showParallelProperty_),
      showEaseType_(o.showEaseType_),
      showDelayTime_(o.showDelayTime_),
      splitStr_(o.splitStr_),
      isParallel_(o.isParallel_),
      parallelTime_(o.parallelTime_),
      actionEaseType_(o.actionEaseType_),
      easeType_(o.easeType_),
      easeAnimationCurve_(o.easeAnimationCurve_ ? std::make_shared<AnimationCurve>(*o.easeAnimationCurve_) : nullptr),
      delayTime_(o.delayTime_) {}

// The second argument is ignored here; ActionSequence overrides this method to use it. A bare base
// action yields an empty tween, hence the test before SetAutoKill.
engine::tween::Tween ActionBase::Run(engine::GameObject* target, const engine::tween::Tween*) {
  engine::tween::Tween t = GetAndLinkTween(target, nullptr);
  if (t) t.SetAutoKill(true);
  return t;
}

// Appends to builder without clearing it. The line is green when the action applies to the target
// and red when it does not.
void ActionBase::GetDebugInfo(std::string& builder, engine::GameObject* target) const {
  builder += "<color=#" + std::string(IsApplyToCreate(target) ? "00ff00" : "ff0000") + ">" + ClassName() + "(" +
             ActionTypeName() + ")</color>\n";
}

engine::tween::Tween ActionBase::GetAndLinkTween(engine::GameObject*, engine::tween::Sequence*) const {
  return {};
}

bool ActionBase::IsApplyToCreate(engine::GameObject*) const {
  return true;
}

std::unique_ptr<ActionBase> ActionBase::Clone() const {
  return std::make_unique<ActionBase>(*this);
}

// Curve mode without a curve sets no easing at all, and easeType_ is not used as a fallback. With
// useCurve false, curve mode is ignored and the preset applies.
void ActionBase::FinishValueTween(engine::tween::Tween& t, engine::tween::Sequence* parent, bool useCurve) const {
  if (useCurve && actionEaseType_ == ActionEaseType::eAnimationCurve) {
    if (easeAnimationCurve_) {
      // The lambda shares ownership of the curve, so it outlives the action if need be; later
      // edits to the keys still reach a tween already built.
      auto curve = easeAnimationCurve_;
      t.SetEase([curve](float f) { return curve->Evaluate(f); });
    }
  } else if (easeType_) {
    t.SetEase(*easeType_);
  }
  t.SetDelay(delayTime_);
  // Placement comes last, so the parent receives a tween that already has its easing and delay.
  Place(parent, t);
}

void ActionBase::Place(engine::tween::Sequence* parent, const engine::tween::Tween& t) const {
  if (!parent) return;
  if (isParallel_)
    parent->Insert(parallelTime_, t);
  else
    parent->Append(t);
}

// These flags do not steer the build: a nested sequence still gets its delayTime_ although
// showDelayTime_ is false.
ActionSequence::ActionSequence(bool showParallel) : ActionBase(showParallel) {
  showEaseType_ = true;
  showDelayTime_ = false;
}

// Children are cloned through the virtual Clone, which keeps their concrete kinds. Null entries
// are dropped, so three entries with one null become two.
ActionSequence::ActionSequence(const ActionSequence& o)
    : ActionBase(o), loopTime_(o.loopTime_), loopType_(o.loopType_) {
  for (const auto& child : o.tweenList_)
    if (child) tweenList_.push_back(child->Clone());
}

engine::tween::Tween ActionSequence::GetAndLinkTween(engine::GameObject* target,
                                                     engine::tween::Sequence* parent) const {
  if (!IsLive(target)) return {};
  engine::tween::Sequence s = engine::tween::NewSequence();
  if (tweenList_.empty()) {
    // At the top level an empty sequence still lasts a moment; nested it adds nothing.
    s.AppendInterval(0.1f);
    return s;
  }
  if (loopTime_ != 1) s.SetLoops(loopTime_, loopType_);
  for (const auto& child : tweenList_)
    if (child) child->GetAndLinkTween(target, &s);
  // A root sequence leaves here, before its own easing, delay and placement; its loops are already
  // set.
  if (!parent) return s;
  // Only the preset is read for a nested sequence; actionEaseType_ and the curve play no part.
  if (easeType_) s.SetEase(*easeType_);
  s.SetDelay(delayTime_);
  Place(parent, s);
  return s;
}

// The extra tween goes after the children, in the same underlying sequence, which s merely wraps
// again. When the target is not live the result is empty and the extra tween is not used.
engine::tween::Tween ActionSequence::Run(engine::GameObject* target, const engine::tween::Tween* append) {
  engine::tween::Tween t = GetAndLinkTween(target, nullptr);
  if (!t) return t;
  engine::tween::Sequence s(t.shared());
  if (append && *append) s.Append(*append);
  s.SetAutoKill(true);
  return s;
}

// One child that does not apply makes the whole sequence not apply; null children and an empty
// list count as applying. The build itself does not consult this result.
bool ActionSequence::IsApplyToCreate(engine::GameObject* target) const {
  return std::all_of(tweenList_.begin(), tweenList_.end(),
                     [&](const std::unique_ptr<ActionBase>& c) { return !c || c->IsApplyToCreate(target); });
}

std::unique_ptr<ActionBase> ActionSequence::Clone() const {
  return std::make_unique<ActionSequence>(*this);
}

}  // namespace TorvelCore
