// The activities the game's list leaves out, reached the way their sample does it: the sample start
// component registers the sample list, which initialises the sign-in calendar, the task pass and the
// message chain from their remote texts and carries their records to the cloud; the jigsaw, which no
// list names, and the two leaderboard samples are initialised directly.
#include <gtest/gtest.h>

#include "EventsTestSupport.h"
#include "engine/GameObject.h"
#include "engine/ui/Graphic.h"
#include "events/ActivitySystem.h"
#include "events/Activity_CycleGift.h"
#include "events/DormantActivities.h"
#include "sdk/FirebaseSystem.h"
#include "sdk/SaveData/SaveUtils.h"
#include "social/DormantSocialRecords.h"

namespace kastel::test {
namespace {

using namespace Torvel::Activity;
using nlohmann::json;
using SdkStore = Torvel::SaveData::SaveUtils;

class DormantActivitiesTest : public ActivityGameTest {
 protected:
  // The remote texts are filled in before the base SetUp runs, so they are in place for whatever
  // it prepares. A test that needs other texts has to replace them before the activities
  // initialise.
  void SetUp() override {
    // Only day 1 has a daily reward, and the cumulative reward sits at key 1, so a single sign-in
    // is enough to unlock it.
    remote_["activity_sign_in"] =
        json{{"sign_in_type", 1},      {"max_miss", 1},
             {"daily_cycle", 7},       {"daily_reward", {{"1", {{"name", "coins"}, {"num", 10}}}}},
             {"cumulative_cycle", 10}, {"cumulative_rewards", {{"1", {{{"name", "gems"}, {"num", 5}}}}}}}
            .dump();
    // The tasks cover the parser's special cases: a first star with count 0, a task with a target,
    // one without stars and one without a type. The pass keys have gaps, and 101 is there to be
    // left out of the tiers.
    remote_["activity_task_pass"] = json{
        {"start", "3/10/2024 12:00:00 AM"},
        {"end", "3/20/2024 12:00:00 AM"},
        {"pay_id", 16},
        {"tasks", json::array({{{"id", "any"},
                                {"type", "merge"},
                                {"stars", {{"1", {{"count", 0}, {"point", 1}}}, {"2", {{"count", 5}, {"point", 3}}}}}},
                               {{"id", "flower"},
                                {"type", "merge"},
                                {"target", "flower"},
                                {"stars", {{"1", {{"count", 1}, {"point", 2}}}}}},
                               {{"id", "nostars"}, {"type", "order"}},
                               {{"target", "skipped without a type"}, {"id", "x"}}})},
        {"pass",
         {{"1", {{"need_points", 10}}},
          {"3", {{"need_points", 30}, {"is_pay", true}}},
          {"5", {{"need_points", 60}}},
          {"101",
           {{"need_points", 99}}}}}}.dump();
    ActivityGameTest::SetUp();
  }
  // Adding the component is what starts the sample list. The result is false if the system does
  // not reach Success within the wait, so callers assert it before they touch an activity.
  bool StartSamples() {
    engine::GameObject::Create("TestActivity_Start")->AddComponent<Sample::TestActivity_Start>();
    return RunUntil([] { return ActivitySystem::Instance()->InitState == ActivityModuleState::Success; }, 10);
  }
};

// The steps build on one another: the cloud document checked at the end holds the one sign-in, the
// bought pass and the three claimed cards from the sections before it. Adding or removing an
// action there changes those expected values.
TEST_F(DormantActivitiesTest, TheSampleListRunsSignInTaskPassAndTheMessageChain) {
  ASSERT_TRUE(BootGame());
  ASSERT_TRUE(StartSamples());
  auto* signIn = Activity_SignIn::Instance();
  auto* pass = Activity_TaskPass::Instance();
  auto* chain = Activity_CycleGift::Instance();
  EXPECT_EQ(signIn->InitState(), ActivityModuleState::Success);
  EXPECT_EQ(pass->InitState(), ActivityModuleState::Success);
  EXPECT_EQ(chain->InitState(), ActivityModuleState::Success);

  // Sign-in: once a calendar day; the cumulative count unlocks its reward once.
  EXPECT_TRUE(signIn->TrySignInNow());
  EXPECT_FALSE(signIn->TrySignInNow());
  EXPECT_TRUE(signIn->HasSignedInAtDay(1));
  EXPECT_FALSE(signIn->TrySignInAtMissDay(1)) << "today is no missed day";
  // The count is 1 after the sign-in above, which reaches key 1. The second attempt fails because
  // the reward is already collected, not because the count is too low.
  EXPECT_TRUE(signIn->TryCollectCumulativeReward(1));
  EXPECT_FALSE(signIn->TryCollectCumulativeReward(1));
  EXPECT_EQ(signIn->ActivityConfig->DailyRewardsDic.at(1)->Rewards().at(0)->Name(), "coins");

  // Task pass: an action with a target counts for the type's any-target tasks and its own.
  const TaskPassInfo* info = pass->GetCurrentInfo();
  // The pointer is fetched once and read after later calls, so the checks below rely on it showing
  // the live record and not a snapshot.
  ASSERT_TRUE(info);
  EXPECT_EQ(info->CurrentTasks.at("any").targetStar, 2) << "a star with count 0 is passed over";
  EXPECT_EQ(info->CurrentTasks.at("any").targtCount, 5);
  // Without stars there is nothing to count towards, so the task is finished from the start.
  EXPECT_TRUE(info->CurrentTasks.at("nostars").IsFinish);
  EXPECT_FALSE(pass->ActivityConfig->TaskConfigs.count("x"));
  // One call advances two tasks: "any" goes from 0 to 1 of 5, and "flower" from 0 to 1 of 1, which
  // makes it claimable.
  EXPECT_TRUE(pass->AddTaskFinishCount("merge", "flower", 1));
  EXPECT_EQ(info->CurrentTasks.at("any").progress, 1);
  EXPECT_EQ(info->CurrentTasks.at("flower").progress, 1);
  EXPECT_TRUE(info->CurrentTasks.at("flower").CanClaim);
  // Four more bring "any" to 1 + 4 = 5, exactly its target, so reaching the count is enough to
  // claim.
  EXPECT_TRUE(pass->AddTaskFinishCount("merge", "", 4));
  EXPECT_EQ(info->CurrentTasks.at("flower").progress, 1) << "an empty target reaches only any-target tasks";
  EXPECT_TRUE(info->CurrentTasks.at("any").CanClaim);
  // No configured task has this type, so nothing advances and the call reports false.
  EXPECT_FALSE(pass->AddTaskFinishCount("sell", "", 1));
  std::vector<int> tiers;
  for (auto& [pos, p] : info->CurrentPass) tiers.push_back(p.TierPoints);
  // TierPoints is the step from the previous tier, not the configured total: 10, then 30 - 10 =
  // 20, then 60 - 30 = 30. Key 101 would have added 39 and is absent.
  EXPECT_EQ(tiers, (std::vector<int>{10, 20, 30}));
  // Called directly, without a purchase, to check only what completion records.
  pass->OnBuyPassComplete();
  EXPECT_TRUE(info->IsPay);
  EXPECT_EQ(info->payCounts, 1);

  // The message chain runs only once a message starts it, and does not wrap.
  EXPECT_FALSE(chain->HasCycleGift());
  const std::string config =
      json{{"duration", 600},
           {"packages", json::array({{{"type", "free"}}, {{"type", "ad"}}, {{"type", "pay"}, {"pack_id", "p"}}})}}
          .dump();
  // The key passed here is stored with the chain and read back from the cloud document below.
  chain->SaveNewCycleGiftPack(config, "message_key");
  ASSERT_TRUE(chain->HasCycleGift());
  // The second pack has no pack_id in its configuration, so it gets one made from its zero-based
  // position.
  EXPECT_EQ(chain->ActivityConfig->GiftPacks[1].pack_id, "cycle_pack_1");
  auto* widgetGo = engine::GameObject::Create("sample", true);
  auto* text = engine::GameObject::CreateChild(widgetGo->transform(), "text", true)->AddComponent<engine::Text>();
  auto* input = engine::GameObject::CreateChild(widgetGo->transform(), "input", true)->AddComponent<engine::Text>();
  auto* widget = widgetGo->AddComponent<CycleGift::Sample::TestActivity_UI_CycleGiftPack>();
  // Both references are set before the first frame runs, since the widget writes the current index
  // into text during the frames that follow.
  widget->text = text;
  widget->input_index = input;
  RunFrames(2);
  EXPECT_EQ(text->text, "currentIndex:0");
  // Cards are claimed by position and in order. ClaimReward does not go through the store or an
  // advert, so the "ad" and "pay" cards pass as well. After the third the index stays at 3, the
  // number of cards, and the first card cannot be bought again.
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(chain->ClaimReward(i));
  EXPECT_FALSE(chain->ClaimReward(3)) << "finished after the last card";
  EXPECT_FALSE(chain->CanBuy(0));

  // The sample list exports its activities' records to "activities".
  ASSERT_TRUE(RunUntil([] { return Torvel::Firebase::FirebaseSystem::Instance().CanUploadCloudData(); }, 20));
  bool uploaded = false;
  ActivitySystem::Instance()->UploadLocalDataToCloudAsync([&] { uploaded = true; }, nullptr);
  ASSERT_TRUE(RunUntil([&] { return uploaded; }, 5));
  // The optional tells a read that has not answered yet from one that answered with an empty text.
  std::optional<std::string> doc;
  Torvel::Firebase::FirebaseSystem::Instance().ReadFirestoreAsync(
      "activities", [&](const std::string& t) { doc = t; }, nullptr);
  ASSERT_TRUE(RunUntil([&] { return doc.has_value(); }, 5));
  json d = json::parse(*doc);
  EXPECT_EQ(d["SignIn"]["SIGNIN_CumulativeDays"], 1);
  EXPECT_EQ(d["TaskPass"]["A_TaskPass_IsPay"], true);
  EXPECT_EQ(d["cycle_gift"]["IAMA_CycleGift_Index"], 3);
  EXPECT_EQ(d["cycle_gift"]["IAMA_CycleGift_RemoteConfigKey"], "message_key");
}

// The jigsaw keeps its window and saved pieces; nothing registers it.
TEST_F(DormantActivitiesTest, TheJigsawKeepsItsWindowAndPieces) {
  ASSERT_TRUE(BootGame());
  auto* j = Activity_Jigsaw::Instance();
  // Each row is initialised on the same instance, so the order matters: the successful row comes
  // last because the checks after the loop read the info it leaves. The clock stands at 3/14,
  // before the start of 3/15, so only the notice of 3/13 separates Closed from Success in the last
  // two rows.
  struct Case {
    const char* what;
    json config;
    ActivityModuleState state;
  } cases[] = {
      {"empty object", json::object(), ActivityModuleState::Error},
      {"start not before end",
       {{"start", "3/14/2024 12:00:00 AM"}, {"end", "3/13/2024 12:00:00 AM"}},
       ActivityModuleState::Closed},
      {"not yet started, no notice",
       {{"start", "3/15/2024 12:00:00 AM"}, {"end", "3/20/2024 12:00:00 AM"}},
       ActivityModuleState::Closed},
      {"in its notice phase",
       {{"notice", "3/13/2024 12:00:00 AM"},
        {"start", "3/15/2024 12:00:00 AM"},
        {"end", "3/20/2024 12:00:00 AM"},
        {"total_jigsaw", 9},
        {"rewards", {{"3", {{{"name", "gems"}, {"num", 2}}}}}}},
       ActivityModuleState::Success},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The saved values are written again for each row, so nothing an earlier row did to them
    // carries over. The end date equals that of the last row, whose text has no offset and is read
    // as UTC; that match is why the count of 4 survives.
    SdkStore::SetString("JIGSAW_UnlockPos", "1,x,3");
    SdkStore::SetInt("JIGSAW_Count", 4);
    SdkStore::SetString("JIGSAW_EndDate", "3/20/2024 12:00:00 AM +00:00");
    j->InitActivity(c.config.dump());
    EXPECT_EQ(j->OwnState(), c.state);
  }
  ASSERT_TRUE(j->GetCurrentInfo());
  EXPECT_TRUE(j->GetCurrentInfo()->unlockJigsaw.empty()) << "a part that is no integer empties the set";
  EXPECT_EQ(j->GetCurrentInfo()->jigsawCount, 4) << "same occurrence: kept";
  EXPECT_EQ(j->GetCurrentInfo()->rewards.at(3)->Rewards().at(0)->Name(), "gems");

  // The text is not JSON, so reaching Success shows that this sample does not need a readable
  // configuration.
  Torvel::Leaderboard::Sample::SampleActivity_WeekendActivity weekend;
  weekend.InitActivity("anything");
  EXPECT_EQ(weekend.OwnState(), ActivityModuleState::Success);
}

}  // namespace
}  // namespace kastel::test
