/*
 * Lets the promotions show a login tip by wrapping the title, body and button text in the popup's
 * data and passing it to the UI system.
 */
#include "startup/PromoWiring.h"

#include <memory>

#include "promo/PromoLinks.h"
#include "promo/UIPanel_InAppMessage.h"
#include "shell/cloud/AccountPanels.h"
#include "ui/UISystem.h"

void PromoWiring::Install() {
  PromoLinks::Get().showLoginTip = [](const std::string& title, const std::string& body, const std::string& button) {
    UISystem::Instance()->ShowUI(std::make_shared<UIPanelData_LoginTip>(title, body, button), true);
  };
}
