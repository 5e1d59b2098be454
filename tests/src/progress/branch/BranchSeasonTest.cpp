#include "BranchTestSupport.h"
#include "core/CustomJSON.h"
#include "progress/branch/BranchRedeemCell.h"

namespace kastel::test {
namespace {

using engine::TimeSpan;

class BranchSeasonTest : public BranchTest {
 protected:
  void SetUp() override {
    BranchTest::SetUp();
    Currencies::Init();
    branch().InitBranchSystem();
  }
  std::string Saved(const char* key) { return SaveUtils::GetString(key, ""); }
  // A milestone cell of the season's ladder, claimed as the player's tap claims it.
  void TapClaim(int32_t index) {
    auto* go = engine::GameObject::Create("cell");
    auto* cell = go->AddComponent<BranchRedeemCell>();
    auto& ladder = *branch().GetRewardsList();
    cell->mData = ladder[static_cast<size_t>(index)];
    cell->curLevelType = branch().SeasonBoard();
    cell->Claim();
  }
};

TEST_F(BranchSeasonTest, ANewPlayerStartsVersionFourOnAFreshBoard) {
  EXPECT_EQ(branch().currentVerson, 4);
  EXPECT_EQ(branch().SeasonBoard(), MergeLevelType::branch_SpurLine4);
  EXPECT_EQ(branch().CurTaskList, (std::vector<std::string>{"401"}));
  EXPECT_EQ(branch().branchPoint, 0);
  EXPECT_EQ(branch().curStartTime, Now());
  EXPECT_EQ(branch().Branch_EndTime, Now().AddDays(3));
  EXPECT_EQ(SaveUtils::GetInt("currentVerson"), 4);
  EXPECT_TRUE(branch().GetIsOpen());
  TaskGoalsManager::Instance()->curLevelIndex = 9;
  EXPECT_FALSE(branch().GetIsOpen());  // the unlock level is 10 without a remote value
}

// Seasons of three days and an idle day each: the rotation 4 to 8 and back to 4.
TEST_F(BranchSeasonTest, SeasonsRotateAfterTheIdleDay) {
  for (int32_t expected : {5, 6, 7, 8, 4, 5}) {
    branch().AddBranchPoint(7);
    Pass(3.5);
    Relaunch();
    EXPECT_EQ(branch().currentVerson, expected - 1 == 3 ? 8 : expected - 1);  // still the idle day
    EXPECT_TRUE(branch().GetIsOpen());
    EXPECT_FALSE(branch().IsActive());
    Pass(0.5 + 1.0 / 86400);
    Relaunch();
    EXPECT_EQ(branch().currentVerson, expected);
    EXPECT_EQ(branch().branchPoint, 0);
    EXPECT_TRUE(branch().claimedRewardIndexSet.empty());
    EXPECT_TRUE(branch().IsActive());
    EXPECT_EQ(branch().CurTaskList, (std::vector<std::string>{std::to_string(expected) + "01"}));
  }
}

TEST_F(BranchSeasonTest, ASeasonEndedWithoutClaimsLeavesAConsolationOnce) {
  Pass(3 + 1.0 / 24);
  Relaunch();
  EXPECT_TRUE(SaveUtils::GetBool("Save_Key_BranchGuaranteeRewardsPop"));
  EXPECT_EQ(branch().lastVerson, 4);
  std::vector<MergeRewardItem> all;
  for (auto& m : *BranchRewardDefinition::Ladder(MergeLevelType::branch_SpurLine4))
    all.insert(all.end(), m.rewardDataList.begin(), m.rewardDataList.end());
  EXPECT_EQ(branch().LastRewardList, all);
  EXPECT_TRUE(branch().GetIsOpen());
  EXPECT_EQ(branch().GetLastBranchControl()->Title, "Obj/SpurLine/SpurLine4Title");

  // The menu clears the flag when it shows the popup; the push does not come back that season.
  SaveUtils::SetBool("Save_Key_BranchGuaranteeRewardsPop", false);
  Relaunch();
  EXPECT_FALSE(SaveUtils::GetBool("Save_Key_BranchGuaranteeRewardsPop"));
  EXPECT_EQ(branch().LastRewardList, all);  // rebuilt at every start

  // A start two days late runs both steps: the new season deletes the flag of the push.
  Pass(4);
  Relaunch();
  EXPECT_EQ(branch().currentVerson, 5);
  EXPECT_FALSE(SaveUtils::HasKey("Save_Key_BranchGuaranteeRewardsPop"));
}

TEST_F(BranchSeasonTest, AClaimNeedsTheGoalReachedAndRecordsOnce) {
  auto goals = Goals(MergeLevelType::branch_SpurLine4);
  ASSERT_EQ(goals.size(), 3u);
  int refreshes = 0;
  auto sub = branch().refreshByReset.Add([&] { ++refreshes; });

  EXPECT_FALSE(branch().ClaimReward(goals[0]));  // no points yet
  EXPECT_TRUE(branch().claimedRewardIndexSet.empty());
  branch().AddBranchPoint(goals[1]);
  EXPECT_EQ(SaveUtils::GetInt("Branch_Point"), goals[1]);
  EXPECT_EQ(branch().GetCanClaimRewardCount(), 2);
  EXPECT_TRUE(branch().ClaimReward(goals[1]));
  EXPECT_FALSE(branch().ClaimReward(goals[1]));
  EXPECT_EQ(branch().GetCurrentIndex(), 0);  // the first milestone is still open
  EXPECT_TRUE(branch().ClaimReward(goals[0]));
  EXPECT_EQ(Saved("Branch_ClaimedRewards"), "[" + std::to_string(goals[1]) + "," + std::to_string(goals[0]) + "]");
  EXPECT_FALSE(branch().ClaimReward(goals[2]));
  EXPECT_EQ(refreshes, 0);

  // The last milestone ends the season now: its idle day starts, and a day later the next season.
  branch().AddBranchPoint(goals[2]);
  Pass(0.5);
  EXPECT_TRUE(branch().ClaimReward(goals[2]));
  EXPECT_TRUE(branch().ClaimedAllTask());
  EXPECT_EQ(refreshes, 1);
  EXPECT_TRUE(SaveUtils::GetBool("Is_Show_Branch"));
  engine::DateTimeOffset saved;
  ASSERT_TRUE(engine::DateTimeOffset::TryParse(Saved("CurVersionTime"), saved));
  EXPECT_EQ(saved, Now().AddDays(-3));
  Relaunch();
  EXPECT_EQ(branch().currentVerson, 4);
  EXPECT_FALSE(SaveUtils::GetBool("Save_Key_BranchGuaranteeRewardsPop"));  // claims were made
  Pass(1.0 + 1.0 / 86400);
  Relaunch();
  EXPECT_EQ(branch().currentVerson, 5);
}

TEST_F(BranchSeasonTest, PointProgressFillsPerSegment) {
  BranchRewardDefinition::BranchRewardDict().clear();
  BranchRewardDefinition::LoadDefinition(
      {Json(R"({"S":{"1":{"ActivityType":"SpurLine4","CountPoints":10,"Reward1":"coins,1,"},
      "2":{"ActivityType":"SpurLine4","CountPoints":30,"Reward1":"coins,1,"},
      "3":{"ActivityType":"SpurLine4","CountPoints":60,"Reward1":"coins,1,"}}})")});
  const std::pair<int32_t, std::pair<int32_t, int32_t>> cases[] = {
      {0, {0, 10}}, {10, {0, 20}}, {45, {15, 30}}, {75, {45, 30}}, {-1, {1, 1}}};
  for (auto& [points, expected] : cases) EXPECT_EQ(branch().GetPointProgress(points), expected) << points;
  EXPECT_EQ(BranchSystem::PointProgress(nullptr, 5), (std::pair<int32_t, int32_t>{1, 1}));
}

// The tap on a milestone records the claim and credits its rewards in one step: a kill right after it
// keeps both, and a second tap after the restart pays nothing.
TEST_F(BranchSeasonTest, AClaimedMilestoneIsPaidInTheSameSavedStep) {
  BranchRewardDefinition first = BranchRewardDefinition::Ladder(MergeLevelType::branch_SpurLine4)->front();
  ASSERT_EQ(first.rewardDataList.front().name, "coins");
  int32_t pay = first.rewardDataList.front().num;
  branch().AddBranchPoint(first.goalPoint);
  int32_t coins = Currencies::Coins();
  TapClaim(0);
  EXPECT_EQ(Currencies::Coins(), coins + pay);
  Relaunch();
  EXPECT_TRUE(branch().IsRewardClaimed(first.goalPoint));
  EXPECT_EQ(Currencies::Coins(), coins + pay);
  TapClaim(0);
  EXPECT_EQ(Currencies::Coins(), coins + pay);
}

TEST_F(BranchSeasonTest, TasksPayPointsAndOpenTheirFollowers) {
  branch().CompleteTask("nope");
  EXPECT_EQ(branch().CurTaskList, (std::vector<std::string>{"401"}));
  branch().CompleteTask("401");
  EXPECT_EQ(branch().branchPoint, 5);
  EXPECT_EQ(branch().CurTaskList, (std::vector<std::string>{"402"}));
  Relaunch();
  EXPECT_EQ(branch().CurTaskList, (std::vector<std::string>{"402"}));
  EXPECT_EQ(branch().branchPoint, 5);
}

// Seasons follow the server-corrected clock: a device clock set back or forward changes nothing.
TEST_F(BranchSeasonTest, TheDeviceClockCannotEndOrRestartASeason) {
  serverNow = Now().AddDays(1);
  branch().AddBranchPoint(12);
  for (double shift : {-10.0, 16.0}) {
    Pass(shift);
    Relaunch();
    EXPECT_EQ(branch().currentVerson, 4) << shift;
    EXPECT_EQ(branch().branchPoint, 12) << shift;
    EXPECT_TRUE(branch().IsActive()) << shift;
  }
  serverNow = serverNow->AddDays(3 + 1.0 / 86400);
  Relaunch();
  EXPECT_EQ(branch().currentVerson, 5);
}

TEST_F(BranchSeasonTest, TheCloudCopyRoundTripsAndBadValuesAreClampedAndLogged) {
  auto goals = Goals(MergeLevelType::branch_SpurLine4);
  branch().AddBranchPoint(goals[1]);
  ASSERT_TRUE(branch().ClaimReward(goals[0]));
  branch().CompleteTask("401");
  auto copy = branch().GetSaveDataToFirestore();
  std::string text = Sorvex::Utils::CustomJSON::Serialize(copy, false);

  Pass(9);  // a new device, days later: the copy brings the season back
  Relaunch();
  ASSERT_EQ(branch().currentVerson, 5);
  branch().SetSaveDataFromFirestore(Sorvex::Utils::CustomJSON::Deserialize(text, false));
  // The imported season had ended long ago, so the check starts the next one.
  EXPECT_EQ(branch().currentVerson, 5);

  Relaunch();
  Pass(-8.5);  // back within the copied season
  int refreshed = 0;
  auto sub = branch().RefreshBranchEvent.Add([&] { ++refreshed; });
  branch().SetSaveDataFromFirestore(Sorvex::Utils::CustomJSON::Deserialize(text, false));
  EXPECT_EQ(refreshed, 1);
  EXPECT_EQ(branch().currentVerson, 4);
  EXPECT_EQ(branch().branchPoint, goals[1] + 5);
  EXPECT_EQ(branch().claimedRewardIndexSet, (std::vector<int32_t>{goals[0]}));
  EXPECT_EQ(branch().CurTaskList, (std::vector<std::string>{"402"}));
  Relaunch();
  EXPECT_EQ(branch().branchPoint, goals[1] + 5);
  EXPECT_EQ(branch().claimedRewardIndexSet, (std::vector<int32_t>{goals[0]}));

  ErrorLog log;
  branch().SetSaveDataFromFirestore(Json(R"({"branchPoint":-40,"claimIndex":"[-3, 999, )" + std::to_string(goals[0]) +
                                         "," + std::to_string(goals[0]) + R"(]","lastVerson":"x","currentVerson":4})"));
  EXPECT_EQ(branch().branchPoint, 0);
  EXPECT_EQ(SaveUtils::GetInt("Branch_Point"), 0);
  EXPECT_EQ(branch().claimedRewardIndexSet, (std::vector<int32_t>{goals[0]}));
  EXPECT_EQ(log.Count("[BranchSystem] cloud"), 5);
  EXPECT_EQ(branch().lastVerson, 0);  // the copy's, kept

  branch().SetSaveDataFromFirestore(Json(R"({"currentVerson":0})"));
  EXPECT_EQ(branch().currentVerson, 1);  // raised to the first row, outside the rotation
}

}  // namespace
}  // namespace kastel::test
