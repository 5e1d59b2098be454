/*
 * Declares the leaf kinds that ActionSequence can hold, as plain settings with defaults plus a
 * GetAndLinkTween that reads them. A macro gives each kind its Clone, names and Create, so a kind
 * needs a public default constructor and a copy constructor. The constructors taking a bool let
 * kinds be made with the same argument as ActionBase; some pass it on, others ignore it. The show
 * flags set in constructors do not affect what is built.
 */
#pragma once
#include <string>
#include <vector>

#include "engine/Math.h"
#include "engine/Object.h"
#include "tutorial/actions/ActionBase.h"

namespace TorvelCore {

// Read by the move kind only, and only when separateCoordinateAxis_ is set.
enum class AxisType : int32_t { X = 0, Y = 1, Z = 2 };

// Declares the boilerplate every leaf kind shares: copy behind Clone, the names, Create.
#define TORVEL_ACTION_KIND(Cls, Label)                 \
  std::unique_ptr<ActionBase> Clone() const override { \
    return std::make_unique<Cls>(*this);               \
  }                                                    \
  std::string ClassName() const override {             \
    return "TorvelCore." #Cls;                         \
  }                                                    \
  std::string ActionTypeName() const override {        \
    return GetActionTypeName();                        \
  }                                                    \
  static std::string GetActionTypeName() {             \
    return Label;                                      \
  }                                                    \
  static std::unique_ptr<ActionBase> Create() {        \
    return std::make_unique<Cls>();                    \
  }

// A pause between steps, whose length is the inherited delayTime_.
class Action_Common_DelayTime : public ActionBase {
 public:
  Action_Common_DelayTime() { showParallelProperty_ = showEaseType_ = false; }
  // The argument is ignored; delegating keeps the flags the same whichever constructor is used.
  explicit Action_Common_DelayTime(bool) : Action_Common_DelayTime() {}
  // Defaulted copies still go through ActionBase's copy constructor, so the easing curve is
  // duplicated here as well.
  Action_Common_DelayTime(const Action_Common_DelayTime&) = default;
  engine::tween::Tween GetAndLinkTween(engine::GameObject* target, engine::tween::Sequence* parent) const override;
  TORVEL_ACTION_KIND(Action_Common_DelayTime, "延时行为")
};

// Logs a line when the sequence reaches it. showParallelProperty_ stays true, matching the build,
// which does use the parallel settings.
class Action_Common_CustomLog : public ActionBase {
 public:
  Action_Common_CustomLog() { showEaseType_ = showDelayTime_ = false; }
  explicit Action_Common_CustomLog(bool) : Action_Common_CustomLog() {}
  Action_Common_CustomLog(const Action_Common_CustomLog&) = default;
  // Copied into the callback at build time; a later change shows only after another build.
  std::string logInfo;
  engine::tween::Tween GetAndLinkTween(engine::GameObject* target, engine::tween::Sequence* parent) const override;
  TORVEL_ACTION_KIND(Action_Common_CustomLog, "自定义LOG行为")
};

// Sets or flips the target's own active flag at its place in the sequence.
class Action_GameObject_ActivateOrDeActivate : public ActionBase {
 public:
  Action_GameObject_ActivateOrDeActivate() { showParallelProperty_ = showEaseType_ = showDelayTime_ = false; }
  explicit Action_GameObject_ActivateOrDeActivate(bool) : Action_GameObject_ActivateOrDeActivate() {}
  Action_GameObject_ActivateOrDeActivate(const Action_GameObject_ActivateOrDeActivate&) = default;
  // Read only when reverseSet is false.
  bool activate = true;
  bool reverseSet = false;
  engine::tween::Tween GetAndLinkTween(engine::GameObject* target, engine::tween::Sequence* parent) const override;
  TORVEL_ACTION_KIND(Action_GameObject_ActivateOrDeActivate, "GameObject/激活与解除激活")
};

// Moves the target in world or local coordinates, along the whole vector or a single axis.
class Action_Transform_Move : public ActionBase {
 public:
  Action_Transform_Move() = default;
  explicit Action_Transform_Move(bool showParallel) : ActionBase(showParallel) {}
  Action_Transform_Move(const Action_Transform_Move&) = default;
  bool useWorldCoordinate = false;
  // A destination, an offset when relative_, or the starting point when from_. Not read in
  // single-axis mode, where separateAxisValue_ takes over its role.
  engine::Vector3 position_{0, 0, 0};
  float separateAxisValue_ = 0;
  float duration_ = 1;
  // On by default, so a new move with position_ (0, 0, 0) stays where it is and does not travel to
  // the origin.
  bool relative_ = true;
  bool from_ = false;
  bool separateCoordinateAxis_ = false;
  AxisType axisType_ = AxisType::X;
  engine::tween::Tween GetAndLinkTween(engine::GameObject* target, engine::tween::Sequence* parent) const override;
  TORVEL_ACTION_KIND(Action_Transform_Move, "Transform/移动行为(世界或本地坐标系)")
};

// Turns the target about z. Only an absolute turn with from_ off takes the shortest way; the other
// modes use the number as given.
class Action_Transform_Rotate : public ActionBase {
 public:
  Action_Transform_Rotate() = default;
  explicit Action_Transform_Rotate(bool showParallel) : ActionBase(showParallel) {}
  Action_Transform_Rotate(const Action_Transform_Rotate&) = default;
  bool useWorldCoordinate = false;
  // Euler angles in degrees; the 2-D engine turns about z only.
  engine::Vector3 rotation_{0, 0, 0};
  float duration_ = 1;
  bool relative_ = true;
  // Both flags start true, so by default the object jumps to the offset and turns back. With
  // rotation_.z 90 at an angle of 30, it is put at 120 and returns to 30.
  bool from_ = true;
  engine::tween::Tween GetAndLinkTween(engine::GameObject* target, engine::tween::Sequence* parent) const override;
  TORVEL_ACTION_KIND(Action_Transform_Rotate, "Transform/旋转行为(世界或本地坐标系)")
};

// Tweens the target's local scale; there is no world variant.
class ActionScale : public ActionBase {
 public:
  ActionScale() = default;
  explicit ActionScale(bool showParallel) : ActionBase(showParallel) {}
  ActionScale(const ActionScale&) = default;
  // With relative_ on by default this is an amount added per axis, so an untouched action grows
  // (1, 1, 1) to (2, 2, 2).
  engine::Vector3 scale_{1, 1, 1};
  float duration_ = 1;
  bool relative_ = true;
  bool from_ = false;
  engine::tween::Tween GetAndLinkTween(engine::GameObject* target, engine::tween::Sequence* parent) const override;
  TORVEL_ACTION_KIND(ActionScale, "Transform/缩放行为")
};

// Fades a CanvasGroup on the target itself; a target without one is skipped. The animation curve
// setting has no effect on this kind.
class Action_CanvasGroup_Fade : public ActionBase {
 public:
  Action_CanvasGroup_Fade() = default;
  // The argument is dropped, so showParallelProperty_ keeps its default of true.
  explicit Action_CanvasGroup_Fade(bool) {}
  Action_CanvasGroup_Fade(const Action_CanvasGroup_Fade&) = default;
  // An offset while relative_ is on: fading out from 0.3 then needs -0.3, whereas 0 would change
  // nothing.
  float opacity_ = 1;
  float duration_ = 1;
  bool relative_ = true;
  bool from_ = false;
  engine::tween::Tween GetAndLinkTween(engine::GameObject* target, engine::tween::Sequence* parent) const override;
  bool IsApplyToCreate(engine::GameObject* target) const override;
  TORVEL_ACTION_KIND(Action_CanvasGroup_Fade, "CanvasGroup/透明度")
};

// Window commands name a window of the window registry.
class WindowCommandAction : public ActionBase {
 public:
  // Derived kinds run this constructor even from their bool overloads with empty bodies, so they
  // get the cleared flags too.
  WindowCommandAction() { showParallelProperty_ = showEaseType_ = showDelayTime_ = false; }
  // Written out because the choice lists are left behind. A new setting must be added here, or
  // clones lose it.
  WindowCommandAction(const WindowCommandAction& o)
      : ActionBase(o), layerName_(o.layerName_), windowName_(o.windowName_) {}
  // May be empty, in which case the window is addressed by windowName_ alone.
  std::string layerName_;
  std::string windowName_;
  // Editor choice lists; never read when building, never copied.
  std::vector<std::string> UILayerNameList_;
  std::vector<std::string> UIWindowNameList_;
};

// Removes the named window, at most once for each built sequence.
class Action_Common_RemoveWindow : public WindowCommandAction {
 public:
  Action_Common_RemoveWindow() = default;
  explicit Action_Common_RemoveWindow(bool) {}
  Action_Common_RemoveWindow(const Action_Common_RemoveWindow&) = default;
  engine::tween::Tween GetAndLinkTween(engine::GameObject* target, engine::tween::Sequence* parent) const override;
  TORVEL_ACTION_KIND(Action_Common_RemoveWindow, "UI相关/释放窗体行为")
};

// Chooses between the two overloads by layerName_ as the remove kind does, but only notifies the
// window registry and removes nothing itself.
class Action_Common_NotifyWindowRunOutAction : public WindowCommandAction {
 public:
  Action_Common_NotifyWindowRunOutAction() = default;
  explicit Action_Common_NotifyWindowRunOutAction(bool) {}
  Action_Common_NotifyWindowRunOutAction(const Action_Common_NotifyWindowRunOutAction&) = default;
  engine::tween::Tween GetAndLinkTween(engine::GameObject* target, engine::tween::Sequence* parent) const override;
  TORVEL_ACTION_KIND(Action_Common_NotifyWindowRunOutAction, "UI相关/通知窗体离场行为")
};

// Loads a scene when the sequence reaches this step, ignoring the target.
class Action_Common_ChangeScene : public ActionBase {
 public:
  Action_Common_ChangeScene() { showParallelProperty_ = showEaseType_ = showDelayTime_ = false; }
  explicit Action_Common_ChangeScene(bool) : Action_Common_ChangeScene() {}
  Action_Common_ChangeScene(const Action_Common_ChangeScene&) = default;
  std::string scenePath_;
  engine::tween::Tween GetAndLinkTween(engine::GameObject* target, engine::tween::Sequence* parent) const override;
  TORVEL_ACTION_KIND(Action_Common_ChangeScene, "场景跳转行为")
};

// Destroys the object it refers to, which need not be the target the sequence runs on.
class Action_GameObject_Destory : public ActionBase {
 public:
  // showDelayTime_ is left true, since delayTime_ is used: it becomes the delay given to Destroy.
  Action_GameObject_Destory() { showParallelProperty_ = showEaseType_ = false; }
  explicit Action_GameObject_Destory(bool) : Action_GameObject_Destory() {}
  Action_GameObject_Destory(const Action_GameObject_Destory&) = default;
  // A clone refers to the same object as its source. Left unset, the action adds nothing to the
  // sequence.
  engine::Ref<engine::GameObject> WillDestoryGameObject_;
  engine::tween::Tween GetAndLinkTween(engine::GameObject* target, engine::tween::Sequence* parent) const override;
  bool IsApplyToCreate(engine::GameObject* target) const override;
  TORVEL_ACTION_KIND(Action_GameObject_Destory, "GameObject/销毁")
};

#undef TORVEL_ACTION_KIND

}  // namespace TorvelCore
