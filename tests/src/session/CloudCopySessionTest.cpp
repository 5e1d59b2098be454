// The account's cloud copy changed in the cloud file behind the game's back, then the real
// executable starts and the player accepts the copy the start-up check offers: counters out of
// range arrive bounded, and a copy that can't be read, is too large or comes from a newer app
// version changes nothing, locally or in the cloud.
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <sqlite3.h>

#include "SessionSupport.h"
#include "harness/Harness.h"

namespace kastel::test {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

std::string CloudText(const std::string& cloudFile) {
  std::string text;
  sqlite3* db = nullptr;
  sqlite3_open_v2(cloudFile.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
  sqlite3_stmt* st = nullptr;
  sqlite3_prepare_v2(db, "SELECT json FROM documents WHERE collection = 'player_data'", -1, &st, nullptr);
  if (sqlite3_step(st) == SQLITE_ROW) text = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
  sqlite3_finalize(st);
  sqlite3_close(db);
  return text;
}

void SetCloudText(const std::string& cloudFile, const std::string& text) {
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(cloudFile.c_str(), &db), SQLITE_OK);
  sqlite3_stmt* st = nullptr;
  sqlite3_prepare_v2(db, "UPDATE documents SET json = ?1, writer = 'other-device' WHERE collection = 'player_data'", -1,
                     &st, nullptr);
  sqlite3_bind_text(st, 1, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
  ASSERT_EQ(sqlite3_step(st), SQLITE_DONE);
  ASSERT_EQ(sqlite3_changes(db), 1);
  sqlite3_finalize(st);
  sqlite3_close(db);
}

TEST(CloudCopySessionTest, ACloudCopyArrivesBoundedOrNotAtAll) {
  TempDir dir;
  // A first start signs in and uploads the new player's document.
  const std::string base = dir.path() + "/base";
  ProcessResult first =
      RunProcess({KASTEL_KASTEL_EXE, "--headless", "--virtual-time", "--profile", base, "--seconds", "4"}, kEnv,
                 dir.path() + "/base.err");
  ASSERT_EQ(first.status, 0) << first.err;
  const json doc = json::parse(CloudText(base + "/cloud.db"));
  ASSERT_TRUE(doc.is_object());
  ASSERT_EQ(ReadStore(base + "/native.db").at("Currency_Coins"), "100");

  auto with = [&](json changes) {
    json d = doc;
    for (auto& [k, v] : changes.items()) d[k] = v;
    return d.dump();
  };
  struct Case {
    const char* name;
    std::string cloud;
    std::map<std::string, std::string> local;  // after the run
    const char* logged;
  };
  const std::vector<Case> cases = {
      {"out of range",
       with({{"Experience", 50}, {"currencies", {{"Coins", -500}, {"Gems", 2147483647}, {"Energy", 2147483647}}}}),
       {{"PlayerData_Exp", "50"}, {"Currency_Coins", "0"}, {"Currency_Gems", "99999999"}, {"Currency_Energy", "99999"}},
       "currencies.Gems 2147483647 is outside 0..99999999; 99999999 is used"},
      {"a newer app version",
       with({{"Experience", 50}, {"app_version", "9.0.0"}, {"currencies", {{"Coins", 777}}}}),
       {{"Currency_Coins", "100"}},
       "written by a newer app version (9.0.0)"},
      {"too large",
       with({{"Experience", 50}, {"padding", std::string(2 << 20, 'x')}}),
       {{"Currency_Coins", "100"}},
       "more than the 1048576"},
      {"not JSON", "{\"Experience\": 50, \"currencies\": ", {{"Currency_Coins", "100"}}, "is not JSON"},
  };
  std::ofstream(dir.path() + "/accept.txt") << "wait 8\ntapobject btnOK\nwait 6\n";
  // The cases play side by side, each on its own copy of the profile and its cloud.
  std::vector<pid_t> runs;
  for (size_t i = 0; i < cases.size(); ++i) {
    const std::string p = dir.path() + "/case" + std::to_string(i);
    fs::copy(base, p, fs::copy_options::recursive);
    fs::remove(p + "/kastel.lock");
    SetCloudText(p + "/cloud.db", cases[i].cloud);
    pid_t pid = fork();
    if (pid == 0) {
      RunWithScript(p, dir.path() + "/accept.txt", p + ".err");
      _exit(0);
    }
    runs.push_back(pid);
  }
  for (pid_t pid : runs) waitpid(pid, nullptr, 0);
  for (size_t i = 0; i < cases.size(); ++i) {
    const Case& c = cases[i];
    const std::string p = dir.path() + "/case" + std::to_string(i);
    const std::string err = FileText(p + ".err");
    const auto store = ReadStore(p + "/native.db");
    for (const auto& [key, value] : c.local)
      EXPECT_EQ(store.count(key) ? store.at(key) : "-", value) << c.name << ": " << key;
    EXPECT_NE(err.find(c.logged), std::string::npos) << c.name << "\n" << err.substr(0, 20000);
    if (c.local.size() == 1)
      EXPECT_EQ(CloudText(p + "/cloud.db"), c.cloud) << c.name << ": the cloud copy was written over";
  }
}

}  // namespace
}  // namespace kastel::test
