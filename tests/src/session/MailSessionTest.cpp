// Mail through the real executable: a level-7 player's running game hears of a mail the operator
// adds to its cloud file, opens the mail panel from the main menu and claims it once; a claim whose
// process is killed right after the tap is granted once over the next starts, never twice.
#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <thread>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <signal.h>
#include <sqlite3.h>

#include "SessionScripts.h"
#include "SessionSupport.h"
#include "harness/Harness.h"

namespace kastel::test {
namespace {

using nlohmann::json;

json UserMails(const std::string& cloudPath, const std::string& uid) {
  sqlite3* db = nullptr;
  json out;
  if (sqlite3_open_v2(cloudPath.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) return out;
  sqlite3_stmt* st = nullptr;
  if (sqlite3_prepare_v2(db, "SELECT json FROM documents WHERE collection = 'user_mails' AND id = ?1", -1, &st,
                         nullptr) == SQLITE_OK) {
    sqlite3_bind_text(st, 1, uid.c_str(), -1, SQLITE_TRANSIENT);
    if (sqlite3_step(st) == SQLITE_ROW) out = json::parse(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
  }
  sqlite3_finalize(st);
  sqlite3_close(db);
  return out;
}

// Polls the running game's store (committed every frame) until the key appears.
bool WaitForKey(const std::string& dbPath, const std::string& key, double seconds) {
  return WaitRealtime([&] { return ReadStore(dbPath).count(key) > 0; }, seconds, 50);
}

int Coins(const std::string& dbPath) {
  return std::stoi(ReadStore(dbPath).at("Currency_Coins"));
}

TEST(MailSessionTest, AMailAddedToARunningGameIsClaimedOnceAlsoAcrossAKill) {
  TempDir dir;
  const std::string profile = dir.path() + "/profile";
  const std::string store = profile + "/native.db", cloud = profile + "/cloud.db";
  const std::string shots = std::filesystem::absolute("mail-shots").string();
  std::filesystem::create_directories(shots);
  // The later starts only look, so they pause instead of waiting for a row.
  const std::string claim =
      SessionScript("mail-claim.script", shots) + "wait 3\nscreenshot " + shots + "/mail-claimed.png\nwait 1\n";
  std::string look = claim;
  look.erase(look.find("waitobject btnClaim 30\n"), std::string("waitobject btnClaim 30\n").size());
  std::ofstream(dir.path() + "/claim.txt") << claim;
  std::ofstream(dir.path() + "/look.txt") << look;

  ProcessResult first = FirstStart(profile, dir.path() + "/err0.txt");
  ASSERT_EQ(first.status, 0) << first.err;
  ASSERT_TRUE(AtLevelWithItsOrders(store, 7));
  const std::string uid = OneUid(cloud);
  ASSERT_FALSE(uid.empty());
  const int coins0 = Coins(store);
  auto mail = [](int id, int coins) {
    return json{{"id", id},
                {"record_time", 1798000000000},
                {"expired_time", 4102444800000},
                {"title", "Gift"},
                {"gift", {{{"name", "Coins"}, {"num", coins}}}}}
        .dump();
  };

  // A player id the file has no account of is refused, and nothing is written for it.
  ProcessResult nobody =
      RunProcess({KASTEL_CLOUD_EXE, cloud, "mail", "nobody42", mail(9, 5)}, kEnv, dir.path() + "/op0.txt");
  EXPECT_EQ(nobody.status, 1);
  EXPECT_NE(nobody.err.find("no player"), std::string::npos) << nobody.err;
  EXPECT_TRUE(UserMails(cloud, "nobody42").is_null()) << "no mail document for nobody";

  // A running game: the mail comes once its mailbox has read the cloud.
  pid_t game =
      StartProcess({KASTEL_KASTEL_EXE, "--headless", "--profile", profile, "--script", dir.path() + "/claim.txt"},
                   dir.path() + "/err1.txt");
  ASSERT_TRUE(WaitForKey(store, "Snap_Mail_Message2", 60.0)) << FileText(dir.path() + "/err1.txt");
  ASSERT_EQ(RunProcess({KASTEL_CLOUD_EXE, cloud, "mail", uid, mail(1, 50)}, kEnv, dir.path() + "/op1.txt").status, 0);
  ASSERT_EQ(WaitProcess(game), 0) << FileText(dir.path() + "/err1.txt");
  EXPECT_EQ(FileText(dir.path() + "/err1.txt").find("script line"), std::string::npos)
      << FileText(dir.path() + "/err1.txt");
  EXPECT_EQ(Coins(store), coins0 + 50);
  EXPECT_EQ(UserMails(cloud, uid)["users"][0]["received"], true);

  // The next claim is killed as soon as it is recorded; then the game starts twice more.
  ASSERT_EQ(RunProcess({KASTEL_CLOUD_EXE, cloud, "mail", uid, mail(2, 30)}, kEnv, dir.path() + "/op2.txt").status, 0);
  game = StartProcess({KASTEL_KASTEL_EXE, "--headless", "--profile", profile, "--script", dir.path() + "/claim.txt"},
                      dir.path() + "/err2.txt");
  ASSERT_TRUE(WaitForKey(store, "Mail_PendingClaim", 90.0)) << FileText(dir.path() + "/err2.txt");
  kill(game, SIGKILL);
  WaitProcess(game);
  for (int run = 3; run <= 4; ++run) {
    ProcessResult r =
        RunProcess({KASTEL_KASTEL_EXE, "--headless", "--profile", profile, "--script", dir.path() + "/look.txt"}, kEnv,
                   dir.path() + "/err" + std::to_string(run) + ".txt");
    ASSERT_EQ(r.status, 0) << r.err;
  }
  EXPECT_EQ(Coins(store), coins0 + 80) << "each mail's gift exactly once";
  json users = UserMails(cloud, uid)["users"];
  ASSERT_EQ(users.size(), 2u);
  EXPECT_EQ(users[1]["received"], true);
  EXPECT_FALSE(ReadStore(store).count("Mail_PendingClaim"));
}

}  // namespace
}  // namespace kastel::test
