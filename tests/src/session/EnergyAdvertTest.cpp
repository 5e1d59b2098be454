// The energy popup's advert card, played by the real executable: a watched advert credits the
// popup's energy and uses the advert quota; with no advert loaded the wait panel shows (its picture is
// taken half a second after the tap) and gives up after 5 s, granting nothing.
#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <sqlite3.h>

#include "SessionSupport.h"
#include "harness/Harness.h"

namespace kastel::test {
namespace {

bool ZeroEnergy(const std::string& dbPath) {
  sqlite3* db = nullptr;
  if (sqlite3_open(dbPath.c_str(), &db) != SQLITE_OK) return false;
  bool ok = sqlite3_exec(db, "UPDATE kv SET number = 0 WHERE key = 'Currency_Energy'", nullptr, nullptr, nullptr) ==
                SQLITE_OK &&
            sqlite3_changes(db) == 1;
  sqlite3_close(db);
  return ok;
}

TEST(EnergyAdvertTest, TheAdvertCardGrantsEnergyOrWaitsAndGivesUp) {
  struct Case {
    const char* name;
    const char* ads;  // the stand-in's advert controls
    bool granted;
  } cases[] = {{"watched", "{}", true}, {"none-loads", R"({"rewarded_load_ms": 600000})", false}};
  const std::string shots = std::filesystem::absolute("energy-advert-shots").string();
  std::filesystem::create_directories(shots);
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const std::string profile = dir.path() + "/profile";
    ProcessResult first = FirstStart(profile, dir.path() + "/err0.txt");
    ASSERT_EQ(first.status, 0) << first.err;
    ASSERT_TRUE(ZeroEnergy(profile + "/native.db"));
    ASSERT_TRUE(MarkTutorialsSeen(profile + "/native.db"));
    std::ofstream(profile + "/native.json", std::ios::trunc) << "{\"ads\": " << c.ads << "}\n";
    // A producer tapped without energy opens the energy popup; its advert card is tapped.
    const std::string tag = shots + "/" + c.name;
    std::ofstream(dir.path() + "/session.txt")
        << "wait 20\ntapobject Btn_Start\nwait 3\ntapcell 5 8\nwait 0.5\ntapcell 5 8\nwait 1.5\n"
           "tapobject btn_AD\nwait 0.5\nscreenshot "
        << tag << "-1.png\nwait 6\nscreenshot " << tag << "-2.png\n";
    ProcessResult run = RunWithScript(profile, dir.path() + "/session.txt", dir.path() + "/err1.txt");
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err.find("script line"), std::string::npos) << "a scripted step found nothing to act on:\n"
                                                              << run.err;
    auto store = ReadStore(profile + "/native.db");
    auto value = [&](const char* key) { return store.count(key) ? store.at(key) : std::string("absent"); };
    if (c.granted) {
      EXPECT_EQ("50", value("Currency_Energy")) << "the advert's energy (\"ad_energy\" unset: 50)";
      EXPECT_EQ("1", value("total_reward_ads"));
      EXPECT_EQ("1", value("showADCount"));
      EXPECT_EQ("24", value("DiscountRemainADTimes"));
      auto limits = nlohmann::json::parse(value("ADTagWatchTimes"), nullptr, false);
      EXPECT_EQ(3, limits.value("Energy", -1)) << value("ADTagWatchTimes");
    } else {
      EXPECT_EQ("0", value("Currency_Energy"));
      EXPECT_EQ("absent", value("total_reward_ads"));
      EXPECT_EQ("absent", value("showADCount"));
      EXPECT_NE("24", value("DiscountRemainADTimes")) << "no quota used";
    }
  }
}

}  // namespace
}  // namespace kastel::test
