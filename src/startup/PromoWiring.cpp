#include "startup/PromoWiring.h"

#include <memory>

#include "promo/PromoLinks.h"
#include "promo/UIPanel_InAppMessage.h"
#include "shell/ShellNeighbours.h"
#include "shell/cloud/AccountPanels.h"
#include "ui/UISystem.h"

void PromoWiring::Install() {
  auto& n = ShellNeighbours::Get();
  // The play page's offer entry: the current pack, once shown (a pack is shown when its panel opens).
  n.inAppMessage = [](std::string& title, engine::DateTimeOffset& showEnd, bool& hasLifeTime) {
    const auto& pack = InAppMessageSystem::Instance().CurrentPackData();
    if (!pack || !pack->HasShow() || pack->packType == InAppMessagePackType::CrossPromotion) return false;
    title = pack->titleStr;
    showEnd = pack->ShowEndDate;
    hasLifeTime = pack->lifeTime > 0;
    return true;
  };
  n.crossPromotion = [](engine::DateTimeOffset& end, bool& claimed, std::string& iconUrl) {
    auto& l = PromoLinks::Get();
    if (!(l.crossPromotionState && l.crossPromotionState() == ActivityModuleState::Success)) return false;
    if (!(l.crossPromotionHasPromotion())) return false;
    end = l.crossPromotionEndDate ? l.crossPromotionEndDate() : engine::DateTimeOffset::MinValue();
    claimed = l.crossPromotionClaimed();
    std::string pkg = l.crossPromotionPackageID ? l.crossPromotionPackageID() : "";
    iconUrl = l.crossPromotionIconUrl ? l.crossPromotionIconUrl(pkg) : "";
    return true;
  };
  PromoLinks::Get().showLoginTip = [](const std::string& title, const std::string& body, const std::string& button) {
    UISystem::Instance()->ShowUI(std::make_shared<UIPanelData_LoginTip>(title, body, button), true);
  };
}
