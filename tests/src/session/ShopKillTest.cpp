// A shop purchase for coins or gems is one step: the real executable, fed its script down a pipe,
// buys the daily energy battery on the shop page and is killed at a moment after the tap. The next
// start finds the payment, the bought count and the battery in the reward box all saved, or none.
#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <sys/stat.h>
#include <unistd.h>

#include "SessionScripts.h"
#include "SessionSupport.h"
#include "game/CurrencyID.h"
#include "harness/Harness.h"

namespace kastel::test {
namespace {

// From the first board (through its guide) to the shop page's daily deals, dragged to slowly; the
// battery's price button then is at 879 1460.
const std::string kToDailyDeals = "wait 24\n" + SessionScript("first-board-guide.script") + R"(tapobject btn_Close
wait 4
tapobject Tab0
wait 3
drag 540 1500 540 700 6
wait 2
drag 540 1500 540 700 6
wait 2
drag 540 1500 540 700 6
wait 2
)";

int Count(const nlohmann::json& list, const std::string& name) {
  int n = 0;
  if (list.is_array())
    for (auto& v : list) n += v == name;
  return n;
}

TEST(ShopKillTest, AKillAfterTheTapLeavesTheWholePurchaseOrNone) {
  struct Case {
    const char* name;
    const char* afterTap;  // what the game plays after the tap, before it is killed
    bool saved;            // the tap's frame has surely ended
  } cases[] = {
      {"in the frames right after the tap", "", false},
      {"while the battery flies", "wait 0.3\n", true},
      {"well after", "wait 3\n", true},
  };
  TempDir dir;
  const size_t n = std::size(cases);
  std::vector<std::string> profiles;
  std::vector<pid_t> pids;
  std::vector<std::unique_ptr<std::ofstream>> pipes;
  // Side by side, each on its own profile; the screenshot marks the moment, after which the game
  // waits for a next line that never comes.
  for (size_t i = 0; i < n; ++i) {
    const std::string profile = dir.path() + "/" + std::to_string(i);
    std::filesystem::create_directories(profile);
    const std::string pipe = profile + "/play.pipe";
    ASSERT_EQ(0, mkfifo(pipe.c_str(), 0600));
    profiles.push_back(profile);
    pids.push_back(
        StartProcess({KASTEL_KASTEL_EXE, "--headless", "--virtual-time", "--profile", profile, "--script", pipe},
                     profile + "/err1.txt"));
    pipes.push_back(std::make_unique<std::ofstream>(pipe));
    *pipes.back() << kToDailyDeals << "tap 879 1460\n"
                  << cases[i].afterTap << "screenshot " << profile << "/mark.png\n"
                  << std::flush;
  }
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(300);
  for (size_t i = 0; i < n; ++i) {
    const std::string mark = profiles[i] + "/mark.png";
    while (!std::filesystem::exists(mark) && std::chrono::steady_clock::now() < until)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    kill(pids[i], SIGKILL);
    EXPECT_TRUE(std::filesystem::exists(mark)) << cases[i].name << "\n" << FileText(profiles[i] + "/err1.txt");
  }
  for (size_t i = 0; i < n; ++i) EXPECT_EQ(128 + SIGKILL, WaitProcess(pids[i])) << cases[i].name;
  pipes.clear();
  pids.clear();
  for (auto& profile : profiles)
    pids.push_back(
        StartProcess({KASTEL_KASTEL_EXE, "--headless", "--virtual-time", "--profile", profile, "--seconds", "5"},
                     profile + "/err2.txt"));
  for (size_t i = 0; i < n; ++i) {
    SCOPED_TRACE(cases[i].name);
    ASSERT_EQ(0, WaitProcess(pids[i])) << FileText(profiles[i] + "/err2.txt");
    const auto store = ReadStore(profiles[i] + "/native.db");
    nlohmann::json daily =
        nlohmann::json::parse(store.count("Shop_Daily") ? store.at("Shop_Daily") : "", nullptr, false);
    nlohmann::json battery;
    if (daily.is_array())
      for (auto& p : daily)
        if (p.value("saveID", "") == "daily_energy") battery = p;
    ASSERT_TRUE(battery.is_object()) << "no daily battery saved";
    const int bought = battery.value("todayBuyCount", -1);
    const bool forGems = battery.value("currencyID", 0) == static_cast<int>(CurrencyID::Gems);
    nlohmann::json box =
        nlohmann::json::parse(store.count("RewardBox_Reward") ? store.at("RewardBox_Reward") : "{}", nullptr, false);
    const int inBox = box.is_object() && box.contains("mainLine") ? Count(box["mainLine"], "Energy_2") : 0;
    // Bought once or not at all; once the tap's frame has ended, bought.
    EXPECT_TRUE(bought == 1 || (bought == 0 && !cases[i].saved)) << bought;
    EXPECT_EQ(inBox, bought) << "the battery and the bought count disagree";
    EXPECT_EQ(store.count("Currency_Coins") ? store.at("Currency_Coins") : "-",
              std::to_string(forGems ? 100 : 100 - 12 * bought));
    EXPECT_EQ(store.count("Currency_Gems") ? store.at("Currency_Gems") : "-",
              std::to_string(forGems ? 100 - 12 * bought : 100));
  }
}

}  // namespace
}  // namespace kastel::test
