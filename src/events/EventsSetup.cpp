/*
 * Connects the activities to start-up, cloud upload and rewards by storing small functions under
 * names or in hooks. Install starts no activity itself; the work happens when a stored function is
 * called. One repeating chain starts through the activity list, while the other has its own step.
 */
#include "events/EventsSetup.h"

#include "core/StartupSteps.h"
#include "events/ActivitySystem.h"
#include "events/CycleGiftChain.h"
#include "events/DormantActivities.h"
#include "events/UIPanel_CycleGift.h"
#include "game/RewardKinds.h"
#include "sdk/RemoteConfigSystem.h"
#include "sdk/SdkHooks.h"

namespace Torvel::Activity {
std::vector<ActivityConfigKey> ActivitySystemOpenConfig::Configs() const {
  return {{ActivityType::CrossPromotion, "activity_cross_promotion", "activities", "CrossPromotion"},
          {ActivityType::CycleGift2, "activity_cyclegift2", "activities", "cyclegift2"}};
}
}  // namespace Torvel::Activity

void EventsSetup::RegisterScripts() {
  Torvel::Activity::RegisterCycleGiftScripts();
  Torvel::Activity::RegisterDormantScripts();
}

void EventsSetup::Install() {
  using namespace Torvel::Activity;
  auto& st = core::StartupSteps::Get();
  st.steps["ActivitySystem.InitSystemAsync"] = [] {
    ActivitySystemOpenConfig list;
    ActivitySystem::Instance()->InitSystemAsync(&list, nullptr, nullptr);
  };
  st.steps["Activity_CycleGift3.InitActivity"] = [] {
    // The configuration text is read when the step runs, not during Install. An empty text leaves
    // the chain closed.
    Activity_CycleGift3::Instance()->InitActivity(
        Torvel::RemoteConfig::RemoteConfigSystem::GetRemoteConfig_String("activity_cyclegift3"));
  };
  Torvel::SdkHooks::Get().uploadActivityData = [] {
    ActivitySystem::Instance()->UploadLocalDataToCloudAsync(nullptr, nullptr);
  };
  // A reward naming a chain position advances that chain and grants nothing else.
  RewardKinds::Register("mail_cycleGift3", "events",
                        [](const RewardGrant& g) { Activity_CycleGift3::Instance()->ClaimReward(g.reward.num); });
  // The reward's num is a card index counted from 0, not an amount. With the chain at 1, num 1
  // advances it and num 2 is refused without effect.
  RewardKinds::Register("mail_cycleGift", "events",
                        [](const RewardGrant& g) { Activity_CycleGift2::Instance()->ClaimReward(g.reward.num); });
}
