#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "engine/Routine.h"
#include "ui/UIPanelBase.h"

namespace engine {
class Button;
class GameObject;
class Text;
}  // namespace engine
class UI_InputText;
class UI_MoreGame_Banner;

// One to five stars: four or five lead to the game's store page, fewer to the feedback popup.
class UIPanel_Evaluate : public UIPanelBase {
 public:
  engine::Text *t_Title = nullptr, *t_Desc = nullptr, *t_Rate = nullptr;
  engine::Button *btn_Close = nullptr, *btn_Rate = nullptr;
  std::vector<engine::Button*> btn_Star;
  std::vector<engine::GameObject*> star;
  // The last choice, for the whole process.
  static inline int32_t starNum = 5;

  void OnInitUI() override;
  engine::Routine OnShowUI() override;
  void StarBtnClick(int32_t i);
  void RateBtnClick();
  void CloseBtnClick();
};

// Sends the stars and a typed text to the game's backend.
class UIPanel_Suggest : public UIPanelBase {
 public:
  engine::Text *t_Title = nullptr, *t_Rate = nullptr, *t_Desc = nullptr;
  UI_InputText* t_Suggest = nullptr;
  engine::Button *btn_Close = nullptr, *btn_Rate = nullptr;

  void OnInitUI() override;
  engine::Routine OnShowUI() override;
  void RateBtnClick();
  // The message of the cloud function: {"rate": stars, "feedback": text}.
  static std::string FeedbackMessage(int32_t rate, const std::string& feedback);
};

// Five social-network buttons; kept for a later season, nothing opens it yet.
class UIPanel_Community : public UIPanelBase {
 public:
  engine::Text* tmp_title = nullptr;
  engine::Button *btn_facebook = nullptr, *btn_Instagram = nullptr, *btn_Youtube = nullptr, *btn_TikTok = nullptr,
                 *btn_Twitter = nullptr;
  void OnInitUI() override;
  engine::Routine OnShowUI() override;
};

// Asks whether to quit, with another of the maker's apps in a banner, a different one each time.
class UIPanel_ExitGame : public UIPanelBase {
 public:
  static constexpr const char* kIndexKey = "moregame_index";
  engine::Text *text_title = nullptr, *text_content = nullptr, *text_confirm = nullptr, *text_cancel = nullptr;
  engine::Button *btn_confirm = nullptr, *btn_cancel = nullptr, *btn_close = nullptr;
  UI_MoreGame_Banner* moreGameBanner = nullptr;
  int32_t moreGameIndex = -1;

  void OnEnable() override;
  engine::Routine OnShowUI() override;
  engine::Routine OnHideUI() override;
  void Quit();
  // The next app's index after the one shown last, or 0 past the end.
  static int32_t NextIndex(int32_t shownLast, size_t appCount);

 private:
  bool bound_ = false;
};
