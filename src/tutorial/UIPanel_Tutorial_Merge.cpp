/*
 * Shows a help popup with one of two pages and a close button that appears late. OnInitUI wires
 * the button once, then each OnShowUI takes the page type from the panel data, lets ShowAnimation
 * switch pages, hides the button and starts the delayed fade, and last fills in the texts.
 */
#include "tutorial/UIPanel_Tutorial_Merge.h"

#include <mutex>
#include <string>
#include <utility>

#include "core/GameTerms.h"
#include "engine/GameObject.h"
#include "engine/Transform.h"
#include "engine/prefab/Prefab.h"
#include "engine/tween/UiTargets.h"
#include "ui/UISystem.h"

void UIPanel_Tutorial_Merge::OnInitUI() {
  UIPanelBase::OnInitUI();
  if (btn_Close) btn_Close->onClick.AddListener([this] { UISystem::Instance()->HideUI(this); });
  // Stays null when the button has no CanvasGroup; the fade is then skipped and the button shows
  // at once.
  if (btn_Close) canvas_Button = btn_Close->GetComponent<engine::CanvasGroup>();
}

void UIPanel_Tutorial_Merge::ShowAnimation() {
  // Turns off the page of an earlier show, so that two pages are not visible together.
  for (engine::GameObject* page : tutorRoot)
    if (page && page->activeSelf()) page->SetActive(false);
  // A page missing from the list shows nothing, as the type none does.
  size_t page = tutorialType == TutorialType::store ? 1 : 0;
  // The store type needs index 1, so a list with one page shows nothing for it.
  if (tutorialType == TutorialType::none || page >= tutorRoot.size() || !tutorRoot[page]) return;
  tutorRoot[page]->SetActive(true);
  if (btn_Close)
    btn_Close->transform()->set_localPosition(
        engine::Vector3(0, tutorialType == TutorialType::store ? -450.0f : -350.0f, 0));
}

engine::Routine UIPanel_Tutorial_Merge::OnShowUI() {
  co_await UIPanelBase::OnShowUI();
  // Data of another class leaves tutorialType as it was, which is none before the first show.
  if (auto* data = dynamic_cast<UIPanelData_Tutorial*>(UIPanelData.get())) tutorialType = data->tutorialType;
  ShowAnimation();
  if (canvas_Button) {
    canvas_Button->set_alpha(0);
    // The delayed callback holds a Ref and tests it, because the panel may be gone before the
    // delay ends.
    engine::Ref<UIPanel_Tutorial_Merge> self(this);
    engine::tween::Delay(1).OnComplete([self] {
      if (self) self->InvokeShowBtn();
    });
  }
  // The pages' lines, by the label's name.
  static const std::pair<const char*, const char*> lines[] = {{"t_Merge", "Obj/Teach/Basic/Merge"},
                                                              {"t_Produce", "Obj/Teach/Basic/Produce"},
                                                              {"t_Store", "Obj/Teach/Basic/Store"}};
  // name[2] is the letter after "t_": 'S' in t_Store selects Page_Store, while 'M' and 'P' select
  // Page_Merge.
  for (auto [name, term] : lines)
    if (engine::Transform* t = transform()->Find(std::string("MainGroup/Window/") +
                                                 (name[2] == 'S' ? "Page_Store/" : "Page_Merge/") + name))
      if (auto* label = t->gameObject()->GetComponent<engine::Text>()) label->text = GameTerms::Get(term);
  if (t_Title) t_Title->text = GameTerms::Get("Obj/Teach/Basic/Title");
  if (t_Close) t_Close->text = GameTerms::Get("Obj/Teach/Basic/Btn");
}

void UIPanel_Tutorial_Merge::InvokeShowBtn() {
  if (canvas_Button) engine::tween::Fade(canvas_Button, 1, 0.5f);
}

void UIPanel_Tutorial_Merge::RegisterScripts() {
  // Repeated calls register the class a single time.
  static std::once_flag once;
  std::call_once(once, [] {
    using P = UIPanel_Tutorial_Merge;
    engine::ScriptRegistry::Register<P>("UIPanel_Tutorial_Merge")
        .BindList("tutorRoot", &P::tutorRoot)
        .Bind("t_Title", &P::t_Title)
        .Bind("btn_Close", &P::btn_Close)
        .Bind("t_Close", &P::t_Close);
  });
}
