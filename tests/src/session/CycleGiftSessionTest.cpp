// Both gift-card chains through the real executable: a level-7 player opens each chain from the play
// page and takes its cards by tapping them (free, advert, paid through the store); every grant and
// the chain position are on disk when the game quits, and the next start keeps the position. A
// device clock set back and forth across two windows of the chain moves no card: the server's time,
// which the cloud file keeps, never runs back.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <sqlite3.h>

#include "SessionScripts.h"
#include "SessionSupport.h"
#include "harness/Harness.h"

namespace kastel::test {
namespace {

int Number(const std::map<std::string, std::string>& store, const std::string& key) {
  auto it = store.find(key);
  return it == store.end() ? -1 : std::stoi(it->second);
}

TEST(CycleGiftSessionTest, BothChainsAreTakenFromThePlayPageAndKeptAcrossAStart) {
  TempDir dir;
  const std::string profile = dir.path() + "/profile", store = profile + "/native.db";
  const std::string shots = std::filesystem::absolute("cycle-gift-shots").string();
  std::filesystem::create_directories(shots);
  std::ofstream(dir.path() + "/play.txt") << SessionScript("cycle-gifts.script", shots);
  const std::map<std::string, std::string> env = {{"SDL_VIDEODRIVER", "dummy"}, {"SDL_AUDIODRIVER", "dummy"}};
  // The shipped chains run one week in seven from March 2024; the virtual clock starts inside one.
  const std::vector<std::string> base = {KASTEL_KASTEL_EXE, "--headless", "--virtual-time", "--profile", profile};
  auto run = [&](std::vector<std::string> extra, const std::string& err) {
    std::vector<std::string> argv = base;
    argv.insert(argv.end(), extra.begin(), extra.end());
    return RunProcess(argv, env, dir.path() + "/" + err);
  };
  ProcessResult first = run({"--frames", "300"}, "err0.txt");
  ASSERT_EQ(first.status, 0) << first.err;
  ASSERT_TRUE(AtLevelWithItsOrders(store, 7));
  ASSERT_TRUE(MarkTutorialsSeen(store));
  auto before = ReadStore(store);

  ProcessResult play = run({"--script", dir.path() + "/play.txt"}, "err1.txt");
  ASSERT_EQ(play.status, 0) << play.err;
  EXPECT_EQ(play.err.find("script line"), std::string::npos) << play.err;
  auto after = ReadStore(store);
  EXPECT_EQ(Number(after, "CycleGift3_Index"), 3) << "free, advert and paid card taken";
  EXPECT_EQ(Number(after, "CycleGift2_Index"), 1);
  EXPECT_EQ(Number(after, "Currency_Coins"), Number(before, "Currency_Coins") + 100 + 50 + 100);
  EXPECT_EQ(Number(after, "Currency_Energy"), Number(before, "Currency_Energy") + 10 + 30);
  EXPECT_EQ(Number(after, "Currency_Gems"), Number(before, "Currency_Gems") + 60);
  EXPECT_EQ(Number(after, "CycleGift3_Buy"), 0) << "the purchase's flag is cleared by the advance";

  // The taps' analytics: the chain's start at card 1, a step per card, the purchase with its price.
  std::vector<std::string> events;
  std::ifstream log(profile + "/native_events.jsonl");
  for (std::string line; std::getline(log, line);)
    if (line.find("\"cyclegift") != std::string::npos) events.push_back(line.substr(0, line.find(",\"time\"")));
  const std::vector<std::string> want = {R"({"args":["cyclegift3",""],"method":"trackActivityStart")",
                                         R"({"args":["cyclegift3",1],"method":"trackActivityStep")",
                                         R"({"args":["cyclegift3",2],"method":"trackActivityStep")",
                                         R"({"args":["cyclegift3",3],"method":"trackActivityStep")"};
  for (const std::string& w : want) EXPECT_NE(std::find(events.begin(), events.end(), w), events.end()) << w;
  bool bought = false;
  for (const std::string& e : events) bought |= e.find(R"("cyclegift3","cyclegift3",0.99)") != std::string::npos;
  EXPECT_TRUE(bought) << "the purchase is reported with its price";

  ProcessResult again = run({"--frames", "300"}, "err2.txt");
  ASSERT_EQ(again.status, 0) << again.err;
  EXPECT_EQ(Number(ReadStore(store), "CycleGift3_Index"), 3);
  EXPECT_EQ(Number(ReadStore(store), "Currency_Gems"), Number(after, "Currency_Gems")) << "nothing granted twice";
}

// The latest server time the cloud file keeps, in Unix ms (0 when none).
int64_t KeptServerTime(const std::string& cloudPath) {
  sqlite3* db = nullptr;
  int64_t ms = 0;
  if (sqlite3_open_v2(cloudPath.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) return ms;
  sqlite3_stmt* st = nullptr;
  if (sqlite3_prepare_v2(db, "SELECT json FROM documents WHERE collection = 'srv-clock' AND id = 'latest'", -1, &st,
                         nullptr) == SQLITE_OK &&
      sqlite3_step(st) == SQLITE_ROW) {
    std::string text = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
    auto at = text.find("\"ms\":");
    if (at != std::string::npos) ms = std::stoll(text.substr(at + 5));
  }
  sqlite3_finalize(st);
  sqlite3_close(db);
  return ms;
}

TEST(CycleGiftSessionTest, ADeviceClockSetBackAndForthMovesNoCard) {
  TempDir dir;
  const std::string profile = dir.path() + "/profile", store = profile + "/native.db";
  // The game chain's free card (100 coins), then its advert card (10 energy, 50 coins).
  std::ofstream(dir.path() + "/take.txt") << "wait 26\ntapobject Btn_CycleGift3\nwait 2\ntapobject btn_TakeCard\n"
                                             "wait 8\ntapobject btnClose\nwait 4\n";
  const std::map<std::string, std::string> env = {{"SDL_VIDEODRIVER", "dummy"}, {"SDL_AUDIODRIVER", "dummy"}};
  auto run = [&](const std::string& date, std::vector<std::string> extra, const std::string& err) {
    std::vector<std::string> argv = {KASTEL_KASTEL_EXE, "--headless", "--virtual-time", "--profile", profile,
                                     "--date",          date};
    argv.insert(argv.end(), extra.begin(), extra.end());
    ProcessResult r = RunProcess(argv, env, dir.path() + "/" + err);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err.find("script line"), std::string::npos) << r.err;
    return ReadStore(store);
  };
  // The shipped chain's windows run from 3/9 to 3/15 and from 3/16 to 3/22 of 2024.
  const std::string inSecond = "2024-03-16T12:00:00Z", inFirst = "2024-03-12T12:00:00Z";
  run(inSecond, {"--frames", "300"}, "err0.txt");
  ASSERT_TRUE(AtLevelWithItsOrders(store, 7));
  ASSERT_TRUE(MarkTutorialsSeen(store));
  const auto start = ReadStore(store);

  const auto first = run(inSecond, {"--script", dir.path() + "/take.txt"}, "err1.txt");
  EXPECT_EQ(Number(first, "CycleGift3_Index"), 1);
  EXPECT_EQ(Number(first, "Currency_Coins"), Number(start, "Currency_Coins") + 100);
  const int64_t kept = KeptServerTime(profile + "/cloud.db");
  EXPECT_GE(kept, 1710590400000) << "the cloud file keeps the latest server time served (3/16 12:00 or later)";

  // Four days earlier on the device: the server's time stays in the second window, so the tap takes
  // the advert card, not card 0 of the first window.
  const auto back = run(inFirst, {"--script", dir.path() + "/take.txt"}, "err2.txt");
  EXPECT_EQ(Number(back, "CycleGift3_Index"), 2);
  EXPECT_EQ(Number(back, "Currency_Coins"), Number(first, "Currency_Coins") + 50);
  EXPECT_EQ(back.at("CycleGift3_EndDate"), first.at("CycleGift3_EndDate")) << "the chain stays in its window";
  EXPECT_GE(KeptServerTime(profile + "/cloud.db"), kept);

  // Forward again: the chain is where it was, and card 0 is not given again.
  const auto again = run(inSecond, {"--frames", "1800"}, "err3.txt");
  EXPECT_EQ(Number(again, "CycleGift3_Index"), 2);
  EXPECT_EQ(Number(again, "Currency_Coins"), Number(back, "Currency_Coins"));
  EXPECT_EQ(again.at("CycleGift3_EndDate"), first.at("CycleGift3_EndDate"));
}

}  // namespace
}  // namespace kastel::test
