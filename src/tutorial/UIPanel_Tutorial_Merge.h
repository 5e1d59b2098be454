/*
 * Declares the help popup and the data object that opens it: UIPanelData_Tutorial names the panel
 * and its layer and carries the page type, which the panel copies when it is shown.
 */
#pragma once
#include <cstdint>
#include <vector>

#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Selectable.h"
#include "ui/UIPanelBase.h"

enum class TutorialType : int32_t { none = 0, merge = 1, store = 2 };

class UIPanelData_Tutorial : public UIPanelDataBase {
 public:
  explicit UIPanelData_Tutorial(TutorialType type)
      : UIPanelDataBase("UIPanel_Tutorial_Merge", UIShowLayer::Popup), tutorialType(type) {}
  TutorialType tutorialType;
};

// The board's help popup: the merge page or the storage page, its close button fading in.
class UIPanel_Tutorial_Merge : public UIPanelBase {
 public:
  // Index 0 is the merge page and index 1 the store page, one below their TutorialType values.
  std::vector<engine::GameObject*> tutorRoot;
  engine::Text* t_Title = nullptr;
  engine::Button* btn_Close = nullptr;
  engine::Text* t_Close = nullptr;
  TutorialType tutorialType = TutorialType::none;
  engine::CanvasGroup* canvas_Button = nullptr;

  void OnInitUI() override;
  engine::Routine OnShowUI() override;
  void InvokeShowBtn();
  void ShowAnimation();

  static void RegisterScripts();
};
