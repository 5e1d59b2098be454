// The activities' records through the stand-in's cloud: the upload that the 600-second save makes
// writes the exporting activities' members and leaves every other member of the document; a
// download is kept and applied at the next start, also when the app stopped in between; each
// download and upload reports on its own answers.
#include <gtest/gtest.h>

#include "EventsTestSupport.h"
#include "events/ActivitySystem.h"
#include "events/Activity_CrossPromotion.h"
#include "events/CycleGiftChain.h"
#include "native/StandIn.h"
#include "sdk/FirebaseSystem.h"
#include "sdk/SaveData/SaveUtils.h"
#include "shell/cloud/CloudSystem.h"

namespace kastel::test {
namespace {

using namespace Torvel::Activity;
using nlohmann::json;
using nlohmann::ordered_json;
using Torvel::Firebase::FirebaseSystem;
using SdkStore = Torvel::SaveData::SaveUtils;

class ActivityCloudTest : public ActivityGameTest {
 protected:
  void SetUp() override {
    remote_["activity_cyclegift2"] =
        json{{"notice", "3/9/2024 12:00:00 AM +00:00"},
             {"start", "3/10/2024 12:00:00 AM +00:00"},
             {"end", "3/15/2024 12:00:00 AM +00:00"},
             {"cycle", 7},
             {"packages",
              json::array({{{"type", "free"}, {"rewards", json::array({{{"name", "coins"}, {"num", 1}}})}},
                           {{"type", "free"}, {"rewards", json::array({{{"name", "coins"}, {"num", 2}}})}},
                           {{"type", "free"}, {"rewards", json::array({{{"name", "coins"}, {"num", 3}}})}}})}}
            .dump();
    ActivityGameTest::SetUp();
  }
  bool Boot() {
    return BootGame() && RunUntil(
                             [] {
                               return ActivitySystem::Instance()->InitState == ActivityModuleState::Success &&
                                      FirebaseSystem::Instance().IsFirebaseLinked() &&
                                      FirebaseSystem::Instance().CanUploadCloudData();
                             },
                             30);
  }
  json ReadActivities() {
    std::optional<std::string> text;
    FirebaseSystem::Instance().ReadFirestoreAsync(
        "activities", [&](const std::string& t) { text = t; }, [&](const std::string&) { text = "error"; });
    EXPECT_TRUE(RunUntil([&] { return text.has_value(); }, 5));
    return text && !text->empty() && *text != "error" ? json::parse(*text) : json();
  }
  void WriteActivities(const json& doc) {
    bool done = false;
    FirebaseSystem::Instance().SetFirestoreAsync(
        "activities", doc.dump(), [&] { done = true; }, nullptr);
    ASSERT_TRUE(RunUntil([&] { return done; }, 5));
  }
};

// What the game does not write stays: the cycle gift 2 record and members of other activities.
TEST_F(ActivityCloudTest, TheTimedUploadReplacesOnlyTheGamesOwnMembers) {
  ASSERT_TRUE(Boot());
  WriteActivities(
      {{"cyclegift2", {{"CycleGift2_Index", 2}}}, {"Weekend", {{"score", 9}}}, {"CrossPromotion", {{"stale", true}}}});
  SdkStore::SetInt("IAMA_CrossPromotion_Version", 1);
  SdkStore::SetString("IAMA_CrossPromotion_PackageID", "com.brelvo.tilequest");
  SdkStore::SetBool("IAMA_CrossPromotion_Claimed", true);
  Advance(605, 0.1);  // the game manager's 600-second save uploads the activities
  json doc = ReadActivities();
  EXPECT_EQ(doc["cyclegift2"], (json{{"CycleGift2_Index", 2}}));
  EXPECT_EQ(doc["Weekend"], (json{{"score", 9}}));
  EXPECT_EQ(doc["CrossPromotion"]["IAMA_CrossPromotion_PackageID"], "com.brelvo.tilequest");
  EXPECT_EQ(doc["CrossPromotion"]["IAMA_CrossPromotion_Claimed"], true);
  EXPECT_FALSE(doc["CrossPromotion"].contains("stale"));
}

// A download is kept in the store; the app stops before the framework is initialised again, and the
// next start applies it before the activities read their keys.
TEST_F(ActivityCloudTest, ADownloadCutByAStopIsAppliedAtTheNextStart) {
  ASSERT_TRUE(Boot());
  WriteActivities(
      {{"cyclegift2",
        {{"CycleGift2_Version", 2}, {"CycleGift2_EndDate", "3/15/2024 12:00:00 AM +00:00"}, {"CycleGift2_Index", 2}}},
       {"CrossPromotion", json::object()}});
  std::optional<bool> ok;
  CloudSystem::downloadActivityData()([&](bool success) { ok = success; });
  ASSERT_TRUE(RunUntil([&] { return ok.has_value(); }, 5));
  ASSERT_TRUE(*ok);
  EXPECT_EQ(ActivitySystem::Instance()->InitState, ActivityModuleState::NeedRefresh);
  EXPECT_EQ(Activity_CycleGift2::Instance()->InitState(), ActivityModuleState::NeedRefresh) << "hidden until applied";
  // A second download before the first is applied is refused.
  std::optional<bool> again;
  CloudSystem::downloadActivityData()([&](bool success) { again = success; });
  ASSERT_TRUE(RunUntil([&] { return again.has_value(); }, 5));
  EXPECT_FALSE(*again);
  Restart();
  ASSERT_TRUE(Boot());
  EXPECT_FALSE(SdkStore::HasKey(ActivitySystem::kCollectionsKey));
  ASSERT_TRUE(Activity_CycleGift2::Instance()->GetCurrentInfo());
  EXPECT_EQ(Activity_CycleGift2::Instance()->GetCurrentInfo()->currentIndex, 2);
  EXPECT_TRUE(Activity_CycleGift2::Instance()->CanBuy(2));
}

// Each download and upload waits on its own counters and reports once: a failed write is reported
// as a failure even while a later upload succeeds, and a failed read is never turned into a success
// by a download started after it.
TEST_F(ActivityCloudTest, EachDownloadAndUploadReportsOnItsOwnAnswers) {
  ASSERT_TRUE(Boot());
  auto& system = *ActivitySystem::Instance();
  int up1 = 0, upFail1 = 0, up2 = 0, upFail2 = 0;
  native::StandIn::Current()->SetOnline(false);
  system.UploadLocalDataToCloudAsync([&] { ++up1; }, [&] { ++upFail1; });
  native::StandIn::Current()->SetOnline(true);
  system.UploadLocalDataToCloudAsync([&] { ++up2; }, [&] { ++upFail2; });
  RunFrames(120);
  EXPECT_EQ(up1 + upFail1 * 10, 10) << "the offline write fails, once";
  EXPECT_EQ(up2 + upFail2 * 10, 1) << "the later write succeeds, once";

  int ok1 = 0, fail1 = 0, calls2 = 0;
  native::StandIn::Current()->SetOnline(false);
  system.DownloadCloudDataToLocalAsync([&] { ++ok1; }, [&] { ++fail1; });
  native::StandIn::Current()->SetOnline(true);
  // Reads of one collection are answered together, so this one hears the failure too.
  system.DownloadCloudDataToLocalAsync([&] { ++calls2; }, [&] { ++calls2; });
  RunFrames(120);
  EXPECT_EQ(ok1, 0);
  EXPECT_EQ(fail1, 1);
  EXPECT_EQ(calls2, 1);
  EXPECT_EQ(system.InitState, ActivityModuleState::Success) << "a failed download changes nothing";
  int ok3 = 0;
  system.DownloadCloudDataToLocalAsync([&] { ++ok3; }, nullptr);
  RunFrames(120);
  EXPECT_EQ(ok3, 1);
}

// An empty list registers nothing: the framework still becomes ready, a download succeeds at once
// and an upload writes nothing.
TEST_F(ActivityCloudTest, AnEmptyListSucceedsWithoutTouchingTheCloud) {
  ASSERT_TRUE(Boot());
  WriteActivities({{"Weekend", {{"score", 1}}}});
  ActivitySystemConfig empty;
  bool ready = false;
  ActivitySystem::Instance()->InitSystemAsync(
      &empty, [&] { ready = true; }, nullptr);
  ASSERT_TRUE(RunUntil([&] { return ready; }, 5));
  int ok = 0;
  ActivitySystem::Instance()->DownloadCloudDataToLocalAsync([&] { ++ok; }, nullptr);
  EXPECT_EQ(ok, 1) << "at once";
  ActivitySystem::Instance()->UploadLocalDataToCloudAsync([&] { ++ok; }, nullptr);
  RunFrames(5);
  EXPECT_EQ(ok, 2);
  EXPECT_EQ(ReadActivities(), (json{{"Weekend", {{"score", 1}}}}));
}

// Each activity's record goes to its save keys and back member for member, in its order and with
// its types; a record that does not read is copied as each kind's rules say.
TEST_F(ActivityCloudTest, EachActivitysRecordRoundTripsThroughItsKeys) {
  ASSERT_TRUE(BootGame());
  const ordered_json date = "3/15/2024 12:00:00 AM +00:00";
  struct Case {
    ActivityType type;
    ordered_json record;
  } cases[] = {
      {ActivityType::SignIn,
       {{"SIGNIN_DataVersion", 1},
        {"SIGNIN_DailyCycle", 3},
        {"SIGNIN_ResetSignIn", date},
        {"SIGNIN_LastSignIn", date},
        {"SIGNIN_SignInDates", "a,b"},
        {"SIGNIN_CumulativeDays", 4},
        {"SIGNIN_CollectedCumulative", "1,2"}}},
      {ActivityType::CrossPromotion,
       {{"IAMA_CrossPromotion_Version", 1},
        {"IAMA_CrossPromotion_EndDate", date},
        {"IAMA_CrossPromotion_PackageID", "com.brelvo.tilequest"},
        {"IAMA_CrossPromotion_Claimed", true}}},
      {ActivityType::TaskPass,
       {{"A_TaskPass_Version", 1},
        {"A_TaskPass_EndDate", date},
        {"A_TaskPass_TotalPayCount", 2},
        {"A_TaskPass_IsPay", true},
        {"A_TaskPass_Points", 40},
        {"A_TaskPass_TaskDatas", "[]"},
        {"A_TaskPass_CollectedPass", "0,1"}}},
      {ActivityType::Jigsaw,
       {{"JIGSAW_Version", 2},
        {"JIGSAW_EndDate", date},
        {"JIGSAW_Count", 5},
        {"JIGSAW_UnlockPos", "1,2"},
        {"JIGSAW_Claimed", "0"}}},
      {ActivityType::CycleGift,
       {{"IAMA_CycleGift_Version", 4},
        {"IAMA_CycleGift_EndDate", date},
        {"IAMA_CycleGift_Index", 1},
        {"IAMA_CycleGift_RemoteConfigKey", "activity_cycle_gift"},
        {"IAMA_CycleGift_DisplayName", "Gift"}}},
  };
  for (const Case& c : cases) {
    const ActivityDispatch* d = DispatchOf(c.type);
    ASSERT_TRUE(d && d->setCloudDataToLocalData && d->getLocalDataForCloudData);
    for (auto it = c.record.begin(); it != c.record.end(); ++it) SdkStore::DeleteKey(it.key());
    EXPECT_EQ(d->getLocalDataForCloudData(), ordered_json::object()) << "nothing saved, nothing exported";
    d->setCloudDataToLocalData(c.record);
    EXPECT_EQ(d->getLocalDataForCloudData().dump(), c.record.dump());
  }

  // A text where a number goes: the lenient kinds pass over the member (and drop a version that does
  // not read); the others stop at it and keep what came before.
  SdkStore::SetInt("JIGSAW_Count", 5);
  DispatchOf(ActivityType::Jigsaw)
      ->setCloudDataToLocalData({{"JIGSAW_Version", "2"}, {"JIGSAW_Count", "9"}, {"JIGSAW_Claimed", "3"}});
  EXPECT_FALSE(SdkStore::HasKey("JIGSAW_Version"));
  EXPECT_EQ(SdkStore::GetInt("JIGSAW_Count"), 5);
  EXPECT_EQ(SdkStore::GetString("JIGSAW_Claimed"), "3");
  DispatchOf(ActivityType::Jigsaw)->setCloudDataToLocalData(ordered_json::object());
  EXPECT_FALSE(SdkStore::HasKey("JIGSAW_Version"));

  SdkStore::SetString("IAMA_CrossPromotion_PackageID", "old");
  DispatchOf(ActivityType::CrossPromotion)
      ->setCloudDataToLocalData({{"IAMA_CrossPromotion_Version", 3},
                                 {"IAMA_CrossPromotion_EndDate", 7},
                                 {"IAMA_CrossPromotion_PackageID", "new"}});
  EXPECT_EQ(SdkStore::GetInt("IAMA_CrossPromotion_Version"), 3);
  EXPECT_EQ(SdkStore::GetString("IAMA_CrossPromotion_PackageID"), "old");

  // The cycle gift's text stands in for its remote key, and replaces it.
  DispatchOf(ActivityType::CycleGift)
      ->setCloudDataToLocalData({{"IAMA_CycleGift_Version", 4}, {"IAMA_CycleGift_RemoteConfig", "{}"}});
  EXPECT_FALSE(SdkStore::HasKey("IAMA_CycleGift_RemoteConfigKey"));
  ordered_json back = DispatchOf(ActivityType::CycleGift)->getLocalDataForCloudData();
  EXPECT_EQ(back["IAMA_CycleGift_RemoteConfig"], "{}");
  EXPECT_FALSE(back.contains("IAMA_CycleGift_RemoteConfigKey"));
}

}  // namespace
}  // namespace kastel::test
