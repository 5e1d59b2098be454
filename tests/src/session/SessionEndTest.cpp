// The end of a session, run by the real executable: whether the process frees its whole scene or
// ends at once after its last save (the release build's way), what the player did in the last
// seconds is on disk, the stores are closed and the log is complete. Both endings run on every case.
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <signal.h>

#include "SessionScripts.h"
#include "SessionSupport.h"
#include "harness/Harness.h"

namespace kastel::test {
namespace {

using nlohmann::json;

// The saved item of the main board at a cell, or "".
std::string BoardItem(const std::map<std::string, std::string>& store, int x, int y) {
  auto it = store.find("LevelData_MergeMapConfig");
  if (it == store.end()) return "";
  json list = json::parse(it->second, nullptr, false);
  if (!list.is_array()) return "";
  for (const json& rec : list)
    if (rec.value("x", 0) == x && rec.value("y", 0) == y) return rec.value("name", "");
  return "";
}

std::string Value(const std::map<std::string, std::string>& store, const std::string& key) {
  auto it = store.find(key);
  return it == store.end() ? "" : it->second;
}

std::string LastLine(const std::string& path) {
  std::ifstream in(path);
  std::string line, last;
  while (std::getline(in, line))
    if (!line.empty()) last = line;
  return last;
}

// The first board's guide: two cookies merged into a cake at 3,7 and the blender tapped once.
const std::string kGuide = "wait 16\n" + SessionScript("first-board-guide.script");

TEST(SessionEndTest, WhatThePlayerDidLastIsOnDiskHoweverTheProcessEnds) {
  struct Case {
    const char* name;
    std::string script;
    bool closedBySystem;  // SIGTERM once the guide's merge is saved, as a desktop closes the game
    std::map<std::string, std::string> expected;  // saved values; "board 3 7" is the board's item there
  };
  const Case cases[] = {
      {"the guide's merge, the script's end",
       kGuide + "wait 0.5\n",
       false,
       {{"board 3 7", "Desserts_2"}, {"Currency_Energy", "99"}, {"Tutorial_KivGuide", "1"}}},
      {"a gem pack bought in the last seconds",
       FirstGemPackScript(),
       false,
       {{"board 3 7", "Desserts_2"}, {"Currency_Gems", "200"}, {"unconsumed", "0"}}},
      {"closed by the system on the board",
       kGuide + "wait 100000\n",
       true,
       {{"board 3 7", "Desserts_2"}, {"Currency_Energy", "99"}}},
  };
  const char* endings[] = {"quick", "teardown"};

  TempDir dir;
  struct Run {
    const Case* c;
    std::string ending, profile, err;
    pid_t pid = -1;
  };
  std::vector<Run> runs;
  for (const Case& c : cases)
    for (const char* ending : endings) {
      Run r{&c, ending, dir.path() + "/p" + std::to_string(runs.size()), ""};
      r.err = r.profile + ".err";
      const std::string script = r.profile + ".script";
      std::ofstream(script) << c.script;
      std::map<std::string, std::string> env = kEnv;
      env["KASTEL_EXIT"] = ending;
      r.pid = StartProcess(
          {KASTEL_KASTEL_EXE, "--headless", "--virtual-time", "--profile", r.profile, "--script", script}, r.err, env);
      ASSERT_GT(r.pid, 0);
      runs.push_back(r);
    }

  for (Run& r : runs) {
    SCOPED_TRACE(std::string(r.c->name) + ", ending " + r.ending);
    if (r.c->closedBySystem) {
      // Closed once the merge's frame is saved; a game that never gets there is stopped anyway.
      const auto giveUp = std::chrono::steady_clock::now() + std::chrono::minutes(5);
      while (std::chrono::steady_clock::now() < giveUp &&
             BoardItem(ReadStore(r.profile + "/native.db"), 3, 7) != "Desserts_2")
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
      kill(r.pid, SIGTERM);
    }
    const int status = WaitProcess(r.pid);
    const std::string err = FileText(r.err);
    ASSERT_EQ(status, 0) << err;
    EXPECT_EQ(err.find("script line"), std::string::npos) << err;

    // The log was written to its end; the stores were closed (no write-ahead or journal files left).
    const std::string last = LastLine(r.profile + "/kastel.log");
    EXPECT_NE(last.find("ended; progress saved"), std::string::npos) << last;
    for (const auto& f : std::filesystem::directory_iterator(r.profile)) {
      const std::string name = f.path().filename().string();
      for (const char* left : {"-wal", "-shm", "-journal"})
        EXPECT_EQ(name.find(left), std::string::npos) << name << " was left open";
    }

    const auto store = ReadStore(r.profile + "/native.db");
    for (const auto& [key, want] : r.c->expected) {
      if (key == "board 3 7")
        EXPECT_EQ(BoardItem(store, 3, 7), want) << key;
      else if (key == "unconsumed")
        EXPECT_EQ(std::to_string(Unconsumed(r.profile + "/native.db")), want) << key;
      else
        EXPECT_EQ(Value(store, key), want) << key;
    }
  }
}

}  // namespace
}  // namespace kastel::test
