/*
 * Builds the leaf steps of a sequence in two styles. Move, rotate, scale and fade wrap get and set
 * lambdas in a tween, then hand it to FinishValueTween for easing, delay and placement. The other
 * steps put an interval or a callback into the parent and return an empty tween, so without a
 * parent they have no effect. Callbacks capture copies of the settings, so editing an action after
 * a build changes only later builds.
 */
#include "tutorial/actions/ActionKinds.h"

#include <cmath>
#include <memory>

#include "engine/Debug.h"
#include "engine/Scene.h"
#include "engine/Transform.h"
#include "engine/tween/Targets.h"
#include "engine/tween/UiTargets.h"
#include "engine/ui/Canvas.h"
#include "ui/UI_Manager.h"

namespace TorvelCore {

using engine::Vector3;
using engine::tween::Sequence;
using engine::tween::Tween;

namespace {

// A callback placed in the parent; it acts only while its target lives.
void AppendCallback(Sequence* parent, std::function<void()> fn) {
  // With no parent the callback is dropped. It is always appended: isParallel_ and parallelTime_
  // are not consulted on this path.
  if (parent) parent->AppendCallback(std::move(fn));
}

// Window and scene commands act once per build, even when a looping or restarted sequence passes
// their place again.
std::function<void()> Once(std::function<void()> fn) {
  // The flag lives on the heap because copying a std::function copies its captures; copies of the
  // callback must share one flag. Each build calls Once again and so gets a fresh flag.
  auto done = std::make_shared<bool>(false);
  return [done, fn = std::move(fn)] {
    // The flag is set before fn runs, so a nested call made from inside fn does nothing.
    if (*done) return;
    *done = true;
    fn();
  };
}

// A value tween from the object's value to `given` (an offset when relative), or, with `from`,
// from `given` (or value + given) to the value the object has now, put there at once.
template <class Getter, class Setter>
Tween ValueTween(Getter get, Setter set, Vector3 given, float duration, bool relative, bool from,
                 const engine::Object* target) {
  // With a current value of 5 and given 2: plain runs 5 to 2, relative runs 5 to 7, from runs 2 to
  // 5, and relative with from runs 7 to 5.
  Tween t;
  if (from) {
    // Read before set(start) overwrites it, since this is the end value. Both happen while
    // building, so the object jumps at once, and the end is not what earlier steps leave there
    // during play.
    Vector3 now = get();
    Vector3 start = relative ? now + given : given;
    set(start);
    t = engine::tween::To(std::function<Vector3()>(get), std::function<void(Vector3)>(set), now, duration);
  } else {
    t = engine::tween::To(std::function<Vector3()>(get), std::function<void(Vector3)>(set), given, duration);
    if (relative) t.SetRelative(true);
  }
  t.SetTarget(target);
  return t;
}

// Any value other than X or Y is treated as Z, here and in WithAxis.
float Axis(const Vector3& v, AxisType a) {
  return a == AxisType::X ? v.x : a == AxisType::Y ? v.y : v.z;
}
Vector3 WithAxis(Vector3 v, AxisType a, float value) {
  if (a == AxisType::X)
    v.x = value;
  else if (a == AxisType::Y)
    v.y = value;
  else
    v.z = value;
  return v;
}

}  // namespace

// Here delayTime_ is the length of the gap itself, not a delay in front of a tween. The step is
// always appended, even if isParallel_ is set.
Tween Action_Common_DelayTime::GetAndLinkTween(engine::GameObject*, Sequence* parent) const {
  if (parent) parent->AppendInterval(delayTime_);
  return {};
}

// Unlike the other callback steps, this one honours isParallel_ and can be inserted at
// parallelTime_.
Tween Action_Common_CustomLog::GetAndLinkTween(engine::GameObject*, Sequence* parent) const {
  if (!parent) return {};
  std::string line = logInfo;
  auto fn = [line] { engine::Debug::Log(line); };
  if (isParallel_)
    parent->InsertCallback(parallelTime_, fn);
  else
    parent->AppendCallback(fn);
  return {};
}

// The reference is resolved when the callback fires, so an object destroyed in the meantime is
// skipped. With reverseSet the flag is flipped from its state at that moment and activate is
// ignored.
Tween Action_GameObject_ActivateOrDeActivate::GetAndLinkTween(engine::GameObject* target, Sequence* parent) const {
  engine::Ref<engine::GameObject> ref(target);
  bool reverse = reverseSet, value = activate;
  AppendCallback(parent, [ref, reverse, value] {
    engine::GameObject* go = ref.get();
    if (!go) return;
    // The object's own flag, not its state in the hierarchy.
    go->SetActive(reverse ? !go->activeSelf() : value);
  });
  return {};
}

Tween Action_Transform_Move::GetAndLinkTween(engine::GameObject* target, Sequence* parent) const {
  if (!IsLive(target)) return {};
  engine::Transform* tr = target->transform();
  bool world = useWorldCoordinate;
  auto get = [tr, world] { return world ? tr->position() : tr->localPosition(); };
  auto set = [tr, world](Vector3 v) {
    if (world)
      tr->set_position(v);
    else
      tr->set_localPosition(v);
  };
  Tween t;
  if (separateCoordinateAxis_) {
    // Only the one axis moves; the others keep whatever they have while it plays.
    AxisType axis = axisType_;
    // The unused axes are zero in given and in getAxis, so a relative move adds nothing to them.
    // For Y with value 3 at (4, 5, 6), the tween runs from (0, 5, 0) to (0, 8, 0) and the last
    // write is (4, 8, 6).
    Vector3 given = WithAxis({0, 0, 0}, axis, separateAxisValue_);
    auto getAxis = [get, axis] { return WithAxis({0, 0, 0}, axis, Axis(get(), axis)); };
    // The position is read again on each write, so another tween may move the other axes at the
    // same time.
    auto setAxis = [get, set, axis](Vector3 v) { set(WithAxis(get(), axis, Axis(v, axis))); };
    t = ValueTween(getAxis, setAxis, given, duration_, relative_, from_, target);
  } else {
    t = ValueTween(get, set, position_, duration_, relative_, from_, target);
  }
  FinishValueTween(t, parent, true);
  return t;
}

Tween Action_Transform_Rotate::GetAndLinkTween(engine::GameObject* target, Sequence* parent) const {
  if (!IsLive(target)) return {};
  engine::Transform* tr = target->transform();
  bool world = useWorldCoordinate;
  // Only z is carried; each write sets x and y to zero.
  auto get = [tr, world] { return Vector3{0, 0, world ? tr->eulerAngles().z : tr->localEulerAngles().z}; };
  auto set = [tr, world](Vector3 v) {
    if (world)
      tr->set_eulerAngles({0, 0, v.z});
    else
      tr->set_localEulerAngles({0, 0, v.z});
  };
  Vector3 given{0, 0, rotation_.z};
  Tween t;
  if (!relative_ && !from_) {
    // An absolute turn takes the short way round from wherever the object is when it starts.
    float endZ = given.z;
    auto shortest = [get, endZ] {
      float start = get().z;
      // fmod keeps the sign of its first argument, so the result lies between -360 and 360 and one
      // correction is enough. From 350 to 10: -340 is below -180, so it becomes 20 and the turn
      // ends at 370, not by going back 340 degrees.
      float delta = std::fmod(endZ - start, 360.0f);
      if (delta > 180) delta -= 360;
      if (delta < -180) delta += 360;
      return delta;
    };
    // Shared by the setter and the OnStart callback, which are separate closures: OnStart fills
    // both values and the setter maps progress 0..1 onto them.
    auto base = std::make_shared<float>(0);
    auto span = std::make_shared<float>(0);
    // The shortest turn is measured when the tween starts, as a to-tween reads its start value then.
    t = engine::tween::To([] { return 0.0f; },
                          [set, base, span](float f) {
                            set({0, 0, *base + *span * f});
                          },
                          1.0f, duration_);
    t.OnStart([get, base, span, shortest] {
      *base = get().z;
      *span = shortest();
    });
    t.SetTarget(target);
  } else {
    // The angle is used as it stands, with no reduction to the short way: a relative 720 is passed
    // on as 720.
    t = ValueTween(get, set, given, duration_, relative_, from_, target);
  }
  FinishValueTween(t, parent, true);
  return t;
}

// Relative scaling adds, it does not multiply: a scale of 2 with scale_ 1 ends at 3.
Tween ActionScale::GetAndLinkTween(engine::GameObject* target, Sequence* parent) const {
  if (!IsLive(target)) return {};
  engine::Transform* tr = target->transform();
  auto get = [tr] { return tr->localScale(); };
  auto set = [tr](Vector3 v) { tr->set_localScale(v); };
  Tween t = ValueTween(get, set, scale_, duration_, relative_, from_, target);
  FinishValueTween(t, parent, true);
  return t;
}

// The build makes this same check first, so a target without a CanvasGroup adds no step.
bool Action_CanvasGroup_Fade::IsApplyToCreate(engine::GameObject* target) const {
  return IsLive(target) && target->GetComponent<engine::CanvasGroup>() != nullptr;
}

Tween Action_CanvasGroup_Fade::GetAndLinkTween(engine::GameObject* target, Sequence* parent) const {
  if (!IsApplyToCreate(target)) return {};
  engine::CanvasGroup* group = target->GetComponent<engine::CanvasGroup>();
  // Alpha travels in x, with y and z zero, so that the fade can share ValueTween with the vector
  // kinds.
  auto get = [group] { return Vector3{group->alpha(), 0, 0}; };
  auto set = [group](Vector3 v) { group->set_alpha(v.x); };
  Tween t = ValueTween(get, set, {opacity_, 0, 0}, duration_, relative_, from_, target);
  // The fade always takes the preset easing, never the curve.
  FinishValueTween(t, parent, false);
  return {};
}

// An empty layer name selects the overload that looks the window up by name alone.
Tween Action_Common_RemoveWindow::GetAndLinkTween(engine::GameObject*, Sequence* parent) const {
  std::string layer = layerName_, window = windowName_;
  AppendCallback(parent, Once([layer, window] {
                   if (layer.empty())
                     UI_Manager::Instance()->RemoveWindowByName(window, true, 0);
                   else
                     UI_Manager::Instance()->RemoveWindowByName(layer, window, true);
                 }));
  return {};
}

Tween Action_Common_NotifyWindowRunOutAction::GetAndLinkTween(engine::GameObject*, Sequence* parent) const {
  std::string layer = layerName_, window = windowName_;
  AppendCallback(parent, Once([layer, window] {
                   if (layer.empty())
                     UI_Manager::Instance()->NotifyWindowRunEnterOrOutAction(window, false);
                   else
                     UI_Manager::Instance()->NotifyWindowRunEnterOrOutAction(layer, window, false);
                 }));
  return {};
}

// Without Once, a looping sequence would load the scene again on each pass.
Tween Action_Common_ChangeScene::GetAndLinkTween(engine::GameObject*, Sequence* parent) const {
  std::string scene = scenePath_;
  AppendCallback(parent, Once([scene] { engine::SceneManager::LoadScene(scene); }));
  return {};
}

// The target is not examined, because the object to destroy is the action's own field.
bool Action_GameObject_Destory::IsApplyToCreate(engine::GameObject*) const {
  return true;
}

// The victim is checked twice: if missing at build time no callback is added, and if gone by play
// time nothing happens. delayTime_ is handed to Destroy and adds no time to the sequence, so later
// steps do not wait for it.
Tween Action_GameObject_Destory::GetAndLinkTween(engine::GameObject*, Sequence* parent) const {
  if (!WillDestoryGameObject_) return {};
  engine::Ref<engine::GameObject> victim = WillDestoryGameObject_;
  float delay = delayTime_;
  AppendCallback(parent, [victim, delay] {
    if (engine::GameObject* go = victim.get()) engine::Object::Destroy(go, delay);
  });
  return {};
}

}  // namespace TorvelCore
