// Two players on one cloud file, as players meet the team page: a description of letters and
// emoji, names and chat lines with tags in them, the members on the first look at a team, a help
// claim killed right after the server took it, and the hour between help requests counted from
// the server's record when the room has moved on. And a mailbox of 20 mails, scrolled and claimed.
#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <sqlite3.h>
#include <sys/wait.h>

#include "SessionScripts.h"
#include "SessionSupport.h"
#include "harness/Harness.h"
#include "native/LocalCloud.h"
#include "native/MailDocuments.h"

namespace kastel::test {
namespace {

using nlohmann::json;

std::string Shots(const char* folder) {
  const std::string shots = std::filesystem::absolute(folder).string();
  std::filesystem::create_directories(shots);
  return shots;
}

// A level-7 player past the tutorials with a chosen name, on `cloud`; `league` is native.json's
// team section (a crash drill).
void Prepare(const std::string& profile, const std::string& cloud, const std::string& name, const json& league = {}) {
  ASSERT_NO_FATAL_FAILURE(TeamPlayer(profile, cloud, name, 7));
  ASSERT_TRUE(ExecAll(profile + "/native.db", "UPDATE kv SET number = 50 WHERE key = 'Currency_Energy';"));
  if (!league.is_null())
    std::ofstream(profile + "/native.json") << json{{"cloud", {{"file", cloud}}}, {"league", league}}.dump();
}

void Script(const std::string& profile, const std::string& file, const std::string& text, const std::string& shots) {
  std::ofstream(profile + "/" + file) << WithShots(text, shots);
}

// 78 characters of letters and emoji (234 bytes, so byte 200 falls inside an emoji) and "ok": the
// field's 80.
std::string EmojiDescription() {
  std::string d;
  for (int i = 0; i < 26; ++i) d += "a\xF0\x9F\x8C\xBB\xF0\x9F\x8C\xBB";
  return d + "ok";
}

const std::string kLeader = SessionScript("team-create.script") + R"(type Sunny
tapobject inputDescription
type DESC
tapobject btnCreate
waitobject inputMessage 10
wait 1
tapobject inputMessage
type <b>bold</b> ✨
tapobject btnSend
wait 2
tapobject inputMessage
type second line
tapobject btnSend
wait 2
screenshot SHOTS/leader-chat.png
# the mate's request
waitobject btnHelp 150
wait 1
tapobject btnHelp
wait 6
screenshot SHOTS/leader-helped.png
wait 5
)";

// Looks at the team (its members listed on the first look), joins, asks for help; the leader
// helps, the request is claimed by itself, and the crash drill kills the game right after the
// server took the claim.
const std::string kMember = "wait 45\n" + SessionScript("team-search.script") + R"(tapobject inputSearch
type Sunny
tapobject btnSearch
wait 3
tapobject btnView
waitobject goTeamInfo/Cell_0 3
wait 1
screenshot SHOTS/member-first-view.png
tapobject btnEnter
wait 4
tapobject inputMessage
type <color=red>red?</color>
tapobject btnSend
wait 3
screenshot SHOTS/member-chat.png
tapobject btnRequest
wait 120
)";

const char* kLook = R"(wait 26
tapobject Tab3
waitobject btnNoRequestCount 10
wait 2
screenshot SHOTS/member-later.png
)";

TEST(TeamRulesSessionTest, TextsAsTypedMembersOnFirstViewAndAHelpClaimKilledAfterTheServersWrite) {
  TempDir dir;
  const std::string shared = dir.path() + "/shared-cloud.db";
  const std::string shots = Shots("team-rules-shots");
  const std::string leader = dir.path() + "/leader", member = dir.path() + "/member";
  ASSERT_NO_FATAL_FAILURE(Prepare(leader, shared, "<i>Ann</i>"));
  ASSERT_NO_FATAL_FAILURE(Prepare(member, shared, "<b>Ben</b>", json{{"kill_after", "helps_claim"}}));
  std::string leaderScript = kLeader;
  leaderScript.replace(leaderScript.find("DESC"), 4, EmojiDescription());
  Script(leader, "session.txt", leaderScript, shots);
  Script(member, "session.txt", kMember, shots);
  Script(member, "look.txt", kLook, shots);

  pid_t a = StartProcess({KASTEL_KASTEL_EXE, "--headless", "--profile", leader, "--script", leader + "/session.txt"},
                         leader + "/err1.txt");
  pid_t b = StartProcess({KASTEL_KASTEL_EXE, "--headless", "--profile", member, "--script", member + "/session.txt"},
                         member + "/err1.txt");
  EXPECT_EQ(WaitProcess(a), 0) << FileText(leader + "/err1.txt");
  EXPECT_EQ(WaitProcess(b), 128 + SIGKILL) << "the drill kills the member's game\n" << FileText(member + "/err1.txt");
  for (const std::string& p : {leader, member})
    EXPECT_EQ(FileText(p + "/err1.txt").find("script line"), std::string::npos) << p << ":\n"
                                                                                << FileText(p + "/err1.txt");
  EXPECT_EQ(FileText(leader + "/err1.txt").find("[error]"), std::string::npos) << FileText(leader + "/err1.txt");

  json team;
  for (auto& t : JsonRows(shared, "SELECT json FROM documents WHERE collection = 'srv-leagues'"))
    if (t.value("name", "") == "Sunny") team = t;
  ASSERT_FALSE(team.is_null()) << "a description of letters and emoji makes the team";
  EXPECT_EQ(team.value("desc", ""), EmojiDescription()) << "kept whole";
  const std::string path = "chats/" + team.value("league_id", "");
  std::vector<std::string> lines;
  json help;
  for (auto& r : JsonRows(shared, "SELECT json FROM chat WHERE path = '" + path + "' AND removed = 0 ORDER BY seq")) {
    if (r["type"] == "text") lines.push_back(r.value("name", "") + ": " + r.value("content", ""));
    if (r["type"] == "helps") help = r;
  }
  EXPECT_EQ(lines, (std::vector<std::string>{"<i>Ann</i>: <b>bold</b> \xE2\x9C\xA8", "<i>Ann</i>: second line",
                                             "<b>Ben</b>: <color=red>red?</color>"}))
      << "the field is empty again after each Send";
  ASSERT_FALSE(help.is_null());
  EXPECT_EQ(help["claimed_helps"].size(), 1u) << "the server took the claim before the kill";
  auto before = ReadStore(member + "/native.db");
  EXPECT_EQ(before.count("chatMsgProfileCores") ? json::parse(before["chatMsgProfileCores"]).size() : 0u, 0u)
      << "the answer never arrived";
  EXPECT_TRUE(before.count("leagueHelpClaims")) << "the claim was recorded before the call";

  // The room moves on: 120 lines of the leader's after the request.
  const int64_t nowMs =
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
          .count();
  {
    native::LocalCloud cloud;
    cloud.Open(shared);
    for (int i = 0; i < 120; ++i)
      cloud.PostChat("https://teams.kastel.local", path,
                     {{"type", "text"},
                      {"uid", team.value("leader_uid", "")},
                      {"name", "<i>Ann</i>"},
                      {"content", "line " + std::to_string(i)},
                      {"timestamp", std::to_string(nowMs + i)}});
    cloud.Close();
  }
  // Two more starts: the killed claim is taken in once, and the hour still holds though the request
  // is no longer in the room's last 100 lines.
  std::ofstream(member + "/native.json") << json{{"cloud", {{"file", shared}}}}.dump();
  for (int run = 0; run < 2; ++run) {
    SCOPED_TRACE(run);
    // On the machine's clock, as the first runs were: the hour is real time here.
    ProcessResult again =
        RunProcess({KASTEL_KASTEL_EXE, "--headless", "--profile", member, "--script", member + "/look.txt"}, kEnv,
                   member + "/err2.txt");
    ASSERT_EQ(again.status, 0) << again.err;
    EXPECT_EQ(again.err.find("script line"), std::string::npos) << "the request button waits out the hour\n"
                                                                << again.err;
    auto store = ReadStore(member + "/native.db");
    ASSERT_TRUE(store.count("chatMsgProfileCores"));
    json helps = json::parse(store["chatMsgProfileCores"]);
    ASSERT_EQ(helps.size(), 1u) << "the leader's help, once";
    EXPECT_EQ(helps[0].value("uid", ""), team.value("leader_uid", ""));
    EXPECT_FALSE(store.count("leagueHelpClaims")) << "nothing left pending";
  }
  int requests = 0;
  for (auto& r : JsonRows(shared, "SELECT json FROM chat WHERE path = '" + path + "' AND removed = 0"))
    requests += r["type"] == "helps";
  EXPECT_EQ(requests, 1) << "one request in the hour";
}

const char* kMailbox = R"(wait 26
tapobject Btn_Email
waitobject Item_Mail_1 30
wait 1
screenshot SHOTS/mailbox-top.png
drag 540 1300 540 500 0.6
wait 1
drag 540 1300 540 500 0.6
wait 1
drag 540 1300 540 500 0.6
wait 1
drag 540 1300 540 500 0.6
wait 1
waitobject Item_Mail_20 3
screenshot SHOTS/mailbox-end.png
tapobject Item_Mail_20/btnClaim
wait 1.5
tap 540 425
wait 0.8
# back to the top, where the first row is always whole
drag 540 600 540 1400 0.6
wait 1
drag 540 600 540 1400 0.6
wait 1
drag 540 600 540 1400 0.6
wait 1
drag 540 600 540 1400 0.6
wait 1
CLAIMS
wait 2
screenshot SHOTS/mailbox-claimed.png
)";

// Twenty mails: the list scrolls inside its window to the last one, and every one is claimed.
TEST(TeamRulesSessionTest, TwentyMailsScrollInsideTheMailboxAndAreAllClaimed) {
  TempDir dir;
  const std::string profile = dir.path() + "/profile", store = profile + "/native.db", cloud = profile + "/cloud.db";
  const std::string shots = Shots("mailbox-shots");
  std::filesystem::create_directories(profile);
  ProcessResult first = FirstStart(profile, profile + "/err0.txt");
  ASSERT_EQ(first.status, 0) << first.err;
  ASSERT_TRUE(MarkTutorialsSeen(store));
  const std::string uid = OneUid(cloud);
  ASSERT_FALSE(uid.empty());
  {
    native::LocalCloud c;
    c.Open(cloud);
    for (int i = 0; i < 20; ++i)
      native::mail::AddUserMail(c, uid,
                                {{"id", 100 + i},
                                 {"record_time", 1710000000000LL + i},
                                 {"expired_time", 4102444800000LL},
                                 {"title", "Gift"},
                                 {"gift", {{{"name", "Coins"}, {"num", 5}}}}});
    c.Close();
  }
  const int coins0 = std::stoi(ReadStore(store).at("Currency_Coins"));
  std::string claims;
  // Each claim shows the rewards popup; a tap on the mailbox's title closes it.
  for (int i = 0; i < 19; ++i)
    claims +=
        "waitobject Item_Mail_1/btnClaim 5\nwait 0.3\ntapobject Item_Mail_1/btnClaim\nwait 1.5\ntap 540 425\nwait "
        "0.8\n";
  std::string script = kMailbox;
  script.replace(script.find("CLAIMS"), 6, claims);
  Script(profile, "mail.txt", script, shots);
  ProcessResult run = RunWithScript(profile, profile + "/mail.txt", profile + "/err1.txt");
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err.find("script line"), std::string::npos) << run.err;
  EXPECT_EQ(std::stoi(ReadStore(store).at("Currency_Coins")), coins0 + 20 * 5);
  auto mails = JsonRows(cloud, "SELECT json FROM documents WHERE collection = 'user_mails' AND id = '" + uid + "'");
  ASSERT_EQ(mails.size(), 1u);
  int received = 0;
  for (auto& m : mails[0]["users"]) received += m.value("received", false);
  EXPECT_EQ(received, 20);
  EXPECT_EQ(FileText(profile + "/kastel.log").find("[error]"), std::string::npos) << FileText(profile + "/kastel.log");
}

}  // namespace
}  // namespace kastel::test
