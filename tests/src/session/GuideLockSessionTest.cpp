// Three moments where a guide used to lock the game for good, played by the real executable on
// fixture profiles written through the store: the game around a running guide changes (a wait runs
// out, the board is left, a popup is due), the guide ends or the popup waits, and the player's next
// tap does what it should.
#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "SessionSupport.h"
#include "harness/Harness.h"

namespace kastel::test {
namespace {

using nlohmann::json;

bool AtLevel(const std::string& profile, int level, const json& leftOrders, int stars = 0) {
  const std::string db = profile + "/native.db";
  json goals = {{"curLevelIndex", level},
                {"finalTaskId", std::to_string(level) + "_final"},
                {"YellowStarNum", stars},
                {"IsCompleteAllChapter", false},
                {"leftTaskIdList", leftOrders}};
  return Exec(db, "UPDATE kv SET text = ?1 WHERE key = 'GoalsTask'", goals.dump()) &&
         Exec(db, "UPDATE kv SET number = " + std::to_string(level) + " WHERE key = 'SaveKey_curLV'");
}

ProcessResult Play(const TempDir& dir, const std::string& profile, const std::string& script) {
  std::ofstream(dir.path() + "/session.txt") << script;
  return RunWithScript(profile, dir.path() + "/session.txt", dir.path() + "/err1.txt");
}

std::string Shots() {
  const std::string shots = std::filesystem::absolute("guide-lock-shots").string();
  std::filesystem::create_directories(shots);
  return shots;
}

std::string Value(const std::map<std::string, std::string>& store, const std::string& key) {
  auto it = store.find(key);
  return it == store.end() ? "" : it->second;
}

void ExpectCleanRun(const ProcessResult& run) {
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err.find("script line"), std::string::npos) << "a scripted step found nothing to act on:\n" << run.err;
  EXPECT_EQ(run.err.find("[error]"), std::string::npos) << run.err;
}

// The free-skip guide points at the item bar's Free button; the producer's wait then runs out by
// itself and the button hides: the guide ends with it, and the Orders button opens the orders.
TEST(GuideLockSessionTest, TheFreeSkipGuideEndsWhenTheWaitRunsOutByItself) {
  TempDir dir;
  const std::string profile = FreshProfile(dir);
  ASSERT_TRUE(AtLevel(profile, 2, {"2_1", "2_2", "2_3"}));
  ASSERT_TRUE(MarkTutorialsSeen(profile + "/native.db"));
  const std::string shots = Shots();
  // The blender is chosen, then makes its items until it cools down (its wait is five minutes).
  std::string script = "wait 20\ntapobject Btn_Start\nwait 3\ntapcell 3 8\nwait 0.5\n";
  for (int i = 0; i < 14; ++i) script += "tapcell 3 8\nwait 0.8\n";
  script += "wait 2\nscreenshot " + shots + "/free-skip-guide.png\nwait 320\nscreenshot " + shots +
            "/free-skip-over.png\ntapobject btn_OpenTask\nwaitobject closeBtn 5\nscreenshot " + shots +
            "/free-skip-orders.png\ntapobject closeBtn\nwait 2\n";
  ProcessResult run = Play(dir, profile, script);
  ExpectCleanRun(run);
  EXPECT_NE(run.err.find("[tutorial] KivFreeClearCd starts"), std::string::npos) << run.err;
  EXPECT_NE(run.err.find("[tutorial] KivFreeClearCd ends: its target is hidden"), std::string::npos) << run.err;
  EXPECT_EQ(Value(ReadStore(profile + "/native.db"), "SaveKey_Tutorial_ClearCD"), "1") << "it was shown, so it is seen";
}

// The order panel closed and the board left before the guide back to the orders was due: it is
// not started over the main menu and stays unseen; the next close of the orders on the board shows
// it, and its tap opens the orders.
TEST(GuideLockSessionTest, TheGuideBackToTheOrdersWaitsForTheBoard) {
  TempDir dir;
  const std::string profile = FreshProfile(dir);
  ASSERT_TRUE(MarkTutorialsSeen(profile + "/native.db", {"Tutorial_KivTask", "Tutorial_KivGetReward"}));
  const std::string shots = Shots();
  const std::string script =
      "wait 20\ntapobject Btn_Start\nwait 3\ndragcell 2 7 3 7 0.5\nwait 1.5\ntapobject btn_OpenTask\nwait 5\n"
      "tapobject closeBtn\nwait 0.4\ntapobject btn_Close\nwait 3\nscreenshot " +
      shots +
      "/get-reward-menu.png\n"
      // The main menu takes taps: the board opens again.
      "tapobject Btn_Start\nwaitobject btn_OpenTask 5\nwait 2\ntapobject btn_OpenTask\nwait 2\ntapobject closeBtn\n"
      "wait 2\nscreenshot " +
      shots + "/get-reward-guide.png\ntapobject btn_OpenTask\nwaitobject closeBtn 5\nwait 1\n";
  ProcessResult run = Play(dir, profile, script);
  ExpectCleanRun(run);
  EXPECT_NE(run.err.find("[tutorial] KivGetReward not started"), std::string::npos) << run.err;
  const auto store = ReadStore(profile + "/native.db");
  EXPECT_EQ(Value(store, "Tutorial_KivTask"), "1");
  EXPECT_EQ(Value(store, "Tutorial_KivGetReward"), "1") << "shown on the board the second time";
}

// The first chest to open has its guide; the tap through it starts the chest's wait, and the
// free-skip guide, asked while the chest's guide still fades out, follows it: its Free tap opens the
// chest for no gems.
TEST(GuideLockSessionTest, TheFreeSkipGuideFollowsTheFirstChestsGuide) {
  TempDir dir;
  const std::string profile = FreshProfile(dir);
  const std::string db = profile + "/native.db";
  ASSERT_TRUE(AtLevel(profile, 2, {"2_1", "2_2", "2_3"}));
  json board = json::parse(ReadStore(db).at("LevelData_MergeMapConfig"));
  board.push_back({{"name", "Chest_1"}, {"x", 4}, {"y", 7}});
  ASSERT_TRUE(Exec(db, "UPDATE kv SET text = ?1 WHERE key = 'LevelData_MergeMapConfig'", board.dump()));
  ASSERT_TRUE(MarkTutorialsSeen(db));
  const std::string gems = ReadStore(db).at("Currency_Gems");
  const std::string shots = Shots();
  ProcessResult run = Play(dir, profile,
                           "wait 20\ntapobject Btn_Start\nwait 3\ntapcell 4 7\nwait 2\ntapobject btn_OpenBox\nwait 2\n"
                           "screenshot " +
                               shots + "/free-skip-after-chest.png\ntapobject btn_ClearCDbyGem\nwait 2\n");
  ExpectCleanRun(run);
  for (const char* guide : {"MergeOpenBox", "KivFreeClearCd"})
    EXPECT_NE(run.err.find(std::string("[tutorial] ") + guide + " starts"), std::string::npos) << run.err;
  const auto store = ReadStore(db);
  EXPECT_EQ(Value(store, "SaveKey_Tutorial_OpenBox"), "1");
  EXPECT_EQ(Value(store, "SaveKey_Tutorial_ClearCD"), "1");
  EXPECT_EQ(Value(store, "Currency_Gems"), gems) << "the first skip is free";
  json saved = json::parse(Value(store, "LevelData_MergeMapConfig"));
  bool open = false;
  for (const json& item : saved)
    if (item.value("x", 0) == 4 && item.value("y", 0) == 7)
      open = item.value("boxOpen", false) && !item.contains("boxDelay");
  EXPECT_TRUE(open) << "the chest opened without its wait: " << saved.dump();
}

// Level 3 completed with the star chest full: the guide to the chest runs on the main menu, and the
// rating prompt due at level 4 waits until it and the chest's own guide are over, instead of opening
// over the chest under the dim; both guides are followed, then the prompt closes and the menu plays.
TEST(GuideLockSessionTest, TheRatingPromptWaitsForTheStarChestGuides) {
  TempDir dir;
  const std::string profile = FreshProfile(dir);
  const std::string db = profile + "/native.db";
  ASSERT_TRUE(AtLevel(profile, 3, {"3_3"}, 3));
  json board = json::parse(ReadStore(db).at("LevelData_MergeMapConfig"));
  board.push_back({{"name", "GardenTool_3"}, {"x", 2}, {"y", 5}});
  ASSERT_TRUE(Exec(db, "UPDATE kv SET text = ?1 WHERE key = 'LevelData_MergeMapConfig'", board.dump()));
  // The level-end guide points at a button level 3 no longer shows: refused, it stays unseen.
  ASSERT_TRUE(MarkTutorialsSeen(db, {"Tutorial_KivStarChest1", "Tutorial_KivEndLevel"}));
  const std::string shots = Shots();
  const std::string script =
      // The last order, the level's completion and reward, the jigsaw's Continue back to the menu.
      "wait 20\ntapobject Btn_Start\nwait 3\ntapobject btn_Complete\nwait 4\ntapobject btn_OpenTask\nwait 1.5\n"
      "tapobject singleCompleteBtn\nwait 2.5\ntapobject btnClose\nwait 13\ntapobject btn_Continue\nwait 3\n"
      "screenshot " +
      shots +
      "/star-chest-guide.png\ntapobject Btn_StarChest\nwait 2\ntapobject btnOpen\nwait 6\n"
      "tapobject btnNoDouble\nwaitobject btn_Star0 6\nwait 1\nscreenshot " +
      shots +
      "/rating-prompt.png\n"
      "tapobject btn_Close\nwait 2\ntapobject Btn_Start\nwaitobject btn_OpenTask 5\nwait 1\n";
  ProcessResult run = Play(dir, profile, script);
  ExpectCleanRun(run);
  for (const char* guide : {"KivStarChest1", "KivStarChest2"})
    EXPECT_NE(run.err.find(std::string("[tutorial] ") + guide + " starts"), std::string::npos) << run.err;
  EXPECT_EQ(run.err.find(" ends: "), std::string::npos) << "a guide was cut short:\n" << run.err;
  const auto store = ReadStore(db);
  EXPECT_EQ(Value(store, "Tutorial_KivStarChest1"), "1");
  EXPECT_NE(run.err.find("[tutorial] KivEndLevel not started"), std::string::npos) << run.err;
  EXPECT_NE(Value(store, "Tutorial_KivEndLevel"), "1");
  EXPECT_EQ(Value(store, "StarRewardLastGotID"), "1") << "the chest was opened through the guide";
}

}  // namespace
}  // namespace kastel::test
