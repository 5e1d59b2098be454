// The top bar on the main menu, played by the real executable; the store is then read as the
// player's machine holds it.
// - The coin and gem counters, tapped by pixel: the menu turns to the shop page scrolled to that
//   currency's packs, so a tap where the section's first pack shows buys that pack. Once from the
//   play page, once from the collection page.
// - The experience counter opens the level's rewards; its Claim pays them once, at the level's
//   need and not below it; with two levels reached the popup stays open for the second.
#include <fstream>
#include <map>
#include <string>

#include <gtest/gtest.h>
#include <sqlite3.h>

#include "SessionSupport.h"
#include "harness/Harness.h"

namespace kastel::test {
namespace {

TEST(MainMenuSessionTest, ACounterTapLandsOnItsShopSectionWhereverTheMenuIs) {
  struct Case {
    const char* name;
    const char* counter;  // the counter on the top bar
    const char* pack;     // the first pack of its section, once the page has scrolled there
    const char* key;
    const char* after;  // 100 to start with and the pack bought twice
  } cases[] = {{"coins", "704 74", "199 1553", "Currency_Coins", "10100"},
               {"gems", "969 72", "199 1104", "Currency_Gems", "300"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const std::string profile = dir.path() + "/profile";
    ProcessResult first = FirstStart(profile, dir.path() + "/err0.txt");
    ASSERT_EQ(first.status, 0) << first.err;
    ASSERT_TRUE(MarkTutorialsSeen(profile + "/native.db"));
    // The menu opens on the play page; the collection tab is the second of the tab bar.
    std::ofstream(dir.path() + "/session.txt")
        << "wait 20\ntap " << c.counter << "\nwait 2\ntap " << c.pack << "\nwait 3\ntapobject Tab1\nwait 2\ntap "
        << c.counter << "\nwait 2\ntap " << c.pack << "\nwait 3\n";
    ProcessResult run = RunWithScript(profile, dir.path() + "/session.txt", dir.path() + "/err1.txt");
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err.find("script line"), std::string::npos) << "a scripted step found nothing to act on:\n"
                                                              << run.err;
    auto store = ReadStore(profile + "/native.db");
    EXPECT_EQ(store.count(c.key) ? store.at(c.key) : "absent", c.after);
  }
}

bool SetExperience(const std::string& dbPath, int exp) {
  sqlite3* db = nullptr;
  if (sqlite3_open(dbPath.c_str(), &db) != SQLITE_OK) return false;
  // A fresh profile has no experience stored yet: the row is made as the game writes an int.
  const std::string sql =
      "INSERT OR REPLACE INTO kv (collection, key, type, number, text) VALUES ('', 'PlayerData_Exp', 1, " +
      std::to_string(exp) + ", NULL)";
  bool ok = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK && sqlite3_changes(db) == 1;
  sqlite3_close(db);
  return ok;
}

TEST(MainMenuSessionTest, TheExperiencePopupPaysTheLevelsRewardsOnceAtItsNeed) {
  struct Case {
    const char* name;
    int exp;  // level 1 needs 10, level 2 another 30
    bool claimable, claimableAgain;
    // 100 each to start; level 1 gives 75, 5 and 20, level 2 100, 5 and 20
    const char *level, *coins, *gems, *energy;
  } cases[] = {{"at the need", 10, true, false, "2", "175", "105", "120"},
               {"one short", 9, false, false, "1", "100", "100", "100"},
               // the popup stays open after the first claim and offers the next level's rewards
               {"two levels", 40, true, true, "3", "275", "110", "140"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const std::string profile = dir.path() + "/profile";
    ProcessResult first = FirstStart(profile, dir.path() + "/err0.txt");
    ASSERT_EQ(first.status, 0) << first.err;
    ASSERT_TRUE(MarkTutorialsSeen(profile + "/native.db"));
    ASSERT_TRUE(SetExperience(profile + "/native.db", c.exp));
    // Claim, then the popup again (or still): the next level's rewards, claimable or not.
    std::ofstream(dir.path() + "/session.txt")
        << "wait 20\ntapobject gO_Exp\nwait 2\ntapobject btn_ClaimExpReward\nwait 3\ntapobject gO_Exp\nwait 2\n"
           "tapobject btn_ClaimExpReward\nwait 3\n";
    ProcessResult run = RunWithScript(profile, dir.path() + "/session.txt", dir.path() + "/err1.txt");
    ASSERT_EQ(run.status, 0) << run.err;
    auto skipped = [&](int line) {
      return run.err.find("script line " + std::to_string(line) + ":") != std::string::npos;
    };
    EXPECT_EQ(skipped(4), !c.claimable) << run.err;
    EXPECT_EQ(skipped(8), !c.claimableAgain) << run.err;
    auto store = ReadStore(profile + "/native.db");
    auto value = [&](const char* key) { return store.count(key) ? store.at(key) : std::string("absent"); };
    // A profile that never collected a level has not stored one: it is at level 1.
    EXPECT_EQ(store.count("PlayerData_CurrentExpLevel") ? store.at("PlayerData_CurrentExpLevel") : "1", c.level);
    EXPECT_EQ(value("Currency_Coins"), c.coins);
    EXPECT_EQ(value("Currency_Gems"), c.gems);
    EXPECT_EQ(value("Currency_Energy"), c.energy);
  }
}

}  // namespace
}  // namespace kastel::test
