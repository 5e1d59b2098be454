// The order check mark on a side board, played by the real executable: a level-9 player enters the
// daily event's board, where no goal item lies yet, and merges up its first goal item, which then
// carries the mark (the script's tapobject finds only a shown mark).
#include <fstream>
#include <map>
#include <string>

#include <gtest/gtest.h>
#include <sqlite3.h>

#include "../session/SessionSupport.h"
#include "harness/Harness.h"

namespace kastel::test {
namespace {

TEST(GoalMarksSessionTest, TheDailyEventsGoalItemCarriesTheOrderMark) {
  TempDir dir;
  const std::string profile = dir.path() + "/profile";
  const std::map<std::string, std::string> env = {{"SDL_VIDEODRIVER", "dummy"}, {"SDL_AUDIODRIVER", "dummy"}};
  ProcessResult first = FirstStart(profile, dir.path() + "/err0.txt");
  ASSERT_EQ(first.status, 0) << first.err;
  ASSERT_TRUE(AtLevelNine(profile + "/native.db"));
  // Line 6 must find no mark (nothing the board wants lies on it yet); line 19 must find one.
  std::ofstream(dir.path() + "/marks.txt") << "wait 20\n"
                                              "tapobject Tab4\n"
                                              "wait 1.5\n"
                                              "tapobject btn_enter\n"
                                              "wait 3\n"
                                              "tapobject ItemState_Task\n"
                                              "dragcell 2 4 3 4 0.5\n"
                                              "wait 1.5\n"
                                              "tap 540 1540\n"
                                              "wait 1\n"
                                              "dragcell 5 4 6 4 0.5\n"
                                              "wait 1.5\n"
                                              "tap 540 1540\n"
                                              "wait 1\n"
                                              "dragcell 3 4 6 4 0.5\n"
                                              "wait 1.5\n"
                                              "tap 540 1540\n"
                                              "wait 1\n"
                                              "tapobject ItemState_Task\n"
                                              "wait 1\n";
  ProcessResult run = RunProcess(
      {KASTEL_KASTEL_EXE, "--headless", "--virtual-time", "--profile", profile, "--script", dir.path() + "/marks.txt"},
      env, dir.path() + "/err1.txt");
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.err.find("script line 6: no active object named 'ItemState_Task'"), std::string::npos) << run.err;
  EXPECT_EQ(run.err.find("script line 19:"), std::string::npos) << run.err;
  EXPECT_EQ(run.err.find("script line 7:"), std::string::npos) << run.err;
}

}  // namespace
}  // namespace kastel::test
