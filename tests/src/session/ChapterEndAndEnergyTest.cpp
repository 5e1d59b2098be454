// Two moments a player met as dead ends, played by the real executable on fixture profiles written
// through the store: a chapter's last level ends on the jigsaw's chapter card, and its Continue button
// (tapped by name or at its place on the screen) must lead back to the main menu; and a producer
// tapped with no energy left must open the energy popup, from which energy can be bought.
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

// The player stands at `level` with one order left, whose items lie on the board.
bool AtLastOrder(const std::string& profile, int level, const std::string& order, const std::string& item, int count) {
  const std::string db = profile + "/native.db";
  json goals = {{"curLevelIndex", level},
                {"finalTaskId", std::to_string(level) + "_final"},
                {"YellowStarNum", 0},
                {"IsCompleteAllChapter", false},
                {"leftTaskIdList", {order}}};
  json board = json::parse(ReadStore(db).at("LevelData_MergeMapConfig"));
  for (int i = 0; i < count; ++i) board.push_back({{"name", item}, {"x", 2 + i}, {"y", 5}});
  return Exec(db, "UPDATE kv SET text = ?1 WHERE key = 'GoalsTask'", goals.dump()) &&
         Exec(db, "UPDATE kv SET number = " + std::to_string(level) + " WHERE key = 'SaveKey_curLV'") &&
         Exec(db, "UPDATE kv SET text = ?1 WHERE key = 'LevelData_MergeMapConfig'", board.dump()) &&
         MarkTutorialsSeen(db);
}

ProcessResult Play(const TempDir& dir, const std::string& profile, const std::string& script) {
  std::ofstream(dir.path() + "/session.txt") << script;
  return RunWithScript(profile, dir.path() + "/session.txt", dir.path() + "/err1.txt");
}

struct ChapterEnd {
  int level;
  const char* order;
  const char* item;
  int count;
  const char* continueTap;  // by name, or at the button's place on the screen
};

class ChapterEndTest : public ::testing::TestWithParam<ChapterEnd> {};

TEST_P(ChapterEndTest, ContinueOnTheChapterCardLeadsToTheMainMenu) {
  const ChapterEnd& c = GetParam();
  TempDir dir;
  const std::string profile = FreshProfile(dir);
  ASSERT_TRUE(AtLastOrder(profile, c.level, c.order, c.item, c.count));
  const std::string shots = std::filesystem::absolute("chapter-end-shots").string();
  std::filesystem::create_directories(shots);
  const std::string tag =
      std::to_string(c.level) + (std::string(c.continueTap).rfind("tap ", 0) == 0 ? "-tap" : "-name");
  // The last order, the level's completion, its reward, then the jigsaw with the chapter card over it.
  std::string script = std::string("wait 20\ntapobject Btn_Start\nwait 3\ntapobject btn_Complete\nwait 4\n") +
                       "tapobject btn_OpenTask\nwait 1.5\ntapobject singleCompleteBtn\nwait 2.5\n" +
                       "tapobject btnClose\nwait 13\nscreenshot " + shots + "/" + tag + "-card.png\n" + c.continueTap +
                       "\nwait 3\nscreenshot " + shots + "/" + tag + "-menu.png\n" +
                       // Only the main menu has the play page's start button.
                       "tapobject Btn_Start\nwait 3\n";
  ProcessResult run = Play(dir, profile, script);
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err.find("script line"), std::string::npos) << "a scripted step found nothing to act on:\n" << run.err;

  const auto store = ReadStore(profile + "/native.db");
  json goals = json::parse(store.at("GoalsTask"));
  bool lastOfGame = c.level == 15;
  EXPECT_EQ(goals["curLevelIndex"], lastOfGame ? 15 : c.level + 1) << goals.dump();
  EXPECT_EQ(goals["IsCompleteAllChapter"], lastOfGame) << goals.dump();
}

INSTANTIATE_TEST_SUITE_P(LastLevels, ChapterEndTest,
                         ::testing::Values(ChapterEnd{5, "5_3", "Candy_3", 2, "tapobject btn_Continue"},
                                           ChapterEnd{5, "5_3", "Candy_3", 2, "tap 540 1760"},
                                           ChapterEnd{15, "15_3", "Desserts_7", 1, "tapobject btn_Continue"},
                                           ChapterEnd{15, "15_3", "Desserts_7", 1, "tap 540 1760"}),
                         [](const ::testing::TestParamInfo<ChapterEnd>& i) {
                           return "Level" + std::to_string(i.param.level) +
                                  (std::string(i.param.continueTap).rfind("tap ", 0) == 0 ? "TapAtButton"
                                                                                          : "TapByName");
                         });

TEST(EnergySessionTest, AProducerTappedWithoutEnergyOpensTheEnergyPopup) {
  TempDir dir;
  const std::string profile = FreshProfile(dir);
  ASSERT_TRUE(Exec(profile + "/native.db", "UPDATE kv SET number = 0 WHERE key = 'Currency_Energy'"));
  // The tool box is selected by the first tap and produces on the second; with no energy the popup
  // opens instead, and its energy button (the first buy is free) fills the bar.
  const std::string shots = std::filesystem::absolute("energy-shots").string();
  std::filesystem::create_directories(shots);
  ProcessResult run = Play(dir, profile,
                           "wait 20\ntapobject Btn_Start\nwait 3\ntapcell 5 8\nwait 0.5\ntapcell 5 8\nwait 1.5\n"
                           "screenshot " +
                               shots + "/energy-popup.png\ntapobject btn_CostGem\nwait 3\n");
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err.find("script line"), std::string::npos) << "a scripted step found nothing to act on:\n" << run.err;
  const auto store = ReadStore(profile + "/native.db");
  EXPECT_GE(std::stoi(store.at("Currency_Energy")), 100) << "the popup's energy button credited its energy";
}

}  // namespace
}  // namespace kastel::test
