#pragma once
#include <memory>

#include "engine/Component.h"
#include "engine/Object.h"
#include "engine/Routine.h"
#include "ui/UIDataBase.h"

namespace engine {
class CanvasGroup;
}

namespace Torvel::UI {

// The panel object: its content group, its dimming mask and the flags the panel system keeps.
class UIBase : public engine::MonoBehaviour {
 public:
  bool IsInit = false;
  std::shared_ptr<UIDataBase> UIPanelData;
  engine::Ref<engine::CanvasGroup> _mainGroup;
  engine::Ref<engine::CanvasGroup> _maskGroup;
  bool IsAlwaysInHierarchy = false;
  bool NeedCycle = true;
  bool AutoChangeMaskAlphaWhenCovered = true;
  bool IsShowing = false;
  bool IsHiding = false;
  engine::Coroutine ShowRoutine;
  engine::Coroutine HideRoutine;

  virtual void OnInitUI() { IsInit = true; }
  virtual engine::Routine OnShowUI();
  virtual engine::Routine OnHideUI();
  virtual void SetMaskGroupAlpha(bool show, bool withTween);
  virtual void SetMainGroupAlpha(bool show);
  virtual void SetMainGroupAlpha(bool show, bool withTween);
  // Fills unset groups from the children "MainGroup" and "MaskGroup".
  virtual void OnValidate();

  void OnSetUIData(std::shared_ptr<UIDataBase> data) { UIPanelData = std::move(data); }
  // Layouts without script fields get their groups by child name when they wake.
  void Awake() override { OnValidate(); }

 protected:
  static void FadeGroup(engine::CanvasGroup* group, bool show, bool withTween);
};

// Host for panel routines; nothing in the game uses it.
class UISystemMonoEvent : public engine::MonoBehaviour {
 public:
  static UISystemMonoEvent* Instance();
  void OnDestroy() override;
};

}  // namespace Torvel::UI
