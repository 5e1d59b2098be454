/*
 * Wires the promotions into start-up, billing and the loading screen. The steps and hooks are
 * stored as lambdas that look up their system when they run, so installing constructs none of
 * these systems and a later singleton reset is followed.
 */
#include "promo/PromoSetup.h"

#include "core/StartupSteps.h"
#include "game/PromoHooks.h"
#include "promo/CrossPromotionADSystem.h"
#include "promo/LoadingPromotionSystem.h"
#include "promo/PromoCommerce.h"
#include "promo/PromoPanels.h"
#include "promo/RemoteGiftSystem.h"
#include "promo/UIPanel_InAppMessage.h"

void PromoSetup::RegisterScripts() {
  PromoPanels::Register();
}

void PromoSetup::Install() {
  auto& st = core::StartupSteps::Get();
  st.steps["InAppMessageSystem.InitSystem"] = [] { InAppMessageSystem::Instance().InitSystem(); };
  // A message's pay pack is bought where billing grants it, also when re-delivered at a later start.
  const std::string& prefix = InAppMessagePackData::SaveID_InAppMessagePack;
  // Watched from installation, not from the start step, since a grant may come earlier. Cutting
  // the prefix leaves the message id: prefix plus "42" gives "42".
  PromoCommerce::WatchPurchases(prefix, [prefix](const std::string& saveId, float cost) {
    InAppMessageSystem::Instance().SetPackBought(saveId.substr(prefix.size()), cost);
  });
  st.steps["CrossPromotionADSystem.InitSystem"] = [] { CrossPromotionADSystem::Instance().InitSystem(); };
  st.steps["RemoteGiftSystem.InitRemoteGiftSystem"] = [] { RemoteGiftSystem::Instance().InitRemoteGiftSystem(); };
  auto& h = PromoHooks::Get();
  h.loadingPromotion = [](LoadingPromotionInfo& info) {
    auto& s = LoadingPromotionSystem::Instance();
    s.InitSystem();
    // `info` is left untouched when there is no valid promotion, and the false result tells the
    // caller so.
    if (!s.InitSuccess || !s.PackageInfoDict) return false;
    info = *s.PackageInfoDict;
    return true;
  };
  h.loadingPromotionGetApp = [](const std::string& pkg) { LoadingPromotionSystem::Instance().GetApp(pkg); };
}
