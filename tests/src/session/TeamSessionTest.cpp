// Two players on one machine, each a level-7 profile of the real executable on one shared cloud
// file, played at once: one creates a team, the other finds and joins it, each says something in
// the team chat, the second asks for help, the first helps (5 coins) and the second collects the
// help as 5 energy from the energy popup, which then shows its advert card. Wallets, the team and the help hold after a
// restart. And a leader's day: a private team with a chosen flag, a join request accepted from the request popup, the
// team edited, the leadership handed over from a member's tip, and the new leader removing the old one.
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <sqlite3.h>

#include "SessionScripts.h"
#include "SessionSupport.h"
#include "engine/render/Texture.h"
#include "harness/Harness.h"

namespace kastel::test {
namespace {

using nlohmann::json;

const std::string kCreator = SessionScript("team-create.script") + R"(type Rovers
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

const std::string kJoiner = "wait 50\n" + SessionScript("team-search.script") + R"(tapobject inputSearch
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
# the last help collected, the popup turns to its advert card
waitobject AD_bg 3
wait 1
screenshot SHOTS/b-collected.png
)";

TEST(TeamSessionTest, TwoPlayersOnOneCloudCreateJoinChatAndHelp) {
  TempDir dir;
  const std::string shared = dir.path() + "/shared-cloud.db";
  const std::string shots = std::filesystem::absolute("team-shots").string();
  std::filesystem::create_directories(shots);
  struct Player {
    std::string name, profile, script;
  };
  std::vector<Player> players = {{"a", dir.path() + "/a", kCreator}, {"b", dir.path() + "/b", kJoiner}};
  std::map<std::string, int> coins0;
  for (auto& p : players) {
    // Both have chosen a name already ("Player_..." names are asked).
    ASSERT_NO_FATAL_FAILURE(TeamPlayer(p.profile, shared, p.name == "a" ? "Ann" : "Ben", 7));
    // The joiner has energy to spare room for the gift.
    ASSERT_TRUE(ExecAll(p.profile + "/native.db", "UPDATE kv SET number = 50 WHERE key = 'Currency_Energy';"));
    std::ofstream(p.profile + "/session.txt") << WithShots(p.script, shots);
    coins0[p.name] = std::stoi(ReadStore(p.profile + "/native.db").at("Currency_Coins"));
  }

  std::vector<pid_t> pids;
  for (auto& p : players)
    pids.push_back(
        StartProcess({KASTEL_KASTEL_EXE, "--headless", "--profile", p.profile, "--script", p.profile + "/session.txt"},
                     p.profile + "/err1.txt"));
  for (size_t i = 0; i < pids.size(); ++i) {
    const std::string err = FileText(players[i].profile + "/err1.txt");
    EXPECT_EQ(WaitProcess(pids[i]), 0) << err;
    EXPECT_EQ(FileText(players[i].profile + "/err1.txt").find("script line"), std::string::npos)
        << players[i].name << ":\n"
        << FileText(players[i].profile + "/err1.txt");
  }

  auto check = [&](const char* when) {
    SCOPED_TRACE(when);
    auto a = ReadStore(players[0].profile + "/native.db"), b = ReadStore(players[1].profile + "/native.db");
    EXPECT_EQ(std::stoi(a.at("Currency_Coins")), coins0["a"] + 5) << "one help, five coins";
    EXPECT_EQ(std::stoi(a.at("Currency_Gems")), 50) << "the team cost 50 gems";
    const int energy = std::stoi(b.at("Currency_Energy"));
    EXPECT_TRUE(energy >= 55 && energy <= 56) << "five energy for the help, " << energy;
    EXPECT_EQ(b.count("chatMsgProfileCores") ? b.at("chatMsgProfileCores") : "[]", "[]") << "the help was collected";

    auto teams = JsonRows(shared, "SELECT json FROM documents WHERE collection = 'srv-leagues'");
    json rovers;
    for (auto& t : teams)
      if (t.value("name", "") == "Rovers") rovers = t;
    ASSERT_FALSE(rovers.is_null());
    EXPECT_EQ(rovers["members"].size(), 2u);
    auto rows = JsonRows(shared, "SELECT json FROM chat WHERE path = 'chats/" + rovers.value("league_id", "") +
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
    ProcessResult again =
        RunProcess({KASTEL_KASTEL_EXE, "--headless", "--virtual-time", "--profile", p.profile, "--frames", "600"}, kEnv,
                   p.profile + "/err2.txt");
    ASSERT_EQ(again.status, 0) << again.err;
  }
  check("after a restart");
}

// A level-7 (or higher) player past the tutorials who has chosen a name, on the shared cloud file.
void PrepareProfile(const std::string& profile, const std::string& cloud, const std::string& name, int level,
                    const std::string& script, const std::string& shots) {
  ASSERT_NO_FATAL_FAILURE(TeamPlayer(profile, cloud, name, level));
  std::ofstream(profile + "/session.txt") << WithShots(script, shots);
}

// The leader: a private team with the third flag, the request accepted, the team made open with a
// description, then the joiner (the higher level, so the first member row) made leader.
const std::string kLeader = SessionScript("team-create.script") + R"(type Keepers
tapobject btnTypeRight
tapobject btnChoose
wait 2
tapobject flag_3
wait 1
screenshot SHOTS/leader-flags.png
# the chooser's close button
tap 895 645
wait 1
screenshot SHOTS/leader-create.png
tapobject btnCreate
wait 3
waitobject btnExamine 150
wait 1
tapobject btnExamine
wait 2
screenshot SHOTS/leader-requests.png
tapobject btnAccept
wait 3
# the request popup's close button
tap 895 475
wait 1
tapobject btnInfo
wait 3
tapobject btnEdit
wait 2
tapobject btnTypeArrowRight
tapobject InputDescription
type We help
tapobject btnSave
wait 3
tapobject Cell_0
wait 1
screenshot SHOTS/leader-tip.png
tapobject btnSet
wait 2
tapobject btnSure
wait 4
screenshot SHOTS/leader-handed.png
# the new leader removes this player; closing the team's info then shows the teams to join
wait 60
tap 970 530
wait 2
waitobject btnTabCreate 10
screenshot SHOTS/leader-removed.png
)";

// The joiner: asks to join, sees the team once let in, waits to be made leader (the edit button
// appears on the team's info) and removes the old leader (the second member row).
const std::string kMember =
    "wait 45\n" + SessionScript("team-search.script") + R"(# the other tabs stay in reach from the search tab
tapobject btnTabJoin
waitobject goJoin 3
tapobject btnTabSearch
wait 1
tapobject btnTabCreate
waitobject inputName 3
tapobject btnTabSearch
wait 1
tapobject inputSearch
type Keepers
tapobject btnSearch
wait 3
tapobject btnView
wait 2
tapobject btnEnter
wait 3
screenshot SHOTS/member-waiting.png
# let in: the team's info offers to leave; closed, the page shows the team
waitobject btnLeave 150
wait 1
tap 970 530
waitobject btnInfo 10
tapobject btnInfo
wait 2
waitobject btnEdit 150
wait 1
screenshot SHOTS/member-leader.png
tapobject Cell_1
wait 1
tapobject btnRemove
wait 2
tapobject btnSure
wait 5
screenshot SHOTS/member-removed.png
wait 5
)";

TEST(TeamSessionTest, ALeaderAcceptsEditsHandsOverAndIsRemoved) {
  TempDir dir;
  const std::string shared = dir.path() + "/shared-cloud.db";
  const std::string shots = std::filesystem::absolute("team-shots").string();
  std::filesystem::create_directories(shots);
  const std::string leader = dir.path() + "/leader", member = dir.path() + "/member";
  ASSERT_NO_FATAL_FAILURE(PrepareProfile(leader, shared, "Ann", 7, kLeader, shots));
  ASSERT_NO_FATAL_FAILURE(PrepareProfile(member, shared, "Ben", 8, kMember, shots));

  std::vector<std::string> profiles = {leader, member};
  std::vector<pid_t> pids;
  for (auto& p : profiles)
    pids.push_back(StartProcess({KASTEL_KASTEL_EXE, "--headless", "--profile", p, "--script", p + "/session.txt"},
                                p + "/err1.txt"));
  for (size_t i = 0; i < pids.size(); ++i) {
    EXPECT_EQ(WaitProcess(pids[i]), 0) << FileText(profiles[i] + "/err1.txt");
    EXPECT_EQ(FileText(profiles[i] + "/err1.txt").find("script line"), std::string::npos)
        << profiles[i] << ":\n"
        << FileText(profiles[i] + "/err1.txt");
  }

  std::map<std::string, json> players;  // by name
  for (auto& p : JsonRows(shared, "SELECT json FROM documents WHERE collection = 'srv-league_players'"))
    players[p.value("name", "")] = p;
  ASSERT_TRUE(players.count("Ann") && players.count("Ben"));
  const std::string ann = players["Ann"].value("uid", ""), ben = players["Ben"].value("uid", "");
  json keepers;
  for (auto& t : JsonRows(shared, "SELECT json FROM documents WHERE collection = 'srv-leagues'"))
    if (t.value("name", "") == "Keepers") keepers = t;
  ASSERT_FALSE(keepers.is_null()) << "the team was made";

  struct Case {
    const char* what;
    json got, want;
  } cases[] = {
      {"the chosen flag", keepers["flag"], "flag_3"},
      {"made open by the edit", keepers["type"], "public"},
      {"the edited description", keepers["desc"], "We help"},
      {"the leadership handed over", keepers["leader_uid"], ben},
      {"the old leader removed", keepers["members"].size(), 1u},
      {"the removed player has no team", players["Ann"].value("league_id", ""), ""},
      {"the new leader's team", players["Ben"].value("league_id", ""), keepers.value("league_id", "")},
  };
  for (auto& c : cases) EXPECT_EQ(c.got, c.want) << c.what;
  EXPECT_FALSE(keepers.value("members", json::array()).dump().find(ann) != std::string::npos) << keepers.dump();

  // The team room says who came and went: the joiner let in, the old leader removed.
  std::vector<std::string> events;
  for (auto& r : JsonRows(shared, "SELECT json FROM chat WHERE path = 'chats/" + keepers.value("league_id", "") +
                                      "' AND removed = 0 ORDER BY seq"))
    if (r["type"] == "join" || r["type"] == "leave") events.push_back(r.value("type", "") + " " + r.value("name", ""));
  EXPECT_EQ(events, (std::vector<std::string>{"join Ann", "join Ben", "leave Ann"}));
}

// Strongly red pixels of a screenshot: the name field's background is red only while it flashes.
int RedPixels(const std::string& png) {
  auto tex = engine::Texture2D::LoadFile(png);
  if (!tex) return -1;
  const auto& px = tex->pixels();
  int n = 0;
  for (size_t i = 0; i + 3 < px.size(); i += 4)
    if (px[i] > 150 && px[i + 1] < 60 && px[i + 2] < 60) ++n;
  return n;
}

// Typing ends on the team name (a press elsewhere on the form): a name the form refuses flashes
// the field red twice and leaves it white; a good one never turns it red.
TEST(TeamSessionTest, TheCreationFormFlashesARefusedNameWhenTypingEnds) {
  struct Case {
    const char* tag;
    const char* name;
    bool flashes;
  };
  const std::vector<Case> cases = {
      {"short", "ab", true},
      {"signs", "Team!", true},
      {"letters past z", "Rövers", true},
      {"the longest good one", "ABCDEFGHIJKLMNOP", false},  // the field keeps 15
      {"good", "Rovers9", false},
  };
  TempDir dir;
  const std::string shots = std::filesystem::absolute("team-flash-shots").string();
  std::filesystem::create_directories(shots);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tag);
    const std::string tag = shots + "/" + std::to_string(&c - cases.data());
    std::string script = "wait 26\ntapobject Tab3\nwait 3\ntapobject btnTabCreate\nwait 1\ntapobject inputName\ntype " +
                         std::string(c.name) + "\nwait 0.5\nscreenshot " + tag +
                         "-typed.png\ntapobject txtDescription\n";
    // Every 25 ms through 0.9 s: the two red peaks (0.2 s and 0.6 s) and the white between them.
    constexpr int kShots = 36;
    for (int i = 0; i < kShots; ++i) script += "wait 0.025\nscreenshot " + tag + "-" + std::to_string(i) + ".png\n";
    script += "wait 1\nscreenshot " + tag + "-after.png\n";
    const std::string profile = dir.path() + "/" + std::to_string(&c - cases.data());
    PrepareProfile(profile, profile + "-cloud.db", "Ann", 7, script, shots);
    ProcessResult run = RunProcess(
        {KASTEL_KASTEL_EXE, "--headless", "--virtual-time", "--profile", profile, "--script", profile + "/session.txt"},
        {{"SDL_VIDEODRIVER", "dummy"}, {"SDL_AUDIODRIVER", "dummy"}}, profile + "/err1.txt");
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(FileText(profile + "/err1.txt").find("script line"), std::string::npos)
        << FileText(profile + "/err1.txt");
    const int typed = RedPixels(tag + "-typed.png");
    ASSERT_GE(typed, 0);
    int most = 0, reds = 0;
    bool wasRed = false;
    for (int i = 0; i < kShots; ++i) {
      const int more = RedPixels(tag + "-" + std::to_string(i) + ".png") - typed;
      most = std::max(most, more);
      const bool red = more > 20000;
      reds += red && !wasRed;
      wasRed = red;
    }
    if (c.flashes) {
      EXPECT_GT(most, 20000) << "the field turns red";
      EXPECT_EQ(reds, 2) << "twice";
    } else {
      EXPECT_LT(most, 500) << "a good name leaves the field as it is";
    }
    EXPECT_LT(std::abs(RedPixels(tag + "-after.png") - typed), 500) << "white again after the flash";
  }
}

}  // namespace
}  // namespace kastel::test
