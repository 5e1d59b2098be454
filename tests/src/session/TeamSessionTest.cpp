// Two players on one machine, each a level-7 profile of the real executable on one shared cloud
// file, played at once: one creates a team, the other finds and joins it, each says something in
// the team chat, the second asks for help, the first helps (5 coins) and the second collects the
// help as 5 energy from the energy popup. Wallets, the team and the help hold after a restart.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <string>

#include "SessionSupport.h"
#include "harness/Harness.h"

namespace kastel::test {
namespace {

using nlohmann::json;

bool Exec(const std::string& dbPath, const std::string& sql) {
  sqlite3* db = nullptr;
  if (sqlite3_open(dbPath.c_str(), &db) != SQLITE_OK) return false;
  bool ok = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK;
  sqlite3_close(db);
  return ok;
}

std::vector<json> Rows(const std::string& cloudPath, const std::string& sql) {
  std::vector<json> out;
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(cloudPath.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) return out;
  sqlite3_stmt* st = nullptr;
  if (sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr) == SQLITE_OK)
    while (sqlite3_step(st) == SQLITE_ROW) out.push_back(json::parse(reinterpret_cast<const char*>(sqlite3_column_text(st, 0))));
  sqlite3_finalize(st);
  sqlite3_close(db);
  return out;
}

const char* kCreator = R"(# the main menu, then the team page
wait 26
tapobject Tab3
wait 3
tapobject btnTabCreate
wait 1
tapobject inputName
type Rovers
tapobject btnCreate
wait 3
tapobject inputMessage
type hello from A
tapobject btnSend
# the mate's help request arrives in the chat
waitobject btnHelp 150
wait 1
screenshot SHOTS/a-chat.png
tapobject btnHelp
wait 4
screenshot SHOTS/a-helped.png
wait 20
)";

const char* kJoiner = R"(# the team exists by now
wait 50
tapobject Tab3
wait 3
tapobject btnTabSearch
wait 1
tapobject inputSearch
type Rovers
tapobject btnSearch
wait 3
screenshot SHOTS/b-search.png
tapobject btnView
wait 2
tapobject btnEnter
wait 4
tapobject inputMessage
type hi from B
tapobject btnSend
wait 3
tapobject btnRequest
# the mate helps; the help is claimed by itself
wait 40
screenshot SHOTS/b-chat.png
tapobject gO_Energy
wait 2
screenshot SHOTS/b-energy.png
tapobject btnAddAD
wait 3
)";

TEST(TeamSessionTest, TwoPlayersOnOneCloudCreateJoinChatAndHelp) {
  TempDir dir;
  const std::string shared = dir.path() + "/shared-cloud.db";
  const std::string shots = std::filesystem::absolute("team-shots").string();
  std::filesystem::create_directories(shots);
  const std::map<std::string, std::string> env = {{"SDL_VIDEODRIVER", "dummy"}, {"SDL_AUDIODRIVER", "dummy"}};
  struct Player {
    std::string name, profile, script;
  };
  std::vector<Player> players = {{"a", dir.path() + "/a", kCreator}, {"b", dir.path() + "/b", kJoiner}};
  std::map<std::string, int> coins0;
  for (auto& p : players) {
    std::filesystem::create_directories(p.profile);
    std::ofstream(p.profile + "/native.json") << json{{"cloud", {{"file", shared}}}}.dump();
    std::string s = p.script;
    for (size_t at; (at = s.find("SHOTS")) != std::string::npos;) s.replace(at, 5, shots);
    std::ofstream(p.profile + "/session.txt") << s;
    ProcessResult first = RunProcess({KASTEL_KASTEL_EXE, "--headless", "--virtual-time", "--profile", p.profile,
                                      "--frames", "300"},
                                     env, p.profile + "/err0.txt");
    ASSERT_EQ(first.status, 0) << first.err;
    // A level-7 player past the tutorials, as the store keeps one; the joiner has energy to spare room for the gift.
    ASSERT_TRUE(Exec(p.profile + "/native.db",
                     "UPDATE kv SET text = '{\"curLevelIndex\":7,\"finalTaskId\":\"7_final\",\"YellowStarNum\":0,"
                     "\"IsCompleteAllChapter\":false,\"leftTaskIdList\":[\"7_1\",\"7_2\",\"7_3\"]}' WHERE key = "
                     "'GoalsTask'; UPDATE kv SET number = 7 WHERE key = 'SaveKey_curLV';"
                     "UPDATE kv SET number = 50 WHERE key = 'Currency_Energy';"));
    ASSERT_TRUE(MarkTutorialsSeen(p.profile + "/native.db"));
    // Both have chosen a name already, so the team page asks for none ("Player_..." names are asked).
    ASSERT_TRUE(Exec(p.profile + "/native.db",
                     "INSERT OR REPLACE INTO kv (collection, key, type, number, text) VALUES ('', 'playerName', 4, 0, '" +
                         std::string(p.name == "a" ? "Ann" : "Ben") + "');"));
    coins0[p.name] = std::stoi(ReadStore(p.profile + "/native.db").at("Currency_Coins"));
  }

  std::vector<pid_t> pids;
  for (auto& p : players)
    pids.push_back(StartProcess({KASTEL_KASTEL_EXE, "--headless", "--profile", p.profile, "--script", p.profile + "/session.txt"},
                         p.profile + "/err1.txt"));
  for (size_t i = 0; i < pids.size(); ++i) {
    const std::string err = FileText(players[i].profile + "/err1.txt");
    EXPECT_EQ(WaitProcess(pids[i]), 0) << err;
    EXPECT_EQ(FileText(players[i].profile + "/err1.txt").find("script line"), std::string::npos)
        << players[i].name << ":\n" << FileText(players[i].profile + "/err1.txt");
  }

  auto check = [&](const char* when) {
    SCOPED_TRACE(when);
    auto a = ReadStore(players[0].profile + "/native.db"), b = ReadStore(players[1].profile + "/native.db");
    EXPECT_EQ(std::stoi(a.at("Currency_Coins")), coins0["a"] + 5) << "one help, five coins";
    EXPECT_EQ(std::stoi(a.at("Currency_Gems")), 50) << "the team cost 50 gems";
    const int energy = std::stoi(b.at("Currency_Energy"));
    EXPECT_TRUE(energy >= 55 && energy <= 56) << "five energy for the help, " << energy;
    EXPECT_EQ(b.count("chatMsgProfileCores") ? b.at("chatMsgProfileCores") : "[]", "[]") << "the help was collected";

    auto teams = Rows(shared, "SELECT json FROM documents WHERE collection = 'srv-leagues'");
    json rovers;
    for (auto& t : teams)
      if (t.value("name", "") == "Rovers") rovers = t;
    ASSERT_FALSE(rovers.is_null());
    EXPECT_EQ(rovers["members"].size(), 2u);
    auto rows = Rows(shared, "SELECT json FROM chat WHERE path = 'chats/" + rovers.value("league_id", "") +
                                 "' AND removed = 0 ORDER BY seq");
    std::vector<std::string> texts;
    json help;
    for (auto& r : rows) {
      if (r["type"] == "text") texts.push_back(r["content"]);
      if (r["type"] == "helps") help = r;
    }
    EXPECT_EQ(texts, (std::vector<std::string>{"hello from A", "hi from B"}));
    ASSERT_FALSE(help.is_null());
    EXPECT_EQ(help["current_helps"].size(), 1u);
    EXPECT_EQ(help["claimed_helps"].size(), 1u);
  };
  check("after the session");
  for (auto& p : players) {
    ProcessResult again = RunProcess({KASTEL_KASTEL_EXE, "--headless", "--virtual-time", "--profile", p.profile,
                                      "--frames", "600"},
                                     env, p.profile + "/err2.txt");
    ASSERT_EQ(again.status, 0) << again.err;
  }
  check("after a restart");
}

}  // namespace
}  // namespace kastel::test
