/*
 * Handles four popups: rating, feedback, community and exit. Rating leads to feedback: the tapped
 * star is kept in the static UIPanel_Evaluate::starNum, a low score opens UIPanel_Suggest, and
 * that popup reads the same number when it sends the text. The exit popup goes round the promoted
 * apps, keeping the last index in SaveUtils between showings. Handlers that need their panel hold
 * a reference and test it before use.
 */
#include "shell/settings/RatePanels.h"

#include <nlohmann/json.hpp>

#include "core/GameTerms.h"
#include "engine/GameObject.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Selectable.h"
#include "events/Activity_CrossPromotion.h"
#include "game/Currencies.h"
#include "promo/UIPanel_CrossPromotion.h"
#include "sdk/NuvaSdk.h"
#include "sdk/NuvaSdkBase.h"
#include "sdk/SaveUtils.h"
#include "shell/settings/Page_Setting.h"
#include "ui/UISystem.h"
#include "ui/UI_InputText.h"

namespace {
void SetTerm(engine::Text* t, const std::string& term) {
  if (t) t->text = GameTerms::Get(term);
}
void Bind(engine::Button* b, std::function<void()> fn) {
  if (!b) return;
  b->onClick.RemoveAllListeners();
  b->onClick.AddListener(std::move(fn));
}
// The search goes on behind the inserted text, so a `to` that contains `from` isn't replaced
// again. `from` must not be empty, or the loop would never end.
std::string Replaced(std::string s, const std::string& from, const std::string& to) {
  for (size_t at = s.find(from); at != std::string::npos; at = s.find(from, at + to.size()))
    s.replace(at, from.size(), to);
  return s;
}
}  // namespace

// --- rating -------------------------------------------------------------------------------------

void UIPanel_Evaluate::OnInitUI() {
  UIPanelBase::OnInitUI();
  engine::Ref<UIPanel_Evaluate> self(this);
  Bind(btn_Close, [self] {
    if (self) self->CloseBtnClick();
  });
  Bind(btn_Rate, [self] {
    if (self) self->RateBtnClick();
  });
  for (size_t i = 0; i < btn_Star.size(); ++i)
    Bind(btn_Star[i], [self, i] {
      if (self) self->StarBtnClick(static_cast<int32_t>(i));
    });
}

engine::Routine UIPanel_Evaluate::OnShowUI() {
  co_await UIPanelBase::OnShowUI();
  SetTerm(t_Title, "Obj/Other/Text4");
  SetTerm(t_Rate, "Obj/Other/Text4");
  SetTerm(t_Desc, "Obj/RateUs/Text1");
}

// `i` counts from 0 and the score from 1: a tap on index 2 gives 3 stars and lights 0, 1 and 2.
void UIPanel_Evaluate::StarBtnClick(int32_t i) {
  starNum = i + 1;
  for (size_t j = 0; j < star.size(); ++j)
    if (star[j]) star[j]->SetActive(static_cast<int32_t>(j) <= i);
}

void UIPanel_Evaluate::RateBtnClick() {
  // A score of 3 opens the feedback popup, 4 the store page. Without a tap the score is the last
  // one chosen in this process, or 5 at first.
  if (starNum < 4)
    UISystem::Instance()->ShowUI(std::make_shared<UIPanelDataBase>("UIPanel_Suggest", UIShowLayer::Popup));
  else
    Torvel::NuvaSdk::Instance()->GetApp(SettingsLinks::Get().storePackage);
  CloseBtnClick();
}

void UIPanel_Evaluate::CloseBtnClick() {
  UISystem::Instance()->HideUI(this);
}

// --- feedback -----------------------------------------------------------------------------------

void UIPanel_Suggest::OnInitUI() {
  UIPanelBase::OnInitUI();
  engine::Ref<UIPanel_Suggest> self(this);
  Bind(btn_Close, [self] {
    if (self) UISystem::Instance()->HideUI(self.get());
  });
  Bind(btn_Rate, [self] {
    if (self) self->RateBtnClick();
  });
}

engine::Routine UIPanel_Suggest::OnShowUI() {
  co_await UIPanelBase::OnShowUI();
  SetTerm(t_Title, "Obj/RateUs/Text3");
  SetTerm(t_Rate, "Obj/Chain/SetLoinFailure4");
  // The term may hold a line break as two characters, a backslash and an n; they become one real
  // line feed here.
  if (t_Desc) t_Desc->text = Replaced(GameTerms::Get("Obj/RateUs/Text2"), "\\n", "\n");
}

std::string UIPanel_Suggest::FeedbackMessage(int32_t rate, const std::string& feedback) {
  nlohmann::ordered_json j = nlohmann::ordered_json::object();
  j["rate"] = rate;
  j["feedback"] = feedback;
  return j.dump();
}

void UIPanel_Suggest::RateBtnClick() {
  const std::string text = t_Suggest ? t_Suggest->text() : "";
  // An empty text sends nothing, stars included, but the popup still closes.
  if (!text.empty())
    Torvel::NuvaSdk::Instance()->CloudFunction("admin-send_rate_feedback",
                                               FeedbackMessage(UIPanel_Evaluate::starNum, text));
  UISystem::Instance()->HideUI(this);
}

// --- community ----------------------------------------------------------------------------------

void UIPanel_Community::OnInitUI() {
  UIPanelBase::OnInitUI();
  for (engine::Button* b : {btn_facebook, btn_Instagram, btn_Youtube, btn_TikTok, btn_Twitter}) Bind(b, [] {});
}

engine::Routine UIPanel_Community::OnShowUI() {
  SetTerm(tmp_title, "");
  co_await UIPanelBase::OnShowUI();
}

// --- exit ---------------------------------------------------------------------------------------

void UIPanel_ExitGame::OnEnable() {
  UIPanelBase::OnEnable();
  // OnEnable may run again each time the panel is activated; the flag keeps the binding to the
  // first time.
  if (bound_) return;
  bound_ = true;
  engine::Ref<UIPanel_ExitGame> self(this);
  Bind(btn_confirm, [self] {
    if (self) self->Quit();
  });
  auto hide = [self] {
    if (self) UISystem::Instance()->HideUI(self.get());
  };
  Bind(btn_cancel, hide);
  Bind(btn_close, hide);
}

void UIPanel_ExitGame::Quit() {
  Currencies::TrickEnergy();
  // The native side commits the store before the app ends.
  Torvel::NuvaSdk::Instance()->OnKill();
}

// Widened to 64 bits so that adding 1 can't overflow. With 3 apps, -1 gives 0, 0 gives 1 and 2
// wraps to 0; an index left from a longer list also restarts at 0.
int32_t UIPanel_ExitGame::NextIndex(int32_t shownLast, size_t appCount) {
  int64_t next = static_cast<int64_t>(shownLast) + 1;
  return next < 0 || next >= static_cast<int64_t>(appCount) ? 0 : static_cast<int32_t>(next);
}

engine::Routine UIPanel_ExitGame::OnShowUI() {
  SetTerm(text_title, "Obj/Chain/QuitGameTitle");
  if (text_content) text_content->text = Replaced(GameTerms::Get("Obj/Chain/QuitGameDescribe"), "\\n", "");
  SetTerm(text_confirm, "Obj/Chain/QuitGameButton");
  SetTerm(text_cancel, "Obj/Chain/CodeButton1");
  auto* promotion = Torvel::Activity::Activity_CrossPromotion::Instance();
  std::vector<std::string> apps;
  if (promotion->InitState() == ActivityModuleState::Success) apps = promotion->ConfiguredAppIDs();
  if (moreGameBanner) {
    if (!apps.empty()) {
      // -1 is the default when nothing is stored, so the first showing takes app 0. The new index
      // is saved below for the next one.
      moreGameIndex = NextIndex(SaveUtils::GetInt(kIndexKey, -1), apps.size());
      moreGameBanner->SetPack(apps[static_cast<size_t>(moreGameIndex)], "exit");
      SaveUtils::SetInt(kIndexKey, moreGameIndex);
    } else {
      moreGameBanner->SetPack("", "");
    }
  }
  // Awaited last, so texts and banner are set before the base class's show routine runs.
  co_await UIPanelBase::OnShowUI();
}

engine::Routine UIPanel_ExitGame::OnHideUI() {
  co_await UIPanelBase::OnHideUI();
}
