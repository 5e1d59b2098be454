/*
 * Checks how achievement counters grow, when they are reported and how they are saved. Each case
 * starts from a small table that is loaded into the config before the manager's InitSystem, adds
 * amounts by kind, and reads back the native calls recorded for updateGoogleAchievement. Kinds go
 * in as numbers straight to the manager, or as names through the game hook.
 */
#include "ProgressTestSupport.h"
#include "game/ProgressHooks.h"
#include "progress/ProgressSetup.h"

namespace kastel::test {
namespace {

class AchievementTest : public ProgressTest {
 protected:
  void SetUp() override {
    ProgressTest::SetUp();
    AchievementConfig::Init(Json(R"({"Achievements": {
      "1": {"ID": "1", "Type": "costDiamonds", "Rate": "1000"},
      "2": {"ID": "2", "Type": "getCoins", "Rate": "100"},
      "3": {"ID": "3", "Type": "getCoins", "Rate": "1000"},
      "4": {"ID": "4", "Type": "speedCharge", "Rate": "0"},
      "5": {"ID": "5", "Type": "Level", "Rate": "5"},
      "6": {"ID": "6", "Rate": "5"},
      "7": {"Type": "chapter", "Rate": "5"},
      "8": {"ID": "8", "Type": "chapter"}
    }})"));
    AchievementManager::Instance()->InitSystem();
  }
  // The recorded calls pile up over a test, so back() is the newest report and an unchanged size
  // means nothing was sent.
  std::vector<std::string> Reports() {
    std::vector<std::string> out;
    for (auto& c : NativeLog("updateGoogleAchievement")) out.push_back(c.args.dump());
    return out;
  }
  AchievementManager& ach() { return *AchievementManager::Instance(); }
};

TEST_F(AchievementTest, TableRowsByKind) {
  auto& d = AchievementConfig::ConfigDict();
  EXPECT_EQ(d[AchievementType::getCoins].size(), 2u);
  EXPECT_EQ(d[AchievementType::none].size(), 1u);     // no "Type"
  EXPECT_EQ(d[AchievementType::chapter].size(), 1u);  // the row without "ID" is dropped
  EXPECT_EQ(d[AchievementType::chapter][0].Rate, 0);
  EXPECT_EQ(d.count(AchievementType::levels), 0u);  // "Level" is not "level"
}

TEST_F(AchievementTest, PartialProgressWaitsCompletedAndEmptyDoNot) {
  ach().UpdateAchievement(5, 30);
  // 30 of 1000 is 3 percent. The next 30 still counts, giving 60, though its report is held back.
  EXPECT_EQ(Reports(), (std::vector<std::string>{R"(["s1",3])"}));
  ach().UpdateAchievement(5, 30);  // within 600 s
  EXPECT_EQ(Reports().size(), 1u);
  EXPECT_EQ(ach().costDiamonds, 60);

  // Two rows of a kind: the first stamps the time, the second waits.
  ach().UpdateAchievement(2, 50);
  // This goes out although costDiamonds was reported a moment ago, so the wait is kept per kind.
  // Row 3, at 50 of 1000, is the one held back.
  EXPECT_EQ(Reports().back(), R"(["s2",50])");
  EXPECT_EQ(Reports().size(), 2u);
  ach().UpdateAchievement(2, 60);  // 110: the first is complete and goes out at once
  EXPECT_EQ(Reports().back(), R"(["s2",100])");
  EXPECT_EQ(Reports().size(), 3u);
  clock().ShiftWallClock(engine::TimeSpan::FromSeconds(601));
  // Adding 0 leaves the counter at 110 but checks the rows again; with the wait over, row 3
  // reports 110 of 1000 as 11.
  ach().UpdateAchievement(2, 0);
  EXPECT_EQ(Reports().back(), R"(["s3",11])");

  ach().UpdateAchievement(8, 1);  // rate 0
  EXPECT_EQ(Reports().back(), R"(["s4",0])");
  size_t n = Reports().size();
  ach().UpdateAchievement(9, -1);
  ach().UpdateAchievement(11, 5);
  ach().UpdateAchievement(0, 5);
  EXPECT_EQ(Reports().size(), n);
}

TEST_F(AchievementTest, CountersAreSavedAndFedThroughTheGameHook) {
  ProgressSetup::RegisterScripts();
  ProgressSetup::Install();
  ProgressHooks::Get().updateAchievement("costCoins", 12);
  ProgressHooks::Get().updateAchievement("getDiamonds", 3);
  ProgressHooks::Get().updateAchievement("unknown", 3);
  EXPECT_EQ(SaveUtils::GetString(AchievementManager::SaveKey_Achievement),
            R"({"getCoins":0,"getDiamonds":3,"costCoins":12,"costDiamonds":0,"costEnergy":0,"unlockBubble":0,)"
            R"("speedCharge":0})");
  RestartAll();
  EXPECT_FALSE(AchievementManager::Instance()->InitSuccess);
  // Amounts that arrive before the saved counters are loaded must not replace them.
  AchievementManager::Instance()->UpdateAchievement(4, 5);  // before the load: ignored
  AchievementManager::Instance()->InitSystem();
  EXPECT_EQ(AchievementManager::Instance()->costCoins, 12);
  // A number given as text is read, and getDiamonds, absent from this copy, keeps its local 3.
  AchievementManager::Instance()->SetSaveDataFromFirestore(Json(R"({"costCoins": "40", "getCoins": "x"})"));
  EXPECT_EQ(AchievementManager::Instance()->costCoins, 40);
  EXPECT_EQ(AchievementManager::Instance()->getDiamonds, 3);

  // An unreadable save does not block the manager: it still starts, with the counters at zero.
  SaveUtils::SetString(AchievementManager::SaveKey_Achievement, "{broken");
  RestartAll();
  AchievementManager::Instance()->InitSystem();
  EXPECT_TRUE(AchievementManager::Instance()->InitSuccess);
  EXPECT_EQ(AchievementManager::Instance()->costCoins, 0);
}

}  // namespace
}  // namespace kastel::test
