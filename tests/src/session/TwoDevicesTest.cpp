// Two profiles sharing one cloud file, signed in with the same Play Games player, are two devices of
// one account: played by the real executable, progress made on one reaches the other, first by the
// account switch (whose replaced progress is kept) and then by the check at the next start; a
// purchase on one at equal progress is asked about on the other, never written over; a purchase on a
// new device before it signs in survives the restore of the account's copy, and the account's
// purchase records keep every device's.
#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <sqlite3.h>

#include "SessionScripts.h"
#include "SessionSupport.h"
#include "harness/Harness.h"

namespace kastel::test {
namespace {

std::map<std::string, std::string> Store(const std::string& profile) {
  std::map<std::string, std::string> out;
  sqlite3* db = nullptr;
  if (sqlite3_open_v2((profile + "/native.db").c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) return out;
  sqlite3_stmt* st = nullptr;
  sqlite3_prepare_v2(db, "SELECT key, type, number, text FROM kv", -1, &st, nullptr);
  while (sqlite3_step(st) == SQLITE_ROW) {
    std::string key = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
    const unsigned char* t = sqlite3_column_text(st, 3);
    out[key] = sqlite3_column_int(st, 1) == 4 ? (t ? reinterpret_cast<const char*>(t) : "")
                                              : std::to_string(sqlite3_column_int64(st, 2));
  }
  sqlite3_finalize(st);
  sqlite3_close(db);
  return out;
}

// The account's cloud copy of the player document (there is one account in the file).
nlohmann::json CloudCopy(const std::string& cloudFile) {
  nlohmann::json doc = nlohmann::json::object();
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(cloudFile.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) return doc;
  sqlite3_stmt* st = nullptr;
  if (sqlite3_prepare_v2(db, "SELECT json FROM documents WHERE collection = 'player_data'", -1, &st, nullptr) ==
      SQLITE_OK)
    while (sqlite3_step(st) == SQLITE_ROW) {
      auto d = nlohmann::json::parse(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)), nullptr, false);
      if (d.is_object() && d.value("Experience", 0) >= doc.value("Experience", -1)) doc = d;
    }
  sqlite3_finalize(st);
  sqlite3_close(db);
  return doc;
}

// Device A: level 1 played, then the account panel from the settings button: tie Play Games, save.
std::string FirstOnA() {
  return "wait 14\n" + SessionScript("level-one.script") + SessionScript("account-tie-play-games.script") +
         "tapobject btn_Save\nwait 3\n";
}

// Device B, a new player: follows the first board's guide, leaves the board, ties the same Play Games player, which
// belongs to A's account, and accepts the switch.
const std::string kSwitchOnB = "wait 16\n" + SessionScript("first-board-guide.script") +
                               "tapobject btn_Close\nwait 3\n" + SessionScript("account-tie-play-games.script") +
                               "tapobject btn_OK\nwait 8\n";

// Device A again: level 2's first order (after the guide to the grown storage), the star chest the
// guide then points at on the main menu, and a save from the account panel.
const std::string kMoreOnA = "wait 8\n" + SessionScript("level-two-start.script") + R"(dragcell 5 7 6 7 0.5
wait 1.5
tapobject btn_Complete
wait 4
tapobject btn_Close
wait 3
tapobject Btn_StarChest
wait 2
tapobject btnOpen
wait 3
tapobject btnNoDouble
wait 2
)" + SessionScript("account-save.script");

// Device B again: the start-up check finds the cloud copy ahead and asks; the player takes it.
const char* kCheckOnB = R"(wait 8
tapobject btnOK
wait 8
)";

// Device A again, now at B's progress: the smallest gem pack bought with simulated money on the
// shop page, then saved from the account panel.
const std::string kPurchaseOnA = "wait 8\n" + SessionScript("smallest-gem-pack.script") + R"(wait 3
tapobject Tab2
wait 3
)" + SessionScript("account-save.script");

// Device B again, at the same experience and level: the cloud copy holds a purchase B has not seen,
// so the start-up check asks before anything is written; the player takes it and saves.
const std::string kPurchaseCheckOnB = R"(wait 8
tapobject btnOK
wait 8
)" + SessionScript("account-save.script");

TEST(TwoDevicesTest, ProgressOnOneDeviceOfAnAccountReachesTheOther) {
  TempDir dir;
  const std::string cloud = dir.path() + "/shared-cloud.db";
  const std::string a = dir.path() + "/A", b = dir.path() + "/B";
  for (const std::string& p : {a, b}) {
    std::filesystem::create_directories(p);
    std::ofstream(p + "/native.json")
        << nlohmann::json{{"cloud", {{"file", cloud}}}, {"sign_in", {{"play_games_id", "gp-shared-1"}}}}.dump();
  }
  auto play = [&](const std::string& profile, const std::string& script, const std::string& name) {
    std::ofstream(dir.path() + "/" + name + ".txt") << script;
    ProcessResult r = RunWithScript(profile, dir.path() + "/" + name + ".txt", dir.path() + "/" + name + ".err");
    EXPECT_EQ(r.status, 0) << name << "\n" << r.err;
    EXPECT_EQ(r.err.find("script line"), std::string::npos) << name << ": a step found nothing to act on\n" << r.err;
  };
  auto same = [](const std::map<std::string, std::string>& x, const std::map<std::string, std::string>& y) {
    for (const char* k : {"PlayerData_Exp", "Currency_Coins", "Currency_Gems", "GoalsTask"})
      EXPECT_EQ(x.count(k) ? x.at(k) : "-", y.count(k) ? y.at(k) : "-") << k;
  };

  play(a, FirstOnA(), "a1");
  const auto a1 = Store(a);
  ASSERT_EQ(a1.at("PlayerData_Exp"), "6");
  EXPECT_EQ(CloudCopy(cloud).value("Experience", -1), 6) << "A saved level 1 to the cloud";

  play(b, kSwitchOnB, "b1");
  const auto b1 = Store(b);
  same(b1, a1);
  // The new player's own start was kept and can be brought back.
  auto kept = nlohmann::json::parse(b1.count("CloudSave_ReplacedLocalData") ? b1.at("CloudSave_ReplacedLocalData") : "",
                                    nullptr, false);
  ASSERT_TRUE(kept.is_object());
  EXPECT_EQ(kept["Experience"], 0);
  EXPECT_EQ(kept["user_level"], 1);

  play(a, kMoreOnA, "a2");
  const auto a2 = Store(a);
  ASSERT_EQ(a2.at("PlayerData_Exp"), "10");
  EXPECT_EQ(CloudCopy(cloud).value("Experience", -1), 10);

  play(b, kCheckOnB, "b2");
  same(Store(b), a2);

  // Equal progress on both devices; a purchase on A must not be written over by B.
  play(a, kPurchaseOnA, "a3");
  const auto a3 = Store(a);
  ASSERT_EQ(a3.at("PlayerData_Exp"), a2.at("PlayerData_Exp"));
  ASSERT_GT(std::stoi(a3.at("Currency_Gems")), std::stoi(a2.at("Currency_Gems"))) << "A bought no gems";
  EXPECT_EQ(CloudCopy(cloud)["currencies"].value("Gems", -1), std::stoi(a3.at("Currency_Gems")));

  play(b, kPurchaseCheckOnB, "b3");
  same(Store(b), a3);
  EXPECT_EQ(CloudCopy(cloud)["currencies"].value("Gems", -1), std::stoi(a3.at("Currency_Gems")))
      << "A's purchase is gone from the cloud copy";
}

// The account's purchase records (the "billings" document), by token.
nlohmann::json PurchaseRecords(const std::string& cloudFile) {
  nlohmann::json out = nlohmann::json::object();
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(cloudFile.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) return out;
  sqlite3_stmt* st = nullptr;
  if (sqlite3_prepare_v2(db, "SELECT json FROM documents WHERE collection = 'billings'", -1, &st, nullptr) == SQLITE_OK)
    while (sqlite3_step(st) == SQLITE_ROW) {
      auto d = nlohmann::json::parse(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)), nullptr, false);
      if (d.is_object())
        for (auto& [token, record] : d.items()) out[token] = record;
    }
  sqlite3_finalize(st);
  sqlite3_close(db);
  return out;
}

// Device B, a new player: buys the smallest gem pack before it signs in, then ties the Play Games
// player of A's account and accepts the switch; the restore says that B's purchase was kept (with
// its offer to bring back B's own start, which the player closes), and B saves.
const std::string kBuyThenSwitchOnB = FirstGemPackScript() + "tapobject Tab2\nwait 3\n" +
                                      SessionScript("account-tie-play-games.script") + R"(tapobject btn_OK
wait 8
waitobject UIPanel_LoginTip/btn_Close 20
wait 1
screenshot SHOTS/purchases-kept.png
tapobject UIPanel_LoginTip/btn_Close
wait 2
)" + SessionScript("account-save.script");

TEST(TwoDevicesTest, APurchaseOnANewDeviceSurvivesTheRestoreOfTheAccountsCopy) {
  TempDir dir;
  const std::string cloud = dir.path() + "/shared-cloud.db";
  const std::string a = dir.path() + "/A", b = dir.path() + "/B";
  const std::string shots = std::filesystem::absolute("two-devices-shots").string();
  std::filesystem::create_directories(shots);
  for (const std::string& p : {a, b}) {
    std::filesystem::create_directories(p);
    std::ofstream(p + "/native.json")
        << nlohmann::json{{"cloud", {{"file", cloud}}}, {"sign_in", {{"play_games_id", "gp-shared-2"}}}}.dump();
  }
  auto play = [&](const std::string& profile, std::string script, const std::string& name) {
    for (size_t p; (p = script.find("SHOTS")) != std::string::npos;) script.replace(p, 5, shots);
    std::ofstream(dir.path() + "/" + name + ".txt") << script;
    ProcessResult r = RunWithScript(profile, dir.path() + "/" + name + ".txt", dir.path() + "/" + name + ".err");
    EXPECT_EQ(r.status, 0) << name << "\n" << r.err;
    EXPECT_EQ(r.err.find("script line"), std::string::npos) << name << ": a step found nothing to act on\n" << r.err;
    return r.err;
  };
  auto number = [](const std::map<std::string, std::string>& s, const char* key) {
    return s.count(key) ? std::stoll(s.at(key)) : -1;
  };

  // A: level 1, signed in and saved, then a gem pack bought while signed in, and saved.
  play(a, FirstOnA(), "a1");
  play(a, kPurchaseOnA, "a2");
  const auto onA = Store(a);
  const nlohmann::json copyOfA = CloudCopy(cloud);
  ASSERT_GT(copyOfA["currencies"].value("Gems", -1), 100) << "A's copy holds A's pack";
  ASSERT_EQ(PurchaseRecords(cloud).size(), 1u) << "A's purchase is in the account's records";

  // B buys before it signs in, then takes A's copy.
  const std::string err = play(b, kBuyThenSwitchOnB, "b1");
  const auto onB = Store(b);
  EXPECT_EQ(number(onB, "PlayerData_Exp"), number(onA, "PlayerData_Exp")) << "B has A's progress";
  EXPECT_EQ(number(onB, "Currency_Gems"), copyOfA["currencies"].value("Gems", -1) + 100) << "B's own pack is kept";
  EXPECT_EQ(number(onB, "player_pay_order"), number(onA, "player_pay_order") + 1) << "and its paid order";
  EXPECT_FALSE(onB.count("CloudSave_KeepPurchases")) << "nothing is left to keep at the next start";
  EXPECT_EQ(PurchaseRecords(cloud).size(), 2u) << "the records of both devices, joined by token";
  const nlohmann::json copyOfB = CloudCopy(cloud);
  EXPECT_EQ(copyOfB["currencies"].value("Gems", -1), number(onB, "Currency_Gems")) << "B saved both packs";
  auto tokens = nlohmann::json::parse(copyOfB.value("purchase_tokens", "[]"), nullptr, false);
  EXPECT_EQ(tokens.size(), 2u) << copyOfB.value("purchase_tokens", "");
}

}  // namespace
}  // namespace kastel::test
