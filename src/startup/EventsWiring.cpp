#include "startup/EventsWiring.h"

#include "events/ActivitySystem.h"
#include "events/Activity_CrossPromotion.h"
#include "events/Activity_CycleGift.h"
#include "events/EventsSetup.h"
#include "promo/InAppMessagePackData.h"
#include "promo/PromoLinks.h"
#include "shell/cloud/CloudSystem.h"

void EventsWiring::Install() {
  using namespace Torvel::Activity;
  auto cp = [] { return Activity_CrossPromotion::Instance(); };
  auto& l = PromoLinks::Get();
  l.cycleGiftConfigState = [](const std::string& text) { return ActivityConfig_CycleGift(text).LoadState; };
  l.cycleGiftState = [] { return Activity_CycleGift::Instance()->InitState(); };
  l.cycleGiftHasGift = [] { return Activity_CycleGift::Instance()->HasCycleGift(); };
  l.cycleGiftSaveNewPack = [](const InAppMessagePackData& pack) {
    Activity_CycleGift::Instance()->SaveNewCycleGiftPack(pack.cycleGift_RemoteConfig, pack.cycleGift_RemoteConfigKey);
  };
  l.crossPromotionState = [cp] { return cp()->InitState(); };
  l.crossPromotionHasPromotion = [cp] { return cp()->HasPromotion(); };
  l.crossPromotionIsPromotionAppID = [cp](const std::string& id) { return cp()->IsPromotionAppID(id); };
  l.crossPromotionSaveNewPromotion = [cp](const InAppMessagePackData& pack) {
    cp()->SaveNewPromotion(pack.crossPromotion_packageID);
  };
  l.crossPromotionIconUrl = [cp](const std::string& id) { return cp()->GetCrossPromoteIconUrl(id); };
  l.crossPromotionBgUrl = [cp](const std::string& id) { return cp()->GetCrossPromoteBgUrl(id); };
  l.crossPromotionBannerUrl = [cp](const std::string& id) { return cp()->GetCrossPromoteBannerUrl(id); };
  l.crossPromotionPackageID = [cp] {
    auto* a = cp();
    return a->InitState() == ActivityModuleState::Success && a->ActivityData ? a->ActivityData->PackageID
                                                                             : std::string();
  };
  l.crossPromotionPackageName = [cp] { return cp()->GetPackageName(); };
  l.crossPromotionCheckInstalled = [cp] { return cp()->CheckInstalled(); };
  l.crossPromotionClaimed = [cp] {
    auto* a = cp();
    return a->InitState() == ActivityModuleState::Success && a->ActivityData && a->ActivityData->Claimed;
  };
  l.crossPromotionEndDate = [cp] {
    auto* a = cp();
    return a->InitState() == ActivityModuleState::Success && a->ActivityData ? a->ActivityData->EndDate
                                                                             : engine::DateTimeOffset::MinValue();
  };
  l.crossPromotionTryClaimRewards = [cp] { return cp()->TryClaimRewards(); };
  l.crossPromotionOpenUrl = [cp] { cp()->OpenCrossPromoteUrl(); };
  l.crossPromotionInstalledRewards = [cp]() -> std::shared_ptr<RewardPackContainer> {
    auto* a = cp();
    return a->InitState() == ActivityModuleState::Success && a->ActivityConfig ? a->ActivityConfig->InstalledRewards
                                                                               : nullptr;
  };
  l.crossPromotionConfiguredApps = [cp] {
    std::vector<std::string> ids;
    auto* a = cp();
    if (a->InitState() == ActivityModuleState::Success && a->ActivityConfig)
      for (const auto& app : a->ActivityConfig->CrossPromotionInfos) ids.push_back(app.Android_ID);
    return ids;
  };
  l.crossPromotionGetMoreGameApp = [cp](const std::string& id, const std::string& label) {
    cp()->GetMoreGameApp(id, &label);
  };

  // The cloud restore downloads the activities' documents first and initialises the framework after.
  CloudSystem::downloadActivityData() = [](std::function<void(bool)> done) {
    // A restore at start-up comes before the framework's first initialisation: register the list so
    // its collections are read.
    if (ActivitySystem::Instance()->ConfigKey_ByType.empty()) {
      ActivitySystemOpenConfig list;
      ActivitySystem::Instance()->RegisterConfigs(&list);
    }
    ActivitySystem::Instance()->DownloadCloudDataToLocalAsync([done] { done(true); }, [done] { done(false); });
  };
  CloudSystem::reinitActivities() = [] {
    ActivitySystemOpenConfig list;
    ActivitySystem::Instance()->InitSystemAsync(&list, nullptr, nullptr);
  };
}
