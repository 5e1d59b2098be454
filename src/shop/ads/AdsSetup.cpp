/*
 * Connects the board, the orders and the shop to the advert code by filling their callback slots,
 * so that those parts call through a slot instead of using the managers directly. Install only
 * stores functions; the managers are reached when a slot or startup step is run. Moments arrive as
 * numbers or as names and are turned into the enum here.
 */
#include "shop/ads/AdsSetup.h"

#include "board/panels/BoardPanelLinks.h"
#include "board/view/BoardViewServices.h"
#include "core/StartupSteps.h"
#include "game/ShopHooks.h"
#include "progress/ProgressLinks.h"
#include "shop/ads/AdManager.h"
#include "shop/ads/InterstitialADManager.h"
#include "shop/ads/UIPanel_LoadingAD.h"

namespace {
// The number is not checked. An unknown one still passes: TagName writes it as digits, and it then
// has only the common quota unless a limit bears that name.
AdManager::ADTag Tag(int32_t t) {
  return static_cast<AdManager::ADTag>(t);
}
}  // namespace

void AdsSetup::RegisterScripts() {
  UIPanel_LoadingAD::Register();
}

void AdsSetup::Install() {
  auto& steps = core::StartupSteps::Get().steps;
  // This step has to run before the openGame one below, because every attempt is refused until
  // Init has finished.
  steps["InterstitialADManager.Init"] = [] { InterstitialADManager::Instance()->Init(); };
  steps["InterstitialADManager.TryPlayInterstitialAD:openGame"] = [] {
    InterstitialADManager::Instance()->TryPlayInterstitialAD(InterstitialADManager::Type::openGame, 1.0f);
  };
  steps["AdManager.ManualEnterMergePanel"] = [] { BoardPanelLinks::ManualEnterMergePanel = true; };

  auto& b = BoardPanelLinks::Get();
  b.canShowADNormal = [](int32_t tag) { return AdManager::CanShowAD_Normal(Tag(tag)); };
  b.playAd = [](engine::Vector3 pos, int32_t tag, std::function<void()> completed, const std::string& adKey,
                std::function<void()> failed) {
    AdManager::PlayAd(pos, Tag(tag), std::move(completed), adKey, std::move(failed));
  };
  // A number that is no known moment is refused later, since Init builds rules for known moments
  // only.
  b.tryPlayInterstitialAD = [](int32_t moment, float delay) {
    return InterstitialADManager::Instance()->TryPlayInterstitialAD(static_cast<InterstitialADManager::Type>(moment),
                                                                    delay);
  };

  // Merges offer an interstitial at their moments ("mergeHeightLv", "waitTimeMerge").
  BoardViewServices::Get().tryPlayInterstitial = [](const std::string& kind) {
    InterstitialADManager::Type t;
    if (InterstitialADManager::TypeFromName(kind, t)) InterstitialADManager::Instance()->TryPlayInterstitialAD(t, 0.0f);
  };

  auto& p = ProgressLinks::Get();
  p.tryPlayInterstitialAD = [](const std::string& kind, float delay) {
    InterstitialADManager::Type t;
    // `t` gets a value only when the name is known, so it must not be read otherwise; unknown
    // names are ignored.
    if (InterstitialADManager::TypeFromName(kind, t))
      InterstitialADManager::Instance()->TryPlayInterstitialAD(t, delay);
  };

  // The board's own moments (a high-level merge, a merge after a wait).
  BoardViewServices::Get().tryPlayInterstitial = [](const std::string& moment) {
    InterstitialADManager::Type t;
    if (InterstitialADManager::TypeFromName(moment, t)) InterstitialADManager::Instance()->TryPlayInterstitialAD(t, 0);
  };

  // The same check as in PlayAd, so asking may also load or renew the quotas.
  ShopHooks::Get().canShowEnergyAd = [] { return AdManager::CanShowAD_Normal(AdManager::ADTag::Energy); };
}
