// A gem pack bought by the real executable whose process is killed at a moment after the tap, then
// started twice more: the pack is credited exactly once and the store owes nothing in the end.
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include "SessionScripts.h"
#include "SessionSupport.h"
#include "harness/Harness.h"

namespace kastel::test {
namespace {

const std::string kBuyScript = FirstGemPackScript();

TEST(PurchaseKillTest, AKillAtAnyMomentAfterTheTapCreditsThePackOnce) {
  struct Case {
    const char* name;
    const char* kill;  // the stand-in's billing controls for the first run
  } cases[] = {
      {"before-the-answer", R"({"kill_frames_after_pay": 2})"},
      {"at-the-consume-call", R"({"kill_at": "consume"})"},
      {"right-after-the-consume", R"({"kill_at": "consumed"})"},
      {"well-after", R"({"kill_frames_after_pay": 40})"},
  };
  TempDir dir;
  std::ofstream(dir.path() + "/buy.txt") << kBuyScript;
  std::vector<std::string> profiles;
  std::vector<pid_t> pids;
  // The first runs go side by side, each on its own profile, killed by the stand-in's drill.
  for (auto& c : cases) {
    std::string profile = dir.path() + "/" + c.name;
    std::filesystem::create_directories(profile);
    std::ofstream(profile + "/native.json") << "{\"billing\": " << c.kill << "}\n";
    profiles.push_back(profile);
    pids.push_back(StartProcess(
        {KASTEL_KASTEL_EXE, "--headless", "--virtual-time", "--profile", profile, "--script", dir.path() + "/buy.txt"},
        profile + "/err1.txt"));
  }
  for (size_t i = 0; i < pids.size(); ++i)
    EXPECT_EQ(128 + SIGKILL, WaitProcess(pids[i])) << cases[i].name << ":\n" << FileText(profiles[i] + "/err1.txt");
  // Started twice more, plainly.
  for (int run = 2; run <= 3; ++run) {
    pids.clear();
    for (auto& profile : profiles) {
      std::ofstream(profile + "/native.json", std::ios::trunc) << "{}\n";
      pids.push_back(
          StartProcess({KASTEL_KASTEL_EXE, "--headless", "--virtual-time", "--profile", profile, "--seconds", "30"},
                       profile + "/err" + std::to_string(run) + ".txt"));
    }
    for (size_t i = 0; i < pids.size(); ++i) EXPECT_EQ(0, WaitProcess(pids[i])) << cases[i].name << " run " << run;
    for (size_t i = 0; i < profiles.size(); ++i) {
      SCOPED_TRACE(std::string(cases[i].name) + " after run " + std::to_string(run));
      const auto store = ReadStore(profiles[i] + "/native.db");
      // 100 to start with and the pack's 100, once.
      ASSERT_TRUE(store.count("Currency_Gems"));
      EXPECT_EQ("200", store.at("Currency_Gems"));
      EXPECT_EQ("1", store.count("player_pay_order") ? store.at("player_pay_order") : "");
      EXPECT_EQ(0, Unconsumed(profiles[i] + "/native.db"));
    }
  }
}

}  // namespace
}  // namespace kastel::test
