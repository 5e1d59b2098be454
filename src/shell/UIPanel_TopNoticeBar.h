/*
 * Declares the notice bar panel and the data that opens it: the data names the panel and its layer
 * and carries the notice type, which the panel reads on each showing.
 */
#pragma once
#include <cstdint>
#include <vector>

#include "engine/Routine.h"
#include "game/GameManager.h"
#include "ui/UIPanelBase.h"

namespace engine {
class Button;
class Image;
class Text;
class Transform;
}  // namespace engine
class ImageSpritesContainer;

class UIPanelData_TopNoticeBar : public UIPanelDataBase {
 public:
  explicit UIPanelData_TopNoticeBar(TopNoticeType t)
      : UIPanelDataBase("UIPanel_TopNoticeBar", UIShowLayer::TopPopup), type(t) {}
  TopNoticeType type;
};

// The bar that slides down to say that something is ready, with one tap to go there.
class UIPanel_TopNoticeBar : public UIPanelBase {
 public:
  engine::Transform* tweenRoot = nullptr;
  // Runs parallel to t_Desc, indexed by notice type minus one; entries may be null.
  std::vector<engine::Button*> btn_Goto;
  std::vector<engine::Text*> t_Desc;
  engine::Button* btn_Close = nullptr;
  engine::Image* img_Reward = nullptr;
  ImageSpritesContainer* container = nullptr;
  TopNoticeType noticeType = TopNoticeType::NONE;
  // Local height of tweenRoot before it slides down 500 units.
  float startPosY = 0;
  // Set once the opening slide is over; TweenBack does nothing before that.
  bool canTweenBack = false;

  static void Register();
  void OnInitUI() override;
  engine::Routine OnShowUI() override;
  void RefreshUI();
  engine::Routine TweenPosition();
  void TweenBack();
  void GotoBtnClick(int32_t index);
};
