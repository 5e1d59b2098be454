// A level-9 player, played by the real executable: from the dungeon page into the daily event's
// board, two merges of each aim (a first-found item's popup closed after each) and the row's complete button; then into
// the first dungeon, its target merged, the goal popup's complete button, and back on the dungeon page as it finishes.
// Only cell and object commands. The store must then hold both completions and their rewards once.
#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <sqlite3.h>

#include "SessionSupport.h"
#include "harness/Harness.h"

namespace kastel::test {
namespace {

using nlohmann::json;

const char* kScript = R"(# the main menu once loading is done
wait 20
tapobject Tab4
wait 1.5
screenshot SHOTS/1-dungeon-page.png
# the daily event's entry is the first on the page
tapobject btn_enter
wait 3
dragcell 2 4 3 4 0.5
wait 1.5
tap 540 1540
wait 1
dragcell 5 4 6 4 0.5
wait 1.5
tap 540 1540
wait 1
dragcell 3 4 6 4 0.5
wait 1.5
tap 540 1540
wait 1
dragcell 2 6 3 6 0.5
wait 1.5
tap 540 1540
wait 1
dragcell 5 6 6 6 0.5
wait 1.5
tap 540 1540
wait 1
dragcell 3 6 6 6 0.5
wait 1.5
tap 540 1540
wait 1
screenshot SHOTS/2-daily-goal-met.png
tapobject btn_Complete
wait 2.5
tap 540 1320
wait 5
tapobject Tab4
wait 1.5
tapobject btn_enter
wait 3
dragcell 2 4 3 4 0.5
wait 1.5
tap 540 1540
wait 1
dragcell 5 4 6 4 0.5
wait 1.5
tap 540 1540
wait 1
dragcell 3 4 6 4 0.5
wait 1.5
tap 540 1540
wait 1
screenshot SHOTS/3-dungeon-goal.png
tapobject btn_Complete
wait 1
tap 540 1320
wait 3.5
screenshot SHOTS/4-dungeon-finished.png
wait 4
)";

TEST(SideBoardSessionTest, ALevelNinePlayerFinishesTheDailyEventAndTheFirstDungeon) {
  TempDir dir;
  const std::string profile = dir.path() + "/profile";
  const std::string shots = std::filesystem::absolute("sideboard-shots").string();
  std::filesystem::create_directories(shots);
  std::string script = kScript;
  for (size_t p; (p = script.find("SHOTS")) != std::string::npos;) script.replace(p, 5, shots);
  std::ofstream(dir.path() + "/session.txt") << script;

  ProcessResult first = FirstStart(profile, dir.path() + "/err0.txt");
  ASSERT_EQ(first.status, 0) << first.err;
  ASSERT_TRUE(AtLevelNine(profile + "/native.db"));

  ProcessResult run = RunWithScript(profile, dir.path() + "/session.txt", dir.path() + "/err1.txt");
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err.find("script line"), std::string::npos) << "a scripted step found nothing to act on:\n" << run.err;
  for (const char* shot : {"1-dungeon-page", "2-daily-goal-met", "3-dungeon-goal", "4-dungeon-finished"})
    EXPECT_TRUE(std::filesystem::exists(shots + "/" + shot + ".png")) << shot;

  const auto store = ReadStore(profile + "/native.db");
  json daily = json::parse(store.at("Save_Key_DailyActiveSystem"), nullptr, false);
  EXPECT_EQ(daily["Daily_Type"], 13) << daily.dump();
  EXPECT_EQ(daily["IsComplete"], true) << daily.dump();
  EXPECT_EQ(store.at("CompletedDungeon"), R"(["dungeon1"])");
  // 100 to start, 55 from the daily event, 150 from the dungeon; 5 gems from the dungeon.
  EXPECT_EQ(store.at("Currency_Coins"), "305");
  EXPECT_EQ(store.at("Currency_Gems"), "105");
}

}  // namespace
}  // namespace kastel::test
