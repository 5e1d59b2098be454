// A new player's first session, played by the real executable on a fresh profile: loading, the first
// board, producing and merging, both orders of level 1, the level-complete popup and the jigsaw, the
// main menu, Start again and level 2's first order. Only cell and object commands, never pixels.
// The store is then read as a player's machine holds it, and a second start must find it as it was.
#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "SessionScripts.h"
#include "SessionSupport.h"
#include "harness/Harness.h"

namespace kastel::test {
namespace {

using nlohmann::json;

std::pair<int, int> Cell(int x, int y) {
  return {x, y};
}

// The main board's saved items by cell.
std::map<std::pair<int, int>, std::string> Board(const std::map<std::string, std::string>& store) {
  std::map<std::pair<int, int>, std::string> cells;
  auto it = store.find("LevelData_MergeMapConfig");
  if (it == store.end()) return cells;
  json list = json::parse(it->second, nullptr, false);
  if (!list.is_array()) return cells;
  for (const json& rec : list) cells[{rec.value("x", 0), rec.value("y", 0)}] = rec.value("name", "");
  return cells;
}

// Loading, then the first board opens by itself; level 1 played through the guides; Start again, the
// grown storage shown through its guide, and level 2's first order: two auxiliary tools.
std::string Script(const std::string& shots) {
  return "wait 1\nscreenshot " + shots + "/1-loading.png\nwait 13\nscreenshot " + shots + "/2-first-board.png\n" +
         SessionScript("level-one.script", shots) + "screenshot " + shots + R"(/5-main-menu.png
)" + SessionScript("level-two-start.script") +
         R"(tapcell 5 8
wait 1
dragcell 4 6 6 7 0.5
wait 1.5
tapobject btn_Complete
wait 4
)";
}

TEST(FirstSessionTest, ANewPlayerFinishesLevelOneAndStartsLevelTwo) {
  TempDir dir;
  const std::string profile = dir.path() + "/profile";
  // The five moments are kept beside the test program for a look by eye.
  const std::string shots = std::filesystem::absolute("session-shots").string();
  std::filesystem::create_directories(shots);
  std::ofstream(dir.path() + "/session.txt") << Script(shots);

  ProcessResult run = RunWithScript(profile, dir.path() + "/session.txt", dir.path() + "/err1.txt");
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err.find("script line"), std::string::npos) << "a scripted step found nothing to act on:\n" << run.err;
  for (const char* shot : {"1-loading", "2-first-board", "3-merge", "4-level-complete", "5-main-menu"})
    EXPECT_TRUE(std::filesystem::exists(shots + "/" + shot + ".png")) << shot;

  const auto store = ReadStore(profile + "/native.db");
  json goals = json::parse(store.count("GoalsTask") ? store.at("GoalsTask") : "", nullptr, false);
  ASSERT_TRUE(goals.is_object()) << "no order progress saved";
  EXPECT_EQ(goals["curLevelIndex"], 2) << goals.dump();
  EXPECT_EQ(goals["YellowStarNum"], 3) << "one star for each delivered order: " << goals.dump();
  EXPECT_EQ(goals["leftTaskIdList"], json::array({"2_1", "2_3"})) << goals.dump();
  // 100 to start, 10 + 10 for the orders of level 1, 30 for the level, 50 from the level chest the
  // guide points at, 15 for the order of level 2.
  EXPECT_EQ(store.at("Currency_Coins"), "215");
  EXPECT_EQ(store.at("Currency_Gems"), "102");
  EXPECT_EQ(store.at("PlayerData_Exp"), "10");
  auto board = Board(store);
  EXPECT_EQ(board[Cell(3, 8)], "Blender_4");
  EXPECT_EQ(board[Cell(5, 8)], "ToolBox_4");
  EXPECT_EQ(board[Cell(2, 7)], "Desserts_1") << "the guide's blender tap made a cookie where the merged one left";
  EXPECT_EQ(board.count(Cell(6, 7)), 0u) << "the delivered tool left the board";
  EXPECT_EQ(board[Cell(5, 7)], "GardenTool_1");

  // The wallet reports each coin gain and spend with the balance after it: followed from the first
  // 100, the reports end at the saved balance, one report for each gain above.
  int coins = 100, gains = 0;
  std::ifstream events(profile + "/native_events.jsonl");
  for (std::string line; std::getline(events, line);) {
    json e = json::parse(line, nullptr, false);
    if (!e.is_object() || !e.contains("args") || e["args"].size() < 4 || e["args"][0] != "Coins") continue;
    std::string method = e.value("method", "");
    if (method != "earnVirtualCurrency" && method != "spendVirtualCurrency") continue;
    int amount = e["args"][2].get<int>();
    coins += method == "earnVirtualCurrency" ? amount : -amount;
    gains += method == "earnVirtualCurrency";
    EXPECT_EQ(e["args"][3].get<int>(), coins) << line;
  }
  EXPECT_EQ(std::to_string(coins), store.at("Currency_Coins"));
  EXPECT_EQ(gains, 5);

  // A second start on the same profile finds everything as it was left.
  ProcessResult again =
      RunProcess({KASTEL_KASTEL_EXE, "--headless", "--virtual-time", "--profile", profile, "--seconds", "26"}, kEnv,
                 dir.path() + "/err2.txt");
  ASSERT_EQ(again.status, 0) << again.err;
  // A healthy start logs no error, and no localisation term is defined twice.
  EXPECT_EQ(again.err.find("[error]"), std::string::npos) << again.err;
  EXPECT_EQ(again.err.find("differs from an earlier file"), std::string::npos) << again.err;
  const auto after = ReadStore(profile + "/native.db");
  for (const char* key : {"GoalsTask", "Currency_Coins", "Currency_Gems", "PlayerData_Exp"})
    EXPECT_EQ(after.count(key) ? after.at(key) : "", store.at(key)) << key;
  EXPECT_EQ(Board(after), board);
}

}  // namespace
}  // namespace kastel::test
