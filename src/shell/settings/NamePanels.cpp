/*
 * Runs two settings dialogs, one for the player's name and one for the language. Confirming a name
 * stores it locally, tells the listeners of changeName, then passes it to the league and the cloud
 * upload before the panel hides. The language panel pairs its buttons by position with the
 * displayed languages, and a press switches the language, repaints the buttons and then announces
 * the change through a posted refresh event. Button handlers hold a reference to their panel and
 * test it before acting.
 */
#include "shell/settings/NamePanels.h"

#include "core/GameTerms.h"
#include "core/LanguageManager.h"
#include "engine/GameObject.h"
#include "engine/MainThread.h"
#include "engine/Transform.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Selectable.h"
#include "game/GameManager.h"
#include "game/PlayerData.h"
#include "progress/TaskGoalsManager.h"
#include "social/LeagueManager.h"
#include "ui/UIButtonScale.h"
#include "ui/UISystem.h"
#include "ui/UI_InputText.h"
#include "ui/UI_Manager.h"

namespace {
void SetTerm(engine::Text* t, const std::string& term) {
  if (t) t->text = GameTerms::Get(term);
}
// Null when the button has too few children or that child carries no text, so callers test the
// result.
engine::Text* TextOfChild(engine::Button* b, size_t index) {
  auto& kids = b->transform()->children();
  return index < kids.size() ? kids[index]->GetComponent<engine::Text>() : nullptr;
}
}  // namespace

// One event shared by all users of the panel, created on first use, so listeners can subscribe
// before any panel exists.
engine::Event<const std::string&>& UIPanel_ChangeName::changeName() {
  static engine::Event<const std::string&> e;
  return e;
}

void UIPanel_ChangeName::Awake() {
  UIPanelBase::Awake();
  // Shown over the settings page without hiding it.
  uiType = UIType::Tip;
}

engine::Routine UIPanel_ChangeName::OnShowUI() {
  co_await UIPanelBase::OnShowUI();
  SetTerm(text_Title, "Obj/Set/NameButton/Title");
  SetTerm(text_ShowInputName, "Obj/Set/NameButton/Text2");
  SetTerm(text_Fix, "Obj/Set/NameButton/Text3");
  SetTerm(text_des, "Obj/Set/NameButton/Text1");
  // Each show starts with an empty field, so confirming without typing changes nothing.
  if (intputPlayerName) intputPlayerName->set_text("");
  engine::Ref<UIPanel_ChangeName> self(this);
  // Bound again at every show, replacing the last binding: one press, one action.
  if (btn_Close) {
    btn_Close->onClick.RemoveAllListeners();
    btn_Close->onClick.AddListener([self] {
      if (self) UISystem::Instance()->HideUI(self.get());
    });
  }
  if (btn_Fix) {
    btn_Fix->onClick.RemoveAllListeners();
    btn_Fix->onClick.AddListener([self] {
      if (self) self->OKBtnClock();
    });
  }
}

// An empty name is not stored or sent, but the panel still closes.
void UIPanel_ChangeName::OKBtnClock() {
  const std::string name = intputPlayerName ? intputPlayerName->text() : "";
  if (!name.empty()) {
    // Stored before the event fires, so a listener that reads the player data finds the new name.
    PlayerData::SetPlayerName(name);
    changeName().Invoke(name);
    Torvel::League::UpdateCloudFuncParams p;
    p.playerName = name;
    p.playerAvatar = "";
    // The league entry is sent with the current level index as its score, so a rename also reports
    // progress.
    p.score = TaskGoalsManager::Instance()->curLevelIndex;
    LeagueManager::Instance()->UpdateDataAsync(p, nullptr, nullptr);
    if (GameManager::Exists()) GameManager::Instance()->UploadNameOrProfileToCloud();
  }
  UISystem::Instance()->HideUI(this);
}

void UIPanel_ChooseLanguage::OnInitUI() {
  UIPanelBase::OnInitUI();
  SetTerm(text_Title, "Obj/Set/Button/Text6");
  engine::Ref<UIPanel_ChooseLanguage> self(this);
  if (btn_Close)
    btn_Close->onClick.AddListener([self] {
      if (self) UISystem::Instance()->HideUI(self.get());
    });
  // Filled before RefrshText, which uses its length to decide which buttons are shown and
  // captioned.
  languageList = LanguageManager::GetLanguageToDisplay();
  RefrshText();
  SetButtonState();
}

void UIPanel_ChooseLanguage::RefrshText() {
  engine::Ref<UIPanel_ChooseLanguage> self(this);
  for (size_t i = 0; i < btn_Language.size(); ++i) {
    engine::Button* b = btn_Language[i];
    if (!b) continue;
    // Cleared first so that a repeated refresh does not leave two handlers on one button. The
    // index is captured by value, which ties each button to its own position in languageList.
    b->onClick.RemoveAllListeners();
    b->onClick.AddListener([self, i] {
      if (self) self->ChooseLanguageClick(static_cast<int32_t>(i));
    });
    // With 12 buttons and 10 languages, buttons 10 and 11 are hidden and keep their old captions.
    const bool listed = i < languageList.size();
    if (engine::Text* t = TextOfChild(b, 0); t && listed) t->text = languageList[i];
    b->gameObject()->SetActive(listed);
    // Both captions get the same name, because SetLanguageUI shows one of two text objects
    // depending on whether the button is chosen.
    if (engine::Text* t = TextOfChild(b, 1); t && listed) t->text = languageList[i];
    // Added only when absent, so refreshing again does not stack components.
    if (!b->gameObject()->GetComponent<UIButtonScale>()) b->gameObject()->AddComponent<UIButtonScale>();
  }
}

// Finds the current language by code and uses its place in the table as the button index. This
// needs the table and languageList to share one order. A code that is not in the table leaves the
// buttons as they are.
void UIPanel_ChooseLanguage::SetButtonState() {
  const std::string code = LanguageManager::CurrentLangaugeCode();
  const auto& table = LanguageManager::LocalizedLanguageNameToCode();
  for (size_t i = 0; i < table.size(); ++i)
    if (table[i].second == code) {
      SetLanguageUI(static_cast<int32_t>(i));
      return;
    }
}

// Repaints every button, not just the new choice, so the previous one loses its mark. An index
// that matches no button shows them all as not chosen.
void UIPanel_ChooseLanguage::SetLanguageUI(int32_t index) {
  for (size_t i = 0; i < btn_Language.size(); ++i) {
    engine::Button* b = btn_Language[i];
    if (!b) continue;
    const bool chosen = static_cast<int32_t>(i) == index;
    if (auto* img = b->gameObject()->GetComponent<engine::Image>()) {
      engine::Image* face = chosen ? img_btn_brown : img_btn_green;
      // The two images serve as samples: only their sprite is copied onto the button.
      if (face) img->sprite = face->sprite;
    }
    if (auto* t = b->transform()->Find("text_brown")) t->gameObject()->SetActive(chosen);
    if (auto* t = b->transform()->Find("text_green")) t->gameObject()->SetActive(!chosen);
  }
}

void UIPanel_ChooseLanguage::ChooseLanguageClick(int32_t i) {
  // A handler can outlast the list it was bound for, so the index is checked again at the press.
  if (i < 0 || static_cast<size_t>(i) >= languageList.size()) return;
  const std::string name = languageList[static_cast<size_t>(i)];
  // The language changes only for a name the code table knows; otherwise the press does nothing.
  for (auto& [display, code] : LanguageManager::LocalizedLanguageNameToCode())
    if (display == name) {
      ChangeFont(i, name);
      return;
    }
}

void UIPanel_ChooseLanguage::ChangeFont(int32_t i, const std::string& displayName) {
  engine::Ref<UIPanel_ChooseLanguage> self(this);
  // Switched before the title is fetched again, so the title comes out in the new language.
  LanguageManager::SetNewLanguage(displayName);
  // Tested again after the switch, since the panel is used from here on.
  if (self) {
    SetLanguageUI(i);
    SetTerm(text_Title, "Obj/Set/Button/Text6");
  }
  // Posted instead of called directly, and it captures nothing of the panel, so the announcement
  // does not depend on the panel still being there.
  engine::MainThread::Post([] { ChangeFontCB(); });
}

void UIPanel_ChooseLanguage::ChangeFontCB() {
  UI_Manager::InvokeRefreshEvent("", "RefreshEvent_LanguageChanged");
}
