// The month card, played by the real executable on one profile over two UTC days: bought from the
// energy popup with the stand-in's simulated money, today's gift claimed at once, and the next day's
// gift claimed after a restart. The store is then read as a player's machine holds it.
#include <fstream>
#include <map>
#include <string>

#include <gtest/gtest.h>

#include "SessionScripts.h"
#include "SessionSupport.h"
#include "harness/Harness.h"

namespace kastel::test {
namespace {

// The energy counter of the top bar opens the energy popup; the month card sits at its foot (its buy
// button and, once bought, its claim button at the same place).
const std::string kFirstDay = R"(# the first board opens by itself, with its guide; back to the main menu
wait 24
)" + SessionScript("first-board-guide.script") +
                              R"(tapobject btn_Close
wait 4
tap 445 75
wait 3
# the month card's buy button ($4.99 locally)
tap 855 1720
wait 4
# the purchase's rewards popup, then the energy popup again and today's gift
tapobject btnClose
wait 3
tap 445 75
wait 3
tap 790 1720
wait 4
)";

const char* kNextDay = R"(wait 24
tap 445 75
wait 3
tap 790 1720
wait 4
)";

TEST(MonthCardSessionTest, BoughtInTheEnergyPopupAndClaimedOnTwoUtcDays) {
  TempDir dir;
  const std::string profile = dir.path() + "/profile";
  std::ofstream(dir.path() + "/day1.txt") << kFirstDay;
  std::ofstream(dir.path() + "/day2.txt") << kNextDay;
  const std::map<std::string, std::string> env = {{"SDL_VIDEODRIVER", "dummy"}, {"SDL_AUDIODRIVER", "dummy"}};
  struct Day {
    const char* script;
    const char* date;
    const char* gems;
    const char* claimDay;
  } days[] = {{"day1.txt", "2026-03-14T12:00:00Z", "370", "3/14/2026"},
              {"day2.txt", "2026-03-15T08:00:00Z", "380", "3/15/2026"}};
  for (auto& d : days) {
    SCOPED_TRACE(d.date);
    ProcessResult run = RunProcess({KASTEL_KASTEL_EXE, "--headless", "--virtual-time", "--date", d.date, "--profile",
                                    profile, "--script", dir.path() + "/" + d.script},
                                   env, dir.path() + "/err.txt");
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err.find("script line"), std::string::npos) << "a scripted step found nothing to act on:\n"
                                                              << run.err;
    const auto store = ReadStore(profile + "/native.db");
    // 100 to start with, 260 with the card, then 10 a day.
    ASSERT_TRUE(store.count("Currency_Gems"));
    EXPECT_EQ(store.at("Currency_Gems"), d.gems);
    ASSERT_TRUE(store.count("BuyMonthlyCardTime"));
    EXPECT_NE(store.at("BuyMonthlyCardTime").find("3/14/2026"), std::string::npos) << store.at("BuyMonthlyCardTime");
    ASSERT_TRUE(store.count("ReceiveRewardTime"));
    EXPECT_NE(store.at("ReceiveRewardTime").find(d.claimDay), std::string::npos) << store.at("ReceiveRewardTime");
  }
}

}  // namespace
}  // namespace kastel::test
