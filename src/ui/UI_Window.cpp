/*
 * Starts a window's enter actions and closes it by hiding its panel through UISystem; without a
 * UIPanelBase, RunOutAction does nothing.
 */
#include "ui/UI_Window.h"

#include "engine/GameObject.h"
#include "ui/UIPanelBase.h"
#include "ui/UISystem.h"
#include "ui/UI_Base.h"

namespace TorvelCore {

void UI_Window::RunEnterAction() {
  for (UI_Base* ui : gameObject()->GetComponentsInChildren<UI_Base>(false))
    ui->RunAction(UI_Base::UIActionType::eEnter, false);
}

void UI_Window::RunOutAction() {
  if (auto* panel = GetComponent<UIPanelBase>()) UISystem::Instance()->HideUI(panel);
}

}  // namespace TorvelCore
