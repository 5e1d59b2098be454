#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/RewardPack.h"
#include "core/SingletonMono.h"
#include "engine/DateTime.h"
#include "events/ActivityBase.h"

namespace Torvel::Activity {

// One promoted app of the configuration.
struct CrossPromotionInfo {
  std::string Android_ID, IOS_ID, name, promotion_url, bg, icon, banner;
};

class ActivityConfig_CrossPromotion : public ActivityConfigBase {
 public:
  explicit ActivityConfig_CrossPromotion(const std::string& text);
  int32_t Duration = 0;
  std::shared_ptr<RewardPackContainer> InstalledRewards;
  std::string Texture_url;
  std::vector<CrossPromotionInfo> CrossPromotionInfos;
};

class ActivityData_CrossPromotion : public ActivityDataBase {
 public:
  engine::DateTimeOffset EndDate = engine::DateTimeOffset::MinValue();
  std::string PackageID;
  bool Claimed = false;
  int32_t DataVersion() const override { return 1; }
  void LoadFromLocal() override;
  void SaveToLocal() override;
  static nlohmann::ordered_json GetLocalDataForCloudData();
  static void SetCloudDataToLocalData(const nlohmann::ordered_json& cloudJObject);
};

// Rewards installing a promoted app once: a promotion starts when its message is shown and runs for
// the configured seconds.
class Activity_CrossPromotion : public ActivityBase, public Singleton<Activity_CrossPromotion> {
 public:
  void InitActivity(const std::string& config) override;
  bool HasPromotion() const;
  bool IsPromotionAppID(const std::string& packageID) const;
  void SaveNewPromotion(const std::string& crossPromotion_packageID);
  bool CheckInstalled() const;
  bool TryClaimRewards();
  std::string GetCrossPromoteBgUrl(const std::string& package) const;
  std::string GetCrossPromoteIconUrl(const std::string& package) const;
  std::string GetCrossPromoteBannerUrl(const std::string& package) const;
  std::string GetPackageName() const;
  void OpenCrossPromoteUrl();
  void OpenCrossPromoteUrl(const std::string& package);
  void GetMoreGameApp(const std::string& package, const std::string* trackLabel);
  // The running promotion as the panels and the play page show it: each answers none (empty, false,
  // the minimum date) unless the activity reads Success.
  std::string PromotedPackageID() const;
  bool PromotionClaimed() const;
  engine::DateTimeOffset PromotionEndDate() const;
  std::shared_ptr<RewardPackContainer> PromotionRewards() const;
  // The configured apps' Android ids, in configuration order.
  std::vector<std::string> ConfiguredAppIDs() const;

  std::unique_ptr<ActivityConfig_CrossPromotion> ActivityConfig;
  std::unique_ptr<ActivityData_CrossPromotion> ActivityData;

 private:
  bool Ready() const;
  const CrossPromotionInfo* Match(const std::string& package) const;
  std::string Url(const std::string& package, std::string CrossPromotionInfo::*file) const;
  void RefreshTimer();
};

}  // namespace Torvel::Activity
