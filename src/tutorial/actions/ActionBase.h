#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/GameObject.h"
#include "engine/tween/Tween.h"

namespace TorvelCore {

// An authored easing curve: key frames (time, value) over 0..1, read with straight lines between
// them. Enough for the curves sequences are authored with; a curve with no keys is linear.
struct AnimationCurve {
  std::vector<std::pair<float, float>> keys;
  float Evaluate(float t) const;
};

// One step of an action sequence. A bare base action is valid and adds nothing to a sequence.
class ActionBase {
 public:
  enum class ActionEaseType : int32_t { eDefault = 0, eAnimationCurve = 1 };

  ActionBase() = default;
  explicit ActionBase(bool showParallel) : showParallelProperty_(showParallel) {}
  ActionBase(const ActionBase& other);
  ActionBase& operator=(const ActionBase&) = delete;
  virtual ~ActionBase() = default;

  bool showParallelProperty_ = true;
  bool showEaseType_ = true;
  bool showDelayTime_ = true;
  std::string splitStr_;
  bool isParallel_ = false;
  float parallelTime_ = 0;
  ActionEaseType actionEaseType_ = ActionEaseType::eDefault;
  // Absent: the tween library's default easing.
  std::optional<engine::tween::Ease> easeType_;
  std::shared_ptr<AnimationCurve> easeAnimationCurve_;
  float delayTime_ = 0;

  virtual engine::tween::Tween Run(engine::GameObject* target, const engine::tween::Tween* append);
  virtual void GetDebugInfo(std::string& builder, engine::GameObject* target) const;
  virtual engine::tween::Tween GetAndLinkTween(engine::GameObject* target, engine::tween::Sequence* parent) const;
  virtual bool IsApplyToCreate(engine::GameObject* target) const;
  virtual std::unique_ptr<ActionBase> Clone() const;

  // Class name with its namespace, and the editor label of the class.
  virtual std::string ClassName() const { return "TorvelCore.ActionBase"; }
  virtual std::string ActionTypeName() const { return GetActionTypeName(); }

  bool ShowDefaultEaseType() const { return showEaseType_ && actionEaseType_ == ActionEaseType::eDefault; }
  bool ShowAnimationCurveEaseType() const {
    return showEaseType_ && actionEaseType_ == ActionEaseType::eAnimationCurve;
  }
  static std::string GetActionTypeName() { return "GameActionBase"; }
  static std::unique_ptr<ActionBase> Create() { return std::make_unique<ActionBase>(); }

 protected:
  // Easing (curve or preset), delay and placement of a value tween, as every value kind does.
  void FinishValueTween(engine::tween::Tween& t, engine::tween::Sequence* parent, bool useCurve) const;
  // Inserted at the parallel time when parallel, else appended.
  void Place(engine::tween::Sequence* parent, const engine::tween::Tween& t) const;
};

// The one composite action: children played in order, each placed by its own settings.
class ActionSequence : public ActionBase {
 public:
  ActionSequence() = default;
  // The root sequence of a record: its own parallel settings and delay are never applied.
  explicit ActionSequence(bool showParallel);
  ActionSequence(const ActionSequence& other);

  int32_t loopTime_ = 1;
  engine::tween::LoopType loopType_ = engine::tween::LoopType::Restart;
  std::vector<std::unique_ptr<ActionBase>> tweenList_;

  int32_t getActionCount() const { return static_cast<int32_t>(tweenList_.size()); }
  bool showLoopType() const { return loopTime_ != 1; }

  engine::tween::Tween Run(engine::GameObject* target, const engine::tween::Tween* append) override;
  engine::tween::Tween GetAndLinkTween(engine::GameObject* target, engine::tween::Sequence* parent) const override;
  bool IsApplyToCreate(engine::GameObject* target) const override;
  std::unique_ptr<ActionBase> Clone() const override;
  std::string ClassName() const override { return "TorvelCore.ActionSequence"; }
  std::string ActionTypeName() const override { return GetActionTypeName(); }
  static std::string GetActionTypeName() { return "序列行为"; }
  static std::unique_ptr<ActionBase> Create() { return std::make_unique<ActionSequence>(); }
};

// True for a live engine object: a destroyed one counts as missing.
bool IsLive(const engine::GameObject* go);

}  // namespace TorvelCore
