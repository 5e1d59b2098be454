// The shop's stock as the player meets it through the real executable. A daily deal is sold up to
// its limit and no further, wherever it is bought and asked for again. The first-time offer, bought
// in the in-game shop or on the shop page, is sold once. Bought on the page it shows as sold there;
// whenever the page comes into view again it is gone, and the tap on its place buys the offer shown
// there now.
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <sqlite3.h>

#include "SessionScripts.h"
#include "SessionSupport.h"
#include "game/CurrencyID.h"
#include "harness/Harness.h"

namespace kastel::test {
namespace {

// The pay ids the stand-in's store charged, in order.
std::vector<int64_t> PaidIds(const std::string& dbPath) {
  std::vector<int64_t> out;
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(dbPath.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db, "SELECT pay_id FROM purchases ORDER BY rowid", -1, &st, nullptr) == SQLITE_OK)
      while (sqlite3_step(st) == SQLITE_ROW) out.push_back(sqlite3_column_int64(st, 0));
    sqlite3_finalize(st);
  }
  sqlite3_close(db);
  return out;
}

// The daily deals as saved: save id to the pack's saved fields.
std::map<std::string, nlohmann::json> Daily(const std::map<std::string, std::string>& store) {
  std::map<std::string, nlohmann::json> out;
  auto list = nlohmann::json::parse(store.count("Shop_Daily") ? store.at("Shop_Daily") : "", nullptr, false);
  if (list.is_array())
    for (auto& p : list) out[p.value("saveID", "")] = p;
  return out;
}

// Starts a game on a fresh profile of its own that plays the first board's guide, then the script.
void StartAfterTheGuide(const std::string& root, const std::string& script, std::vector<std::string>& profiles,
                        std::vector<pid_t>& pids) {
  const std::string profile = root + "/" + std::to_string(profiles.size());
  std::filesystem::create_directories(profile);
  std::ofstream(profile + "/play.txt") << "wait 24\n" + SessionScript("first-board-guide.script") + script;
  profiles.push_back(profile);
  pids.push_back(StartProcess(
      {KASTEL_KASTEL_EXE, "--headless", "--virtual-time", "--profile", profile, "--script", profile + "/play.txt"},
      profile + "/err.txt"));
}

// The run ended well and every scripted step found what it acts on.
void ExpectCleanEnd(const std::string& profile, pid_t pid) {
  const std::string err = FileText(profile + "/err.txt");
  ASSERT_EQ(0, WaitProcess(pid)) << err;
  EXPECT_EQ(err.find("script line"), std::string::npos) << "a step found nothing to act on\n" << err;
}

TEST(ShopStockSessionTest, ADailyDealIsSoldUpToItsLimitWhereverItIsAskedFor) {
  // The free 50 coins (limit 1) and the energy battery for 12 coins (limit 3): their buttons once
  // the list is dragged down to the daily deals, in the in-game shop over the first board and on
  // the shop page.
  const std::string drags =
      "drag 540 1500 540 700 6\nwait 2\ndrag 540 1500 540 700 6\nwait 2\ndrag 540 1500 540 700 6\nwait 2\n";
  auto taps = [](int x, int y, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += "tap " + std::to_string(x) + " " + std::to_string(y) + "\nwait 2\n";
    return out;
  };
  const std::string inGameShop = "tapobject btn_openShop\nwait 3\n" + drags;
  const std::string shopPage = "tapobject Tab0\nwait 3\n" + drags;
  const std::string leaveBoard = "tapobject btn_Close\nwait 2\ntapobject btn_Close\nwait 4\n";
  struct Case {
    const char* name;
    std::string script;
  } cases[] = {
      {"bought out in the in-game shop, asked for on the page", inGameShop + taps(199, 1703, 1) + taps(879, 1703, 3) +
                                                                    leaveBoard + shopPage + taps(199, 1460, 1) +
                                                                    taps(879, 1460, 1)},
      {"bought out on the page, asked for again there",
       "tapobject btn_Close\nwait 4\n" + shopPage + taps(199, 1460, 2) + taps(879, 1460, 4)},
      {"bought out on the page, asked for in the in-game shop",
       "tapobject btn_Close\nwait 4\n" + shopPage + taps(199, 1460, 1) + taps(879, 1460, 3) +
           "tapobject Tab2\nwait 3\ntapobject Btn_Start\nwait 5\n" + inGameShop + taps(199, 1703, 1) +
           taps(879, 1703, 1)},
  };
  TempDir dir;
  std::vector<std::string> profiles;
  std::vector<pid_t> pids;
  for (auto& c : cases) StartAfterTheGuide(dir.path(), c.script, profiles, pids);
  for (size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(cases[i].name);
    ExpectCleanEnd(profiles[i], pids[i]);
    if (HasFatalFailure()) return;
    const auto store = ReadStore(profiles[i] + "/native.db");
    auto daily = Daily(store);
    EXPECT_EQ(daily["daily_free"].value("todayBuyCount", -1), 1);
    EXPECT_EQ(daily["daily_energy"].value("todayBuyCount", -1), 3);
    // 100 of each to start with, the free 50 coins, three batteries at 12 coins or 12 gems (the
    // day's draw of the battery's currency).
    const bool forGems = daily["daily_energy"].value("currencyID", 0) == static_cast<int>(CurrencyID::Gems);
    EXPECT_EQ(store.count("Currency_Coins") ? store.at("Currency_Coins") : "-", forGems ? "150" : "114");
    EXPECT_EQ(store.count("Currency_Gems") ? store.at("Currency_Gems") : "-", forGems ? "64" : "100");
  }
}

TEST(ShopStockSessionTest, TheFirstTimeOfferIsSoldOnceWhereverItIsBought) {
  // The first offer cell's price button: in the in-game shop over the first board, and on the
  // shop page of the main menu.
  const std::string inGameShop = "tapobject btn_openShop\nwait 3\ntap 290 1470\nwait 4\n";
  const std::string shopPage = "tapobject Tab0\nwait 3\ntap 290 1225\nwait 4\n";
  struct Case {
    const char* name;
    std::string script;
  } cases[] = {
      {"in the in-game shop, then on the page",
       inGameShop + "tapobject btn_Close\nwait 2\ntapobject btn_Close\nwait 4\n" + shopPage},
      // The rewards closed, the sold button tapped, the play page and back.
      {"on the page, then on the page again",
       "tapobject btn_Close\nwait 4\n" + shopPage +
           "tap 540 1300\nwait 2\ntap 290 1225\nwait 4\ntapobject Tab2\nwait 3\n" + shopPage},
  };
  TempDir dir;
  std::vector<std::string> profiles;
  std::vector<pid_t> pids;
  for (auto& c : cases) StartAfterTheGuide(dir.path(), c.script, profiles, pids);
  for (size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(cases[i].name);
    ExpectCleanEnd(profiles[i], pids[i]);
    if (HasFatalFailure()) return;
    // The first-time offer (pay id 32, 140 gems), then the offer shown in its place (34, 150 gems).
    EXPECT_EQ(PaidIds(profiles[i] + "/native.db"), (std::vector<int64_t>{32, 34}));
    const auto store = ReadStore(profiles[i] + "/native.db");
    EXPECT_EQ(store.count("Currency_Gems") ? store.at("Currency_Gems") : "-", "390");
  }
}

}  // namespace
}  // namespace kastel::test
