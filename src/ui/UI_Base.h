/*
 * Declares the base for elements with an enter and an out action. RunEnterAction and RunOutAction
 * both forward to RunAction, which returns the started tween's duration, or 0 when nothing was
 * started or children were included. Awake must run first, since it fills the position that each
 * run returns to.
 */
#pragma once
#include <string>
#include <vector>

#include "engine/Component.h"
#include "engine/Math.h"
#include "engine/tween/Tween.h"

namespace TorvelCore {

// Any UI element that plays a named enter and out action of the action registry on itself.
class UI_Base : public engine::MonoBehaviour {
 public:
  // eEnumCount is a bound, not an action: RunAction returns 0 for it.
  enum class UIActionType : int32_t { eEnter = 0, eOut = 1, eEnumCount = 2 };

  bool generateMember_ = false;
  std::string componentName_;
  bool generateStandaloneComponent_ = false;
  std::string componentDescription_;
  bool notActive_ = false;
  // Held while a non-recursive run plays, so that the next run can complete it first.
  engine::tween::Tween enterAction_;
  engine::tween::Tween outAction_;
  std::string enterActionDescription_;
  std::string outActionDescription_;
  engine::Vector3 m_initPosition;
  engine::Vector3 m_initLocalPosition;
  engine::Vector3 m_initAnchoredPosition3D;

  void Awake() override;

  float RunEnterAction(bool recursionChildren = false) { return RunAction(UIActionType::eEnter, recursionChildren); }
  float RunOutAction(bool recursionChildren = false) { return RunAction(UIActionType::eOut, recursionChildren); }
  float RunAction(UIActionType type, bool recursionChildren = false);
  void ResetToInitPosition();

  bool isEnterActionInvaild() const;
  bool isOutActionVaild() const;
  static std::vector<std::string> GetActionsDescription();
  std::vector<std::string> GetAllComponentsName() const;
  bool IsShowSelectComponent() const { return generateMember_; }
  bool IsShowGenerateStandaloneComponent() const;

 private:
  const std::string& DescriptionOf(UIActionType type) const;
};

}  // namespace TorvelCore
