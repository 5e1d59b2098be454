/*
 * Drives two panels: the choice between cloud and local progress, and a no-network notice. The
 * choice's two callbacks arrive in the panel data and are copied into the panel each time it is
 * shown. A press on either side empties both, hides the panel and then runs the one chosen, so a
 * showing leads to one outcome at most. The texts are filled in once the base class has finished
 * showing.
 */
#include "shell/cloud/CloudPrompts.h"

#include "core/GameTerms.h"
#include "engine/prefab/Prefab.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Selectable.h"
#include "ui/UISystem.h"

namespace {
void SetText(engine::Text* t, const std::string& term) {
  if (t) t->text = GameTerms::Get(term);
}
template <class P>
void HideOnClick(engine::Button* b, P* panel) {
  if (!b) return;
  // The listener keeps a Ref and tests it at the click, so it does not touch a panel that is gone
  // by then.
  engine::Ref<P> self(panel);
  b->onClick.AddListener([self] {
    if (self) UISystem::Instance()->HideUI(self.get());
  });
}
}  // namespace

void RegisterCloudPrompts() {
  using engine::ScriptRegistry;
  // One name stands for both classes, since they are registered together below.
  if (ScriptRegistry::Find("UI_NewFiling")) return;
  ScriptRegistry::Register<UI_NewFiling>("UI_NewFiling")
      .Bind("textTitle", &UI_NewFiling::textTitle)
      .Bind("textDesc", &UI_NewFiling::textDesc)
      .Bind("textOK", &UI_NewFiling::textOK)
      .Bind("textCancel", &UI_NewFiling::textCancel)
      .Bind("btnClose", &UI_NewFiling::btnClose)
      .Bind("btnOK", &UI_NewFiling::btnOK)
      .Bind("btnCancel", &UI_NewFiling::btnCancel);
  ScriptRegistry::Register<UI_Nosignal>("UI_Nosignal")
      .Bind("textTitle", &UI_Nosignal::textTitle)
      .Bind("textDesc1", &UI_Nosignal::textDesc1)
      .Bind("textDesc2", &UI_Nosignal::textDesc2)
      .Bind("textOK", &UI_Nosignal::textOK)
      .Bind("btnClose", &UI_Nosignal::btnClose)
      .Bind("btnOK", &UI_Nosignal::btnOK);
}

void UI_NewFiling::OnInitUI() {
  UIPanelBase::OnInitUI();
  engine::Ref<UI_NewFiling> self(this);
  // Closing the panel is the same answer as cancelling: both keep the local progress.
  for (engine::Button* b : {btnClose, btnCancel})
    if (b)
      b->onClick.AddListener([self] {
        if (self) self->OnDeclined();
      });
  if (btnOK)
    btnOK->onClick.AddListener([self] {
      if (self) self->OnBtnOKClicked();
    });
}

engine::Routine UI_NewFiling::OnShowUI() {
  // Data of another type casts to null and empties both callbacks, so none is left from an earlier
  // showing. They are set before the wait below, so a press during the show already finds them.
  auto data = std::dynamic_pointer_cast<UIPanelData_NewFiling>(UIPanelData);
  downloadDataCB = data ? data->DownloadDataCB : nullptr;
  declinedCB = data ? data->DeclinedCB : nullptr;
  co_await UIPanelBase::OnShowUI();
  SetText(textTitle, "Obj/Chain/CunDangTitle");
  SetText(textDesc, "Obj/Chain/CunDangDescribe");
  SetText(textOK, "Obj/Chain/CunDangButton");
  SetText(textCancel, "Obj/Chain/CodeButton1");
}

engine::Routine UI_NewFiling::OnHideUI() {
  co_await UIPanelBase::OnHideUI();
}

void UI_NewFiling::OnBtnOKClicked() {
  // Taken out first: a second press while the panel hides runs nothing.
  std::function<void()> action = std::move(downloadDataCB);
  downloadDataCB = nullptr;
  declinedCB = nullptr;
  UISystem::Instance()->HideUI(this);
  // Called last and from a local copy, so the action may open this panel again without its new
  // callbacks being cleared here.
  if (action) action();
}

void UI_NewFiling::OnDeclined() {
  std::function<void()> action = std::move(declinedCB);
  declinedCB = nullptr;
  downloadDataCB = nullptr;
  UISystem::Instance()->HideUI(this);
  if (action) action();
}

void UI_Nosignal::Start() {
  HideOnClick(btnClose, this);
  HideOnClick(btnOK, this);
}

engine::Routine UI_Nosignal::OnShowUI() {
  co_await UIPanelBase::OnShowUI();
  SetText(textTitle, "Obj/Chain/SetLoinFailure1");
  SetText(textOK, "Obj/Chain/SetLoinFailure4");
  SetText(textDesc1, "Obj/Chain/SetLoinFailure2");
  SetText(textDesc2, "Obj/Chain/SetLoinFailure3");
}

engine::Routine UI_Nosignal::OnHideUI() {
  co_await UIPanelBase::OnHideUI();
}
