// Gifts from outside the game are bounded. The operator's command refuses a mail, notice or code
// whose gift the game can't grant or whose count is not from 1 to its kind's bound, and writes
// nothing; a mail that reached the cloud file past it is claimed by the real executable with its
// bad counts cut or left out, each logged, and its needles are on disk while their flight is still
// in the air (the script ends, and the game quits, as soon as the rewards popup shows).
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <sqlite3.h>

#include "SessionScripts.h"
#include "SessionSupport.h"
#include "core/RewardBounds.h"
#include "harness/Harness.h"
#include "native/LocalCloud.h"
#include "native/MailDocuments.h"

namespace kastel::test {
namespace {

using nlohmann::json;

// Every document of the mail and code collections, as text: what a refused command must not change.
std::string MailAndCodeDocuments(const std::string& cloudPath) {
  sqlite3* db = nullptr;
  std::string out;
  if (sqlite3_open_v2(cloudPath.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) return out;
  sqlite3_stmt* st = nullptr;
  if (sqlite3_prepare_v2(db,
                         "SELECT collection, id, json FROM documents WHERE collection IN "
                         "('global_notify', 'user_mails', 'cdk_codes') ORDER BY collection, id",
                         -1, &st, nullptr) == SQLITE_OK)
    while (sqlite3_step(st) == SQLITE_ROW)
      for (int c = 0; c < 3; ++c) out += std::string(reinterpret_cast<const char*>(sqlite3_column_text(st, c))) + "\n";
  sqlite3_finalize(st);
  sqlite3_close(db);
  return out;
}

json Mail(int id, json gifts) {
  return json{
      {"id", id}, {"record_time", 1710000000000}, {"expired_time", 4102444800000}, {"title", "Gift"}, {"gift", gifts}};
}

TEST(MailGiftBoundsTest, TheOperatorRefusesUnboundedGiftsAndTheGameBoundsWhatGotPast) {
  TempDir dir;
  const std::string profile = dir.path() + "/profile";
  const std::string store = profile + "/native.db", cloud = profile + "/cloud.db";
  ProcessResult first = FirstStart(profile, dir.path() + "/err0.txt");
  ASSERT_EQ(first.status, 0) << first.err;
  ASSERT_TRUE(AtLevelWithItsOrders(store, 7));
  const std::string uid = OneUid(cloud);
  ASSERT_FALSE(uid.empty());

  // The operator's command: each refusal says why, exits 1 and leaves the file as it was.
  auto gift = [](const char* name, json num) { return json::array({{{"name", name}, {"num", num}}}); };
  struct Refusal {
    const char* what;
    std::vector<std::string> args;
    const char* says;
  };
  const std::vector<Refusal> refusals = {
      {"a negative count", {"mail", uid, Mail(1, gift("coins", -5)).dump()}, "not from 1 to 999999999"},
      {"a zero count", {"notice", Mail(2, gift("gems", 0)).dump()}, "not from 1 to 99999999"},
      {"a count past any int",
       {"mail", uid, Mail(3, gift("gems", 2147483647)).dump()},
       "2147483647, not from 1 to 99999999"},
      {"a count of text", {"mail", uid, Mail(4, gift("energy", "lots")).dump()}, "has no whole count"},
      {"no count", {"mail", uid, Mail(5, json::array({{{"name", "coins"}}})).dump()}, "has no whole count"},
      {"an unknown gift", {"notice", Mail(6, gift("coin", 50)).dump()}, "\"coin\" is no reward the game grants"},
      {"a gift without a name", {"mail", uid, Mail(7, json::array({{{"num", 5}}})).dump()}, "has no name"},
      {"gifts that are no list", {"mail", uid, Mail(8, json{{"name", "coins"}}).dump()}, "not a JSON list"},
      {"a code's unknown gift",
       {"code", json{{"code", "ODD"}, {"gifts", gift("NoSuchThing", 5)}}.dump()},
       "\"NoSuchThing\" is no reward"},
      {"a code's unbounded count",
       {"code", json{{"code", "HUGE"}, {"gifts", gift("needle", 100000)}}.dump()},
       "not from 1 to 9999"},
  };
  const std::string untouched = MailAndCodeDocuments(cloud);
  for (size_t i = 0; i < refusals.size(); ++i) {
    SCOPED_TRACE(refusals[i].what);
    std::vector<std::string> argv = {KASTEL_CLOUD_EXE, cloud};
    argv.insert(argv.end(), refusals[i].args.begin(), refusals[i].args.end());
    ProcessResult r = RunProcess(argv, kEnv, dir.path() + "/op" + std::to_string(i) + ".txt");
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_NE(r.err.find(refusals[i].says), std::string::npos) << r.err;
  }
  EXPECT_EQ(MailAndCodeDocuments(cloud), untouched) << "a refused command writes nothing";

  // Every kind the game grants, in any case, and a board item are taken, up to each bound.
  json every = json::array();
  for (const auto& [kind, bound] : RewardBounds::Kinds()) every.push_back({{"name", kind}, {"num", bound}});
  every.push_back({{"name", "COINS"}, {"num", "5"}});
  every.push_back({{"name", "Desserts_1"}, {"num", 2}});
  ProcessResult taken = RunProcess({KASTEL_CLOUD_EXE, cloud, "code", json{{"code", "EVERY"}, {"gifts", every}}.dump()},
                                   kEnv, dir.path() + "/op-every.txt");
  EXPECT_EQ(taken.status, 0) << taken.err;

  // A mail written straight into the file, as a server without those checks would.
  {
    native::LocalCloud file;
    file.Open(cloud);
    native::mail::AddUserMail(file, uid,
                              Mail(9, json::array({{{"name", "gems"}, {"num", 2147483647}},
                                                   {{"name", "needle"}, {"num", 3}},
                                                   {{"name", "coins"}, {"num", -5}},
                                                   {{"name", "energy"}, {"num", "lots"}}})));
    file.Close();
  }
  const auto before = ReadStore(store);
  const std::string shots = std::filesystem::absolute("mail-bounds-shots").string();
  std::filesystem::create_directories(shots);
  std::ofstream(dir.path() + "/claim.txt")
      << SessionScript("mail-claim.script", shots) << "waitobject UIPanel_ShowRewards 20\n";
  ProcessResult claim = RunWithScript(profile, dir.path() + "/claim.txt", dir.path() + "/err1.txt");
  ASSERT_EQ(claim.status, 0) << claim.err;
  EXPECT_EQ(claim.err.find("script line"), std::string::npos) << claim.err;
  const auto after = ReadStore(store);
  auto number = [](const std::map<std::string, std::string>& s, const char* key) {
    return s.count(key) ? std::stoll(s.at(key)) : 0;
  };
  EXPECT_EQ(number(after, "Currency_Gems"), number(before, "Currency_Gems") + RewardBounds::kMaxGems);
  EXPECT_EQ(number(after, "Currency_Needle"), number(before, "Currency_Needle") + 3)
      << "needles are credited before their flight lands";
  EXPECT_EQ(number(after, "Currency_Coins"), number(before, "Currency_Coins"));
  EXPECT_EQ(number(after, "Currency_Energy"), number(before, "Currency_Energy"));
  for (const char* logged : {"[MailSystem] mail 9: the gift gems 2147483647 is above 99999999; 99999999 is granted",
                             "[MailSystem] mail 9: the gift coins -5 is not a count above 0; it is left out",
                             "[MailSystem] mail 9: the gift energy lots is not a count above 0; it is left out"})
    EXPECT_NE(claim.err.find(logged), std::string::npos) << logged;
}

}  // namespace
}  // namespace kastel::test
