// A cloud copy is outside input: its counters are brought into the ranges play reaches, a copy of a
// newer app version is left alone, and an apply that fails leaves the store exactly as it was.
#include <map>
#include <tuple>

#include <sqlite3.h>

#include "CloudTestSupport.h"
#include "game/PlayerData.h"

namespace kastel::test {
namespace {

using nlohmann::ordered_json;
using D = CloudSystem::Decision;

// Every row of the store as it is on disk, its kind included.
using Row = std::tuple<int, long long, std::string>;
std::map<std::pair<std::string, std::string>, Row> Rows(const std::string& path) {
  std::map<std::pair<std::string, std::string>, Row> out;
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) return out;
  sqlite3_stmt* st = nullptr;
  sqlite3_prepare_v2(db, "SELECT collection, key, type, number, text FROM kv", -1, &st, nullptr);
  auto text = [&](int c) {
    const unsigned char* t = sqlite3_column_text(st, c);
    return t ? std::string(reinterpret_cast<const char*>(t)) : std::string("<null>");
  };
  while (sqlite3_step(st) == SQLITE_ROW)
    out[{text(0), text(1)}] = Row{sqlite3_column_int(st, 2), sqlite3_column_int64(st, 3), text(4)};
  sqlite3_finalize(st);
  sqlite3_close(db);
  return out;
}

class CloudBoundsTest : public CloudTest {};

TEST_F(CloudBoundsTest, CountersComeIntoTheRangesPlayReachesAndTheLogSaysWhich) {
  ASSERT_TRUE(Boot());
  const int32_t maxLevel = GameManager::Instance()->PlayerMaxLevel;
  ASSERT_GT(maxLevel, 2);
  struct Case {
    const char* doc;
    const char* field;      // in the read record: "Experience", "user_level", "CurrentExpLevel" or "currencies.X"
    ordered_json expected;  // null: taken out, the local value stays
    const char* logged;
  };
  const Case cases[] = {
      {R"({"currencies": {"Coins": -500}})", "currencies.Coins", 0, "currencies.Coins -500 is outside 0..999999999"},
      {R"({"currencies": {"Gems": -100}})", "currencies.Gems", 0, "currencies.Gems -100 is outside"},
      {R"({"currencies": {"Gems": 2147483647}})", "currencies.Gems", 99999999, "currencies.Gems 2147483647 is outside"},
      {R"({"currencies": {"Energy": 2147483647}})", "currencies.Energy", 99999, "currencies.Energy 2147483647"},
      {R"({"currencies": {"Coins": 99999999999}})", "currencies.Coins", 999999999, "currencies.Coins 99999999999"},
      {R"({"currencies": {"Coins": "99999999999"}})", "currencies.Coins", "999999999", "currencies.Coins 99999999999"},
      {R"({"currencies": {"Coins": "lots"}})", "currencies.Coins", nullptr, "is not a whole number"},
      {R"({"Experience": 2147483647})", "Experience", 99999999, "Experience 2147483647 is outside 0..99999999"},
      {R"({"Experience": -3})", "Experience", 0, "Experience -3 is outside"},
      // A level is reached with the experience it takes: none collected, level 1.
      {R"({"Experience": 0, "CurrentExpLevel": 2147483647})", "CurrentExpLevel", 1, "CurrentExpLevel 2147483647"},
      // The order level the check compares is the document's own main line level.
      {R"({"user_level": 2147483647, "mainLineTask": {"level": 2}})", "user_level", 2, "user_level 2147483647"},
      {R"({"user_level": 2147483647})", "user_level", maxLevel, "user_level 2147483647"},
  };
  for (const Case& c : cases) {
    int logged = 0;
    auto sub = engine::Debug::logMessageReceived().Add([&](engine::LogType, const std::string& m) {
      if (m.find("[PlayerFirestoreData]") != std::string::npos && m.find(c.logged) != std::string::npos) ++logged;
    });
    std::string error;
    auto r = PlayerFirestoreData::Parse(c.doc, error);
    ASSERT_TRUE(r) << c.doc << ": " << error;
    std::string field = c.field;
    const ordered_json* holder = &r->fields;
    if (field.rfind("currencies.", 0) == 0) {
      holder = &r->fields["currencies"];
      field = field.substr(11);
    }
    if (c.expected.is_null())
      EXPECT_FALSE(holder->contains(field)) << c.doc;
    else
      EXPECT_EQ(holder->value(field, ordered_json()), c.expected) << c.doc;
    EXPECT_EQ(logged, 1) << c.doc << " should log \"" << c.logged << "\" once";
  }
  // The bounded order level no longer looks ahead of the local state it leads to.
  std::string error;
  auto r =
      PlayerFirestoreData::Parse(R"({"Experience": 0, "user_level": 2147483647, "mainLineTask": {"level": 1}})", error);
  ASSERT_TRUE(r);
  EXPECT_EQ(CloudSystem::Decide(r.get(), {0, 1}, false, false), D::AllowUpload);
}

TEST_F(CloudBoundsTest, ADocumentLargerThanAllowedIsNotRead) {
  std::string error;
  std::string doc = R"({"playerName": ")" + std::string(PlayerFirestoreData::kMaxDocumentBytes, 'x') + "\"}";
  EXPECT_EQ(PlayerFirestoreData::Parse(doc, error), nullptr);
  EXPECT_NE(error.find("more than the 1048576"), std::string::npos) << error;
}

TEST_F(CloudBoundsTest, ACopyOfANewerVersionIsNeitherAppliedNorWrittenOver) {
  std::string error;
  auto ahead = PlayerFirestoreData::Parse(R"({"Experience": 500, "user_level": 9, "needDownload": true})", error);
  ASSERT_TRUE(ahead);
  for (bool autoSignInCheck : {true, false})
    EXPECT_EQ(CloudSystem::Decide(ahead.get(), {0, 1}, autoSignInCheck, true), D::ForbidUpload) << autoSignInCheck;
}

TEST_F(CloudBoundsTest, AFailedApplyPutsTheStoreBackExactly) {
  ASSERT_TRUE(Boot());
  // A first play date with sub-second ticks, as a real clock writes it.
  PlayerData& p = *GameManager::Instance()->playerData;
  p.AddExperience(3);
  p.firstPlayDate =
      engine::DateTimeOffset(p.firstPlayDate.Ticks() / 10000000 * 10000000 + 1234567, engine::TimeSpan(0));
  SaveUtils::SetString("firstPlayDate", std::to_string(p.firstPlayDate.Ticks()));
  RunFrames(30);
  CloudSystem::downloadActivityData() = nullptr;
  const std::string db = profileDir() + "/native.db";
  native::StandIn::Current()->Flush();
  const auto before = Rows(db);
  // The wallet is applied before the boards; the broken board takes all of it back.
  std::string error;
  auto record = PlayerFirestoreData::Parse(Planted({{"Experience", 500},
                                                    {"first_session", "1/2/2020 3:04:05 AM +00:00"},
                                                    {"currencies", {{"Coins", 999}}},
                                                    {"totalMapDataDict", {{"MergeMapConfig", {{"mapData", 5}}}}}})
                                               .dump(),
                                           error);
  ASSERT_TRUE(record) << error;
  Torvel::Firebase::FirebaseSystem::Instance().SetDownloadCloudDataFinish(false);
  CloudSystem::Instance()->TryChangeLocalDataFromFirestore(record);
  ASSERT_TRUE(RestoreDone());
  UISystem::Instance()->HideAllUI();
  native::StandIn::Current()->Flush();
  const auto after = Rows(db);
  for (const auto& [key, row] : before) {
    auto it = after.find(key);
    if (it == after.end())
      ADD_FAILURE() << key.first << "/" << key.second << " was removed";
    else
      EXPECT_EQ(it->second, row) << key.first << "/" << key.second;
  }
  for (const auto& [key, row] : after)
    EXPECT_TRUE(before.count(key)) << key.first << "/" << key.second << " was written although it did not exist";
  EXPECT_EQ(GameManager::Instance()->playerData->Experience, 3);
}

}  // namespace
}  // namespace kastel::test
