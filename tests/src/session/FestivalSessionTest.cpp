// A level-9 player, played by the real executable on Christmas Day 2023 (--date): from the play page
// into the Christmas ladder, onto the festival board, one merge and the first festival order
// delivered; back on the ladder, the first milestone claimed free, the luxury track bought and the
// same milestone claimed on it. The store must then hold the score, both claims and their rewards.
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

// Moves a fresh profile's player to level 9 with 500 gems and past the guides, as such a player has
// it stored.
bool AtLevelNine(const std::string& dbPath) {
  sqlite3* db = nullptr;
  if (sqlite3_open(dbPath.c_str(), &db) != SQLITE_OK) return false;
  const char* sql =
      "UPDATE kv SET text = '{\"curLevelIndex\":9,\"finalTaskId\":\"9_final\",\"YellowStarNum\":0,"
      "\"IsCompleteAllChapter\":false,\"leftTaskIdList\":[\"9_1\",\"9_2\",\"9_3\"]}' WHERE key = 'GoalsTask';"
      "UPDATE kv SET number = 9 WHERE key = 'SaveKey_curLV';"
      "UPDATE kv SET number = 500 WHERE key = 'Currency_Gems';";
  bool ok = sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK && sqlite3_changes(db) == 1;
  sqlite3_close(db);
  return ok && MarkTutorialsSeen(dbPath);
}

const char* kScript = R"(# the main menu once loading is done
wait 20
tapobject btn_Christmas
wait 1.5
screenshot SHOTS/1-christmas-ladder.png
tapobject btn_Enter
wait 3
screenshot SHOTS/2-christmas-board.png
dragcell 3 5 4 5 0.5
wait 1.5
tap 540 1540
wait 1
screenshot SHOTS/3-order-met.png
tapobject btn_Complete
wait 3
tapobject btn_Close
wait 2
tapobject btn_Christmas
wait 1.5
tapobject btn_Claim
wait 1
tapobject btn_Buy
wait 1
tapobject btn_Claim
wait 1
screenshot SHOTS/4-both-claimed.png
wait 1
)";

TEST(FestivalSessionTest, AChristmasPlayerDeliversAFestivalOrderAndClaimsOnBothTracks) {
  TempDir dir;
  const std::string profile = dir.path() + "/profile";
  const std::string shots = std::filesystem::absolute("festival-shots").string();
  std::filesystem::create_directories(shots);
  std::string script = kScript;
  for (size_t p; (p = script.find("SHOTS")) != std::string::npos;) script.replace(p, 5, shots);
  std::ofstream(dir.path() + "/session.txt") << script;
  const std::string christmas = "2023-12-25T12:00:00Z";

  ProcessResult first = RunProcess(
      {KASTEL_KASTEL_EXE, "--headless", "--virtual-time", "--profile", profile, "--frames", "300", "--date", christmas},
      kEnv, dir.path() + "/err0.txt");
  ASSERT_EQ(first.status, 0) << first.err;
  ASSERT_TRUE(AtLevelNine(profile + "/native.db"));

  ProcessResult run = RunProcess({KASTEL_KASTEL_EXE, "--headless", "--virtual-time", "--profile", profile, "--script",
                                  dir.path() + "/session.txt", "--date", christmas},
                                 kEnv, dir.path() + "/err1.txt");
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err.find("script line"), std::string::npos) << "a scripted step found nothing to act on:\n" << run.err;
  EXPECT_EQ(run.err.find("[error]"), std::string::npos) << run.err;

  const auto store = ReadStore(profile + "/native.db");
  ASSERT_TRUE(store.count("FestivalData"));
  json christmasRecord = json::parse(store.at("FestivalData"), nullptr, false)["christmas"];
  EXPECT_EQ(christmasRecord["score"], 20) << christmasRecord.dump();
  EXPECT_EQ(christmasRecord["taskIds"], json::array({"2002"})) << christmasRecord.dump();
  EXPECT_EQ(christmasRecord["claimIndexs"], json::array({20})) << christmasRecord.dump();
  EXPECT_EQ(christmasRecord["gemClaimIndexs"], json::array({20})) << christmasRecord.dump();
  EXPECT_EQ(christmasRecord["gemBuy"], true);
  // 100 to start, 20 from the order, 50 from the free milestone; 500 - 120 for the track + 5 from it.
  EXPECT_EQ(store.at("Currency_Coins"), "170");
  EXPECT_EQ(store.at("Currency_Gems"), "385");
}

}  // namespace
}  // namespace kastel::test
