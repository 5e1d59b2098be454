#pragma once
#include <string>
#include <vector>

#include "engine/Event.h"
#include "engine/Routine.h"
#include "ui/UIPanelBase.h"

namespace engine {
class Button;
class Image;
class Text;
}  // namespace engine
class UI_InputText;

// Lets the player type a new name: saved, announced, sent to the team service as the profile name,
// and carried to the cloud with the next upload of the player document.
class UIPanel_ChangeName : public UIPanelBase {
 public:
  engine::Text *text_Title = nullptr, *text_Fix = nullptr, *text_des = nullptr, *text_ShowInputName = nullptr;
  UI_InputText* intputPlayerName = nullptr;
  engine::Button *btn_Fix = nullptr, *btn_Close = nullptr;

  // Receives every confirmed name.
  static engine::Event<const std::string&>& changeName();

  void Awake() override;
  engine::Routine OnShowUI() override;
  void OKBtnClock();
};

// The fourteen languages of the game, the current one marked; a choice switches the language and its
// fonts, and every registered page writes its texts again on the next frame.
class UIPanel_ChooseLanguage : public UIPanelBase {
 public:
  engine::Text* text_Title = nullptr;
  std::vector<engine::Button*> btn_Language;
  engine::Button* btn_Close = nullptr;
  engine::Image *img_btn_brown = nullptr, *img_btn_green = nullptr;
  std::vector<std::string> languageList;

  void OnInitUI() override;
  void RefrshText();
  void SetButtonState();
  void SetLanguageUI(int32_t index);
  void ChooseLanguageClick(int32_t i);
  void ChangeFont(int32_t i, const std::string& displayName);
  static void ChangeFontCB();
};
