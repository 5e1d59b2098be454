// Every kind of offer bought by the real executable while the store answers late (seconds later
// while the popup is open, or only at the next start) or the process is killed at the consume, then
// started again and the offer's popup tapped once more: the store charges once, the pack is granted
// once and the offer's own state says sold.
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <signal.h>
#include <sqlite3.h>

#include "SessionSupport.h"
#include "harness/Harness.h"

namespace kastel::test {
namespace {

using Store = std::map<std::string, std::string>;

// Moves a player's stored progress to level 12 past the guides.
bool AtLevelTwelve(const std::string& db) {
  const char* goals = R"({"curLevelIndex":12,"finalTaskId":"12_final","YellowStarNum":0,"IsCompleteAllChapter":false,)"
                      R"("leftTaskIdList":["12_1","12_2","12_3"]})";
  return Exec(db, "UPDATE kv SET text = ?1 WHERE key = 'GoalsTask'", goals) &&
         Exec(db, "UPDATE kv SET number = 12 WHERE key = 'SaveKey_curLV'") && MarkTutorialsSeen(db);
}

bool StoreText(const std::string& db, const std::string& key, const std::string& text) {
  return Exec(db,
              "INSERT OR REPLACE INTO kv (collection, key, type, number, text) VALUES ('', '" + key + "', 4, NULL, ?1)",
              text);
}

// Every purchase the stand-in's store took money for.
int64_t Purchases(const std::string& db) {
  sqlite3* h = nullptr;
  int64_t n = -1;
  if (sqlite3_open_v2(db.c_str(), &h, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(h, "SELECT COUNT(*) FROM purchases", -1, &st, nullptr) == SQLITE_OK &&
        sqlite3_step(st) == SQLITE_ROW)
      n = sqlite3_column_int64(st, 0);
    sqlite3_finalize(st);
  }
  sqlite3_close(h);
  return n;
}

std::string At(const Store& s, const char* key) {
  auto it = s.find(key);
  return it == s.end() ? "" : it->second;
}
bool Set(const std::string& date) {
  return !date.empty() && date.find("1/1/0001") == std::string::npos;
}
nlohmann::json Queue(const Store& s) {
  auto j = nlohmann::json::parse(At(s, "GiftPackage"), nullptr, false);
  return j.is_object() ? j["GiftIndexList"] : nlohmann::json();
}

struct Offer {
  const char* name;
  const char* date;                          // --date of the runs up to the purchase
  const char* later;                         // --date of the start after it, an hour on
  std::map<std::string, std::string> texts;  // stored before the purchase
  const char* open;                          // script lines that open the offer's popup
  const char* buy;                           // the popup's buy button
  std::function<bool(const Store&)> sold;    // the offer's own state after the grant
  const char* native = "";                   // more of the stand-in's settings for the run that buys
  const char* reopen = nullptr;              // script lines that open the popup at the next start, if not `open`
};

constexpr const char* kDay = "2024-03-14T12:00:00Z";
constexpr const char* kHourOn = "2024-03-14T13:00:00Z";

// The energy counter of the top bar opens the energy popup with the month card and the advert removal.
const char* kEnergyPopup = "tap 445 75\nwait 3\n";

TEST(OfferKillTest, AnOfferAnsweredLateOrKilledIsChargedAndGrantedOnce) {
  const std::vector<Offer> offers = {
      {"starter-gift",
       kDay,
       kHourOn,
       {{"GiftPackage", R"({"GiftIndexList":[1001],"PushGiftEndTime":"3/15/2024 12:00:00 PM +00:00"})"}},
       "waitobject UIPanel_NovicePackage2/btn_Buy 10\n",
       "UIPanel_NovicePackage2/btn_Buy",
       [](const Store& s) { return Queue(s) == nlohmann::json::array(); }},
      {"timed-gift",
       kDay,
       kHourOn,
       {{"GiftPackage", R"({"GiftIndexList":[1002,1003],"PushGiftEndTime":"3/14/2024 6:00:00 PM +00:00"})"}},
       "waitobject UIPanel_DressUpPackage/btn_Buy 10\n",
       "UIPanel_DressUpPackage/btn_Buy",
       [](const Store& s) { return Queue(s) == nlohmann::json::array({1003}); }},
      {"combination-gift",
       kDay,
       kHourOn,
       {},
       "tapobject Btn_CombinatieGift\nwait 2\n",
       "UIPanel_CombinatieGift/btn_BuyAll",
       [](const Store& s) { return !At(s, "Combinatie_LastBuy").empty(); }},
      {"month-card",
       kDay,
       kHourOn,
       {},
       kEnergyPopup,
       "ui_MonthCard/btn_buy",
       [](const Store& s) { return Set(At(s, "BuyMonthlyCardTime")); }},
      {"saving-pots",
       "2026-01-04T12:00:00Z",
       "2026-01-04T13:00:00Z",
       {{"Pot_energyValue", "250"}, {"Pot_gemsValue", "250"}, {"Pot_saveTime", "1/4/2026 6:00:00 AM +00:00"}},
       "tapobject Btn_SavingPot\nwait 2\n",
       "UIPanel_SavingPot/btn_Both_Buy",
       [](const Store& s) { return At(s, "Pot_EnergyBuy") == "1" && At(s, "Pot_GemBuy") == "1"; }},
      {"advert-removal",
       kDay,
       kHourOn,
       {},
       kEnergyPopup,
       "ui_EnergyAD/btn_buyAD",
       [](const Store& s) { return Set(At(s, "BuyADTime")); }},
      // The message opens by itself once; at the next start the play page's entry opens it.
      {"in-app-pay",
       kDay,
       kHourOn,
       {},
       "waitobject UIPanel_InAppMessage/btn_Buy 10\n",
       "UIPanel_InAppMessage/btn_Buy",
       [](const Store& s) {
         return !s.count("Torvel_InAppMessage_CurrentPack") && !s.count("Torvel_InAppMessage_Bought");
       },
       R"(, "promotion": {"in_app_messages": [{"delay_ms": 1000, "message": {"id": "iam_pay_starter",
          "title": "Starter bundle",
          "action": "game://inappmessage?type=iap&payid=65&lt=86400&rewards=gems:300,coins:2000"}}]})",
       "tapobject Btn_InAppMessage\nwait 2\n"},
  };
  struct Answer {
    const char* name;
    const char* billing;  // the stand-in's billing controls for the run that buys
    int status;           // how that run ends
    bool tapAgain;        // the buy button is tapped again in that run, after the answer
  } answers[] = {{"answered-while-open", R"({"answer_ms": 4000})", 0, true},
                 {"answered-at-the-next-start", R"({"outcomes": ["no_answer"]})", 0, false},
                 {"killed-at-the-consume", R"({"kill_at": "consume"})", 128 + SIGKILL, false}};

  struct Run {
    std::string name, profile, script;
    const Offer* offer;
    const Answer* answer;
  };
  TempDir dir;
  std::vector<Run> runs;
  for (auto& o : offers)
    for (auto& a : answers) {
      Run r{std::string(o.name) + "/" + a.name, dir.path() + "/" + o.name + "-" + a.name, "", &o, &a};
      r.script = r.profile + ".script";
      std::ofstream(r.script) << "wait 20\n" << o.open << "tapobject " << o.buy << "\nwait 6\n";
      std::ofstream(r.profile + "-again.script")
          << "wait 20\n"
          << (o.reopen ? o.reopen : o.open) << "tapobject " << o.buy << "\nwait 6\n";
      if (a.tapAgain) std::ofstream(r.script, std::ios::app) << "tapobject " << o.buy << "\nwait 6\n";
      runs.push_back(r);
    }
  auto startAll = [&](const char* tag, const std::function<std::vector<std::string>(const Run&)>& args,
                      bool later = false) {
    // Six games at a time: each is a whole sanitized game.
    std::vector<int> statuses;
    for (size_t from = 0; from < runs.size(); from += 6) {
      std::vector<pid_t> pids;
      for (size_t i = from; i < runs.size() && i < from + 6; ++i) {
        const Run& r = runs[i];
        std::vector<std::string> argv = {KASTEL_KASTEL_EXE, "--headless", "--virtual-time", "--profile", r.profile};
        argv.insert(argv.end(), {"--date", later ? r.offer->later : r.offer->date});
        for (auto& a : args(r)) argv.push_back(a);
        pids.push_back(StartProcess(argv, r.profile + "/err-" + tag + ".txt"));
      }
      for (pid_t p : pids) statuses.push_back(WaitProcess(p));
    }
    return statuses;
  };

  // A level-12 player with the offer's state stored.
  for (auto& r : runs) std::filesystem::create_directories(r.profile);
  auto made = startAll("new", [](const Run&) { return std::vector<std::string>{"--frames", "300"}; });
  for (size_t i = 0; i < runs.size(); ++i) {
    ASSERT_EQ(0, made[i]) << runs[i].name;
    const std::string db = runs[i].profile + "/native.db";
    ASSERT_TRUE(AtLevelTwelve(db)) << runs[i].name;
    for (auto& [key, text] : runs[i].offer->texts) ASSERT_TRUE(StoreText(db, key, text)) << runs[i].name << " " << key;
    std::ofstream(runs[i].profile + "/native.json", std::ios::trunc)
        << "{\"billing\": " << runs[i].answer->billing << runs[i].offer->native << "}\n";
  }
  // Bought; the store answers a few seconds later (and the popup is tapped again), only at the next
  // start, or the process dies at the consume.
  auto bought = startAll("buy", [](const Run& r) { return std::vector<std::string>{"--script", r.script}; });
  for (size_t i = 0; i < runs.size(); ++i) {
    EXPECT_EQ(runs[i].answer->status, bought[i]) << runs[i].name << ":\n" << FileText(runs[i].profile + "/err-buy.txt");
    EXPECT_EQ(1, Purchases(runs[i].profile + "/native.db")) << runs[i].name;
    std::ofstream(runs[i].profile + "/native.json", std::ios::trunc) << "{}\n";
  }
  // Started again an hour on: the purchase is granted as the game loads, and the popup is opened and
  // tapped again.
  auto again = startAll(
      "again",
      [](const Run& r) {
        return std::vector<std::string>{"--script", r.profile + "-again.script"};
      },
      true);
  for (size_t i = 0; i < runs.size(); ++i) {
    SCOPED_TRACE(runs[i].name);
    const std::string err = FileText(runs[i].profile + "/err-again.txt");
    EXPECT_EQ(0, again[i]) << err;
    // The buy button tapped again is gone (its "script line" is expected); nothing else goes wrong.
    std::istringstream lines(err);
    for (std::string line; std::getline(lines, line);)
      if (line.find("[error]") != std::string::npos && line.find("script line") == std::string::npos)
        ADD_FAILURE() << line;
    const std::string db = runs[i].profile + "/native.db";
    const Store store = ReadStore(db);
    EXPECT_EQ(1, Purchases(db)) << "charged again:\n" << err;
    EXPECT_EQ("1", At(store, "player_pay_order")) << "granted other than once";
    EXPECT_EQ(0, Unconsumed(db));
    EXPECT_TRUE(runs[i].offer->sold(store)) << "the offer's own state is not saved as sold";
  }
}

}  // namespace
}  // namespace kastel::test
