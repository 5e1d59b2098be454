/*
 * Connects the gift packs to the game: it registers their popup scripts, the startup step that
 * loads the queue, and the level hook that feeds it.
 */
#include "shop/offers/GiftOffers.h"

#include "core/StartupSteps.h"
#include "progress/ProgressLinks.h"
#include "shop/offers/GiftPackageManager.h"
#include "shop/offers/GiftPackagePanels.h"
#include "shop/offers/UIPanel_ADGift.h"

void GiftOffers::RegisterScripts() {
  UIPanel_GiftPackageBase::Register();
  UIPanel_ADGift::Register();
}

void GiftOffers::Install() {
  core::StartupSteps::Get().steps["GiftPackageManager.ManagerInit"] = [] {
    GiftPackageManager::Instance().ManagerInit();
  };
  ProgressLinks::Get().completeTaskGift = [](int32_t level) { GiftPackageManager::Instance().CompleteTaskGift(level); };
}
