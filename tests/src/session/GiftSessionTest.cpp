// A starter gift met and bought by the real executable: the level that unlocks it is finished on the
// board, the main menu offers the gift at the next start, and its buy button pays through the
// stand-in's store. The wallet, the gift queue and the store are then read as a player's machine
// holds them, after a restart too; one run is killed right after the tap, before the store answered.
#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <signal.h>
#include <sqlite3.h>

#include "SessionSupport.h"
#include "harness/Harness.h"

namespace kastel::test {
namespace {

using nlohmann::json;

ProcessResult RunGame(const std::string& profile, const std::vector<std::string>& extra, const std::string& errFile) {
  std::vector<std::string> argv = {KASTEL_KASTEL_EXE, "--headless", "--virtual-time", "--profile", profile};
  argv.insert(argv.end(), extra.begin(), extra.end());
  return RunProcess(argv, kEnv, errFile);
}

// Level 3 (whose completion unlocks the starter gift) with its last order's item on the board.
bool AtLevelThreesLastOrder(const std::string& profile) {
  const std::string db = profile + "/native.db";
  json goals = {{"curLevelIndex", 3},
                {"finalTaskId", "3_final"},
                {"YellowStarNum", 0},
                {"IsCompleteAllChapter", false},
                {"leftTaskIdList", {"3_3"}}};
  json board = json::parse(ReadStore(db).at("LevelData_MergeMapConfig"));
  board.push_back({{"name", "GardenTool_3"}, {"x", 2}, {"y", 5}});
  return Exec(db, "UPDATE kv SET text = ?1 WHERE key = 'GoalsTask'", goals.dump()) &&
         Exec(db, "UPDATE kv SET number = 3 WHERE key = 'SaveKey_curLV'") &&
         Exec(db, "UPDATE kv SET text = ?1 WHERE key = 'LevelData_MergeMapConfig'", board.dump());
}

json Queue(const std::map<std::string, std::string>& store) {
  auto it = store.find("GiftPackage");
  return it == store.end() ? json() : json::parse(it->second)["GiftIndexList"];
}
int Number(const std::map<std::string, std::string>& store, const char* key) {
  return std::stoi(store.at(key));
}

TEST(GiftSessionTest, AStarterGiftIsOfferedAfterItsLevelAndBoughtOnce) {
  struct Case {
    const char* name;
    const char* billing;  // the stand-in's billing controls for the run that buys
  } cases[] = {{"bought", "{}"}, {"killed-before-the-answer", R"({"kill_frames_after_pay": 2})"}};
  const std::string shots = std::filesystem::absolute("gift-shots").string();
  std::filesystem::create_directories(shots);
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const std::string profile = dir.path() + "/profile";
    ASSERT_EQ(0, RunGame(profile, {"--frames", "300"}, dir.path() + "/err0.txt").status);
    ASSERT_TRUE(AtLevelThreesLastOrder(profile));
    ASSERT_TRUE(MarkTutorialsSeen(profile + "/native.db"));

    // The last order handed in and the level's reward taken: the gift is queued with its window.
    std::ofstream(dir.path() + "/level.txt")
        << "wait 20\ntapobject Btn_Start\nwait 3\ntapobject btn_Complete\nwait 4\n"
           "tapobject btn_OpenTask\nwait 1.5\ntapobject singleCompleteBtn\nwait 2.5\n"
           "tapobject btnClose\nwait 6\n";
    ProcessResult level = RunGame(profile, {"--script", dir.path() + "/level.txt"}, dir.path() + "/err1.txt");
    ASSERT_EQ(0, level.status) << level.err;
    EXPECT_EQ(level.err.find("script line"), std::string::npos) << level.err;
    auto before = ReadStore(profile + "/native.db");
    ASSERT_EQ(json({1001}), Queue(before));

    // The next start: the main menu offers it; the player buys it.
    std::ofstream(profile + "/native.json", std::ios::trunc) << "{\"billing\": " << c.billing << "}\n";
    const std::string tag = shots + "/" + c.name;
    std::ofstream(dir.path() + "/buy.txt") << "wait 20\nscreenshot " + tag +
                                                  "-offer.png\ntapobject btn_Buy\nwait 4\n"
                                                  "screenshot " +
                                                  tag + "-bought.png\n";
    ProcessResult buy = RunGame(profile, {"--script", dir.path() + "/buy.txt"}, dir.path() + "/err2.txt");
    bool killed = std::string(c.billing) != "{}";
    EXPECT_EQ(killed ? 128 + SIGKILL : 0, buy.status) << buy.err;
    EXPECT_EQ(buy.err.find("script line"), std::string::npos) << buy.err;
    EXPECT_TRUE(std::filesystem::exists(tag + "-offer.png"));

    // Restarted twice: a purchase the kill left unanswered is granted then; nothing twice.
    std::ofstream(profile + "/native.json", std::ios::trunc) << "{}\n";
    for (int run = 3; run <= 4; ++run) {
      ASSERT_EQ(0, RunGame(profile, {"--seconds", "20"}, dir.path() + "/err" + std::to_string(run) + ".txt").status);
      auto after = ReadStore(profile + "/native.db");
      EXPECT_EQ(Number(before, "Currency_Gems") + 200, Number(after, "Currency_Gems")) << "run " << run;
      EXPECT_EQ(Number(before, "Currency_Coins") + 1000, Number(after, "Currency_Coins")) << "run " << run;
      EXPECT_EQ(json::array(), Queue(after)) << "run " << run << ": the bought gift is on sale no more";
      EXPECT_EQ(0, Unconsumed(profile + "/native.db")) << "run " << run;
    }
  }
}

// The advert removal offer after an energy advert: the popup opens when the advert counter then stands
// at 1 (1, 51, 101, ...), and its buy button books the removal; at 2 it does not open.
TEST(GiftSessionTest, TheAdvertRemovalOfferFollowsTheFirstEnergyAdvert) {
  struct Case {
    const char* name;
    int countBefore;  // "showADCount" before the advert
    bool offered;
  } cases[] = {{"first-advert", 0, true}, {"second-advert", 1, false}};
  const std::string shots = std::filesystem::absolute("gift-shots").string();
  std::filesystem::create_directories(shots);
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const std::string profile = dir.path() + "/profile";
    ASSERT_EQ(0, RunGame(profile, {"--frames", "300"}, dir.path() + "/err0.txt").status);
    const std::string db = profile + "/native.db";
    ASSERT_TRUE(Exec(db, "UPDATE kv SET number = 0 WHERE key = 'Currency_Energy'"));
    ASSERT_TRUE(
        Exec(db, "INSERT OR REPLACE INTO kv (collection, key, type, number, text) VALUES ('', 'showADCount', 1, " +
                     std::to_string(c.countBefore) + ", NULL)"));
    ASSERT_TRUE(MarkTutorialsSeen(db));
    // A producer tapped without energy opens the energy popup; its advert card is watched and the
    // advert's energy taken.
    const std::string tag = shots + "/" + c.name;
    std::ofstream(dir.path() + "/ad.txt")
        << "wait 20\ntapobject Btn_Start\nwait 3\ntapcell 5 8\nwait 0.5\ntapcell 5 8\n"
           "wait 1.5\ntapobject btn_AD\nwait 8\ntap 540 1500\nwait 3\nscreenshot " +
               tag +
               ".png\n"
               "tapobject btn_buyAD\nwait 4\n";
    ProcessResult run = RunGame(profile, {"--script", dir.path() + "/ad.txt"}, dir.path() + "/err1.txt");
    ASSERT_EQ(0, run.status) << run.err;
    // Without the offer its buy button is nowhere to tap.
    EXPECT_EQ(!c.offered, run.err.find("script line") != std::string::npos) << run.err;
    auto store = ReadStore(db);
    EXPECT_EQ(std::to_string(c.countBefore + 1), store.at("showADCount"));
    auto buy = store.find("BuyADTime");
    bool booked = buy != store.end() && buy->second.find("1/1/0001") == std::string::npos;
    EXPECT_EQ(c.offered, booked) << (buy == store.end() ? "absent" : buy->second);
  }
}

}  // namespace
}  // namespace kastel::test
