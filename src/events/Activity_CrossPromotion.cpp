/*
 * Pays a reward for installing a promoted app, using remote configuration text for the app list
 * and local saves for the one current promotion. InitActivity parses the configuration first and
 * then loads the saved record, so both exist once the state reads Success. SaveNewPromotion starts
 * a promotion and TryClaimRewards completes it; both save before they return. The record holds
 * just a package id, which is looked up in the configured list again whenever app details are
 * needed, so an app dropped from the configuration stops matching. The two cloud functions are
 * static and leave the loaded record as it is.
 */
#include "events/Activity_CrossPromotion.h"

#include "core/TimerSystem.h"
#include "engine/Debug.h"
#include "events/ActivityCloudCopy.h"
#include "events/ActivityUtils.h"
#include "sdk/AnalyticsUtils.h"
#include "sdk/NuvaSdk.h"
#include "sdk/NuvaSdkBase.h"
#include "sdk/SaveData/SaveUtils.h"

namespace Torvel::Activity {

namespace {
using engine::DateTimeOffset;
using nlohmann::json;
using Kind = ActivityCloudKey::Kind;
using Torvel::SaveData::SaveUtils;
using Torvel::Timer::TimerSystem;

// These strings name both the local save entries and the members of the cloud record. Values
// stored under an old string are not found after a rename.
constexpr const char* kVersion = "IAMA_CrossPromotion_Version";
constexpr const char* kEndDate = "IAMA_CrossPromotion_EndDate";
constexpr const char* kPackageID = "IAMA_CrossPromotion_PackageID";
constexpr const char* kClaimed = "IAMA_CrossPromotion_Claimed";
// The cloud record's members, in its order.
constexpr ActivityCloudCopy::Keys kCloudKeys = {
    {kVersion, Kind::Int}, {kEndDate, Kind::Text}, {kPackageID, Kind::Text}, {kClaimed, Kind::Flag}};

// A missing or null member reads as empty text. A member of another type makes get throw, which
// turns the whole configuration into Error.
std::string Text(const json& o, const char* name) {
  auto it = o.find(name);
  return it == o.end() || it->is_null() ? std::string() : it->get<std::string>();
}
}  // namespace

// The reward container is created before the first return, so InstalledRewards is not null even
// when the result is Closed or Error. Fields read before an exception keep their values, so check
// LoadState before using them.
ActivityConfig_CrossPromotion::ActivityConfig_CrossPromotion(const std::string& text) {
  InstalledRewards = std::make_shared<RewardPackContainer>(std::string("CrossPromotion"), std::string());
  if (text.empty()) {
    LoadState = ActivityModuleState::Closed;
    return;
  }
  try {
    json o = json::parse(text);
    if (!o.is_object()) throw std::runtime_error("not an object");
    // Seconds a promotion runs. Without the member it stays 0, and a new promotion then ends at
    // the moment it starts.
    if (auto it = o.find("duration"); it != o.end()) Duration = ActivityUtils::Int32(*it);
    // An entry without a name or num throws, because at() demands the member; one bad reward
    // therefore rejects the whole text.
    if (auto it = o.find("rewards"); it != o.end())
      for (const json& r : it->get<std::vector<json>>())
        InstalledRewards->AddReward(
            std::make_shared<RewardPack>(r.at("name").get<std::string>(), ActivityUtils::Int32(r.at("num"))));
    Texture_url = Text(o, "texture_url");
    // The values are filled in by position and must follow the declaration order of
    // CrossPromotionInfo. As they are all strings, a swapped pair would still compile.
    if (auto it = o.find("app_info"); it != o.end())
      for (const json& a : it->get<std::vector<json>>())
        CrossPromotionInfos.push_back({Text(a, "android"), Text(a, "ios"), Text(a, "name"), Text(a, "promotion_url"),
                                       Text(a, "bg"), Text(a, "icon"), Text(a, "banner")});
    // With no apps there is nothing to promote, so a readable text without entries counts as
    // Closed, not as Error.
    LoadState = CrossPromotionInfos.empty() ? ActivityModuleState::Closed : ActivityModuleState::Success;
  } catch (const std::exception& e) {
    engine::Debug::LogWarning(std::string("[Activity_CrossPromotion] the configuration can't be read: ") + e.what());
    LoadState = ActivityModuleState::Error;
  }
}

// Missing entries mean no promotion: the minimum end date makes HasPromotion false. An exception
// leaves whatever was read so far, and the state still becomes Success, so a bad record does not
// stop the activity.
void ActivityData_CrossPromotion::LoadFromLocal() {
  try {
    EndDate = DateTimeOffset::MinValue();
    std::string end = SaveUtils::GetString(kEndDate);
    DateTimeOffset parsed;
    if (!end.empty() && ActivityUtils::TryParseDate(end, parsed)) EndDate = parsed;
    PackageID = SaveUtils::GetString(kPackageID);
    // An end date without a package id has no app to match, so the promotion counts as over.
    if (PackageID.empty()) EndDate = DateTimeOffset::MinValue();
    Claimed = SaveUtils::GetBool(kClaimed, false);
    // A taken reward ends its promotion at the next start.
    if (Claimed) {
      // TryClaimRewards leaves EndDate alone, so a claimed promotion still counts as running until
      // this load closes it. Claimed stays set, and SaveNewPromotion clears it.
      EndDate = DateTimeOffset::MinValue();
      SaveUtils::SetString(kEndDate, EndDate.ToString());
    }
  } catch (const std::exception&) {
  }
  LoadState = ActivityModuleState::Success;
}

void ActivityData_CrossPromotion::SaveToLocal() {
  SaveUtils::SetInt(kVersion, DataVersion());
  SaveUtils::SetString(kEndDate, EndDate.ToString());
  SaveUtils::SetString(kPackageID, PackageID);
  SaveUtils::SetBool(kClaimed, Claimed);
}

nlohmann::ordered_json ActivityData_CrossPromotion::GetLocalDataForCloudData() {
  return ActivityCloudCopy::Record(kCloudKeys);
}

void ActivityData_CrossPromotion::SetCloudDataToLocalData(const nlohmann::ordered_json& o) {
  ActivityCloudCopy::WriteInOrder(o, kCloudKeys);
}

// An early return leaves ActivityData from a previous call in place, which is why readers test the
// state and not just the pointers. RefreshTimer comes last because HasPromotion is false until the
// state reads Success.
void Activity_CrossPromotion::InitActivity(const std::string& config) {
  ActivityConfig = std::make_unique<ActivityConfig_CrossPromotion>(config);
  if (ActivityConfig->LoadState == ActivityModuleState::Closed) return SetInitState(ActivityModuleState::Closed);
  if (ActivityConfig->LoadState != ActivityModuleState::Success) return SetInitState(ActivityModuleState::Error);
  ActivityData = std::make_unique<ActivityData_CrossPromotion>();
  ActivityData->LoadFromLocal();
  SetInitState(ActivityModuleState::Success);
  RefreshTimer();
}

bool Activity_CrossPromotion::Ready() const {
  return InitState() == ActivityModuleState::Success && ActivityConfig && ActivityData;
}

// Either store id matches. An empty package is refused first, since an app configured without one
// of its ids holds an empty string there and would match it. The pointer leads into ActivityConfig
// and dies when InitActivity replaces that object.
const CrossPromotionInfo* Activity_CrossPromotion::Match(const std::string& package) const {
  if (!ActivityConfig || package.empty()) return nullptr;
  for (const auto& app : ActivityConfig->CrossPromotionInfos)
    if (app.Android_ID == package || app.IOS_ID == package) return &app;
  return nullptr;
}

bool Activity_CrossPromotion::HasPromotion() const {
  return Ready() && ActivityData->EndDate > TimerSystem::ServerUtcNow();
}

bool Activity_CrossPromotion::IsPromotionAppID(const std::string& packageID) const {
  return Ready() && Match(packageID) != nullptr;
}

// Replaces any earlier promotion and makes the reward claimable again. With a Duration of 3600,
// one started at 10:00 ends at 11:00 server time.
void Activity_CrossPromotion::SaveNewPromotion(const std::string& packageID) {
  if (!Ready()) return;
  ActivityData->PackageID = packageID;
  ActivityData->EndDate = TimerSystem::ServerUtcNow().AddSeconds(ActivityConfig->Duration);
  ActivityData->Claimed = false;
  ActivityData->SaveToLocal();
  RefreshTimer();
}

bool Activity_CrossPromotion::CheckInstalled() const {
  if (!Ready() || !Match(ActivityData->PackageID)) return false;
  return NuvaSdk::Instance()->CheckAppInstalled(ActivityData->PackageID);
}

// Marks the reward as taken and saves that before returning true, so a repeated call returns
// false. Handing out the rewards is left to the caller.
bool Activity_CrossPromotion::TryClaimRewards() {
  if (!CheckInstalled() || ActivityData->Claimed || ActivityData->EndDate < TimerSystem::ServerUtcNow()) return false;
  ActivityData->Claimed = true;
  ActivityData->SaveToLocal();
  return true;
}

// The member pointer selects which image name to append: a base of "img" and an icon of "a.png"
// give "img/a.png". An unknown app or an empty base gives an empty string.
std::string Activity_CrossPromotion::Url(const std::string& package, std::string CrossPromotionInfo::*file) const {
  if (!Ready() || package.empty() || ActivityConfig->Texture_url.empty()) return {};
  const CrossPromotionInfo* app = Match(package);
  return app ? ActivityConfig->Texture_url + "/" + app->*file : std::string();
}

std::string Activity_CrossPromotion::GetCrossPromoteBgUrl(const std::string& p) const {
  return Url(p, &CrossPromotionInfo::bg);
}
std::string Activity_CrossPromotion::GetCrossPromoteIconUrl(const std::string& p) const {
  return Url(p, &CrossPromotionInfo::icon);
}
std::string Activity_CrossPromotion::GetCrossPromoteBannerUrl(const std::string& p) const {
  return Url(p, &CrossPromotionInfo::banner);
}

std::string Activity_CrossPromotion::GetPackageName() const {
  if (!Ready()) return {};
  const CrossPromotionInfo* app = Match(ActivityData->PackageID);
  return app ? app->name : std::string();
}

void Activity_CrossPromotion::OpenCrossPromoteUrl() {
  if (Ready()) OpenCrossPromoteUrl(ActivityData->PackageID);
}

// Tracking and opening use the Android id even when the package matched through the iOS id.
void Activity_CrossPromotion::OpenCrossPromoteUrl(const std::string& package) {
  if (!Ready()) return;
  const CrossPromotionInfo* app = Match(package);
  if (!app) return;
  Torvel::Analytics::AnalyticsUtils::TrackEvent(
      "click_promote_link",
      Torvel::Analytics::EventParams{{"label", "crosspromotion"}, {"promoteapp", app->Android_ID}});
  NuvaSdk::Instance()->OpenPromoteUrl(app->Android_ID, app->promotion_url);
}

// Differs from OpenCrossPromoteUrl in going through GetApp without the promotion url. A null
// trackLabel is reported under the literal label below.
void Activity_CrossPromotion::GetMoreGameApp(const std::string& package, const std::string* trackLabel) {
  if (!Ready()) return;
  const CrossPromotionInfo* app = Match(package);
  if (!app) return;
  Torvel::Analytics::AnalyticsUtils::TrackEvent(
      "click_promote_link",
      Torvel::Analytics::EventParams{{"label", trackLabel ? *trackLabel : "unknow"}, {"promoteapp", app->Android_ID}});
  NuvaSdk::Instance()->GetApp(app->Android_ID);
}

std::string Activity_CrossPromotion::PromotedPackageID() const {
  return InitState() == ActivityModuleState::Success && ActivityData ? ActivityData->PackageID : std::string();
}

bool Activity_CrossPromotion::PromotionClaimed() const {
  return InitState() == ActivityModuleState::Success && ActivityData && ActivityData->Claimed;
}

DateTimeOffset Activity_CrossPromotion::PromotionEndDate() const {
  return InitState() == ActivityModuleState::Success && ActivityData ? ActivityData->EndDate
                                                                     : DateTimeOffset::MinValue();
}

// Hands out the configuration's own container, not a copy, so changes made through it show up here
// too.
std::shared_ptr<RewardPackContainer> Activity_CrossPromotion::PromotionRewards() const {
  return InitState() == ActivityModuleState::Success && ActivityConfig ? ActivityConfig->InstalledRewards : nullptr;
}

std::vector<std::string> Activity_CrossPromotion::ConfiguredAppIDs() const {
  std::vector<std::string> ids;
  if (InitState() == ActivityModuleState::Success && ActivityConfig)
    for (const auto& app : ActivityConfig->CrossPromotionInfos) ids.push_back(app.Android_ID);
  return ids;
}

// HasPromotion also guarantees that ActivityData is set, so the end date can be read without
// another check.
void Activity_CrossPromotion::RefreshTimer() {
  if (!HasPromotion()) return;
  ArmEndTimer(ActivityData->EndDate);
}

}  // namespace Torvel::Activity
