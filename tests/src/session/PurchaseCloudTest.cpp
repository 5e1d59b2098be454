// A gem pack bought for money by the real executable reaches the account's cloud copy with the
// paid-order counters, with no save from the account panel: the processed purchase uploads. A run
// killed before the store's answer delivers the purchase at the next start, and uploads it then.
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <sqlite3.h>

#include "SessionScripts.h"
#include "SessionSupport.h"
#include "harness/Harness.h"

namespace kastel::test {
namespace {

const std::string kBuyScript = FirstGemPackScript();

// The account's cloud copy of the player document, as the profile's cloud file holds it.
nlohmann::json CloudCopy(const std::string& cloudFile) {
  nlohmann::json doc;
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(cloudFile.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db, "SELECT json FROM documents WHERE collection = 'player_data'", -1, &st, nullptr) ==
            SQLITE_OK &&
        sqlite3_step(st) == SQLITE_ROW)
      doc = nlohmann::json::parse(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)), nullptr, false);
    sqlite3_finalize(st);
  }
  sqlite3_close(db);
  return doc;
}

TEST(PurchaseCloudTest, AProcessedPurchaseIsUploadedWithThePaidOrderCounters) {
  struct Case {
    const char* name;
    const char* firstRun;  // the stand-in's settings of the buying run
    int firstStatus;
  } cases[] = {
      {"plain", "{}", 0},
      {"killed-before-the-answer", R"({"billing": {"kill_frames_after_pay": 2}})", 128 + SIGKILL},
      {"killed-at-the-consume-call", R"({"billing": {"kill_at": "consume"}})", 128 + SIGKILL},
  };
  TempDir dir;
  std::ofstream(dir.path() + "/buy.txt") << kBuyScript;
  std::vector<std::string> profiles;
  std::vector<pid_t> pids;
  for (auto& c : cases) {
    const std::string profile = dir.path() + "/" + c.name;
    std::filesystem::create_directories(profile);
    std::ofstream(profile + "/native.json") << c.firstRun;
    profiles.push_back(profile);
    pids.push_back(StartProcess(
        {KASTEL_KASTEL_EXE, "--headless", "--virtual-time", "--profile", profile, "--script", dir.path() + "/buy.txt"},
        profile + "/err1.txt"));
  }
  for (size_t i = 0; i < pids.size(); ++i)
    EXPECT_EQ(cases[i].firstStatus, WaitProcess(pids[i])) << cases[i].name << ":\n"
                                                          << FileText(profiles[i] + "/err1.txt");
  // The next start, left alone for half a minute (no periodic save falls in it).
  pids.clear();
  for (auto& profile : profiles) {
    std::ofstream(profile + "/native.json", std::ios::trunc) << "{}\n";
    pids.push_back(
        StartProcess({KASTEL_KASTEL_EXE, "--headless", "--virtual-time", "--profile", profile, "--seconds", "30"},
                     profile + "/err2.txt"));
  }
  for (size_t i = 0; i < pids.size(); ++i) EXPECT_EQ(0, WaitProcess(pids[i])) << cases[i].name;
  for (size_t i = 0; i < profiles.size(); ++i) {
    SCOPED_TRACE(cases[i].name);
    const auto store = ReadStore(profiles[i] + "/native.db");
    ASSERT_EQ(store.count("Currency_Gems") ? store.at("Currency_Gems") : "-", "200");
    const nlohmann::json doc = CloudCopy(profiles[i] + "/cloud.db");
    ASSERT_TRUE(doc.is_object()) << "no cloud copy";
    EXPECT_EQ(doc["currencies"].value("Gems", -1), 200) << "the purchase is not in the cloud copy";
    EXPECT_EQ(doc.value("pay_orders", std::string("-")), "1");
    EXPECT_EQ(doc.value("pay_total", std::string("-")), "0.99");
  }
}

}  // namespace
}  // namespace kastel::test
