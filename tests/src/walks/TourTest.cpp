// A tour of the game through the real executable: a level-12 player (everything open) visits every
// screen a player reaches, from tests/scripts/tour.script, once headless and once in a window under
// Xvfb; the screens that need a date or listed messages have their own short tours. Each screen's
// named children must be there (the script waits for them), each screenshot must show a picture, and
// the log must hold no error or warning, no unknown native method and no unfilled slot.
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <sqlite3.h>

#include "OpenSlots.h"
#include "engine/render/Texture.h"
#include "harness/Harness.h"
#include "src/session/SessionScripts.h"
#include "src/session/SessionSupport.h"

namespace kastel::test {
namespace {

// Moves a player's stored progress to level 12, as a player who got there has it stored.
bool AtLevelTwelve(const std::string& dbPath) {
  sqlite3* db = nullptr;
  if (sqlite3_open(dbPath.c_str(), &db) != SQLITE_OK) return false;
  const char* sql =
      "UPDATE kv SET text = '{\"curLevelIndex\":12,\"finalTaskId\":\"12_final\",\"YellowStarNum\":0,"
      "\"IsCompleteAllChapter\":false,\"leftTaskIdList\":[\"12_1\",\"12_2\",\"12_3\"]}' WHERE key = 'GoalsTask';"
      "UPDATE kv SET number = 12 WHERE key = 'SaveKey_curLV';";
  bool ok = sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK && sqlite3_changes(db) == 1;
  sqlite3_close(db);
  return ok && MarkTutorialsSeen(dbPath);
}

// The screenshots the tour takes, by file name: each is one screen.
std::vector<std::string> TourShots(const std::string& script) {
  std::vector<std::string> shots;
  std::istringstream in(script);
  for (std::string line; std::getline(in, line);)
    if (line.rfind("screenshot ", 0) == 0) shots.push_back(std::filesystem::path(line.substr(11)).filename().string());
  return shots;
}

// The one line an open slot writes when it is called (the wiring walk keeps that list exact).
bool OpenSlotLine(const std::string& line) {
  for (auto& [slot, why] : OpenSlots())
    if (line.find("[slots] " + slot + " is not filled") != std::string::npos) return true;
  return false;
}

// Lines of the log that a healthy tour never writes.
std::vector<std::string> BadLines(const std::string& log) {
  static const char* const marks[] = {"[error]",       "[warning]",   "unknown method",
                                      "is not filled", "script line", "Data not exist"};
  std::vector<std::string> bad;
  std::istringstream in(log);
  for (std::string line; std::getline(in, line);)
    for (const char* m : marks)
      if (line.find(m) != std::string::npos && !OpenSlotLine(line)) {
        bad.push_back(line);
        break;
      }
  return bad;
}

// Not blank: a screen holds many colours, not one fill.
size_t Colours(const std::string& png) {
  auto tex = engine::Texture2D::LoadFile(png);
  if (!tex) return 0;
  std::set<uint32_t> colours;
  const auto& px = tex->pixels();
  for (size_t i = 0; i + 3 < px.size(); i += 4 * 97)
    colours.insert((uint32_t(px[i]) << 16) | (uint32_t(px[i + 1]) << 8) | px[i + 2]);
  return colours.size();
}

struct TourRun {
  const char* name;
  bool window;
  const char* script;  // in tests/scripts/
  const char* date;    // --date, or empty
  bool messages;       // the shipped example in-app messages listed in native.json
  const char* gifts;   // the stored gift queue, or empty
};

void PrintTo(const TourRun& run, std::ostream* out) {
  *out << run.name;
}

// Lists the shipped example in-app messages in the profile's native.json, as an operator would.
bool ListExampleMessages(const std::string& profile) {
  nlohmann::json settings = nlohmann::json::parse(FileText(profile + "/native.json"), nullptr, false);
  nlohmann::json listed = nlohmann::json::parse(
      FileText(std::string(KASTEL_DEFAULT_ASSETS) + "/data/in_app_messages.example.json"), nullptr, false);
  if (!settings.is_object() || !listed.is_array()) return false;
  settings["promotion"]["in_app_messages"] = listed;
  std::ofstream(profile + "/native.json") << settings.dump(1);
  return true;
}

class TourTest : public ::testing::TestWithParam<TourRun> {};

TEST_P(TourTest, EveryScreenShowsItsPartsAndTheLogStaysClean) {
  const TourRun run = GetParam();
  if (run.window && std::system("command -v xvfb-run >/dev/null 2>&1") != 0)
    GTEST_SKIP() << "xvfb-run is not installed (scripts/install-deps installs it)";
  TempDir dir;
  const std::string profile = dir.path() + "/profile";
  const std::string shots = std::filesystem::absolute(std::string("tour-shots/") + run.name).string();
  std::filesystem::remove_all(shots);
  std::filesystem::create_directories(shots);
  const std::string script = SessionScript(run.script, shots);
  std::ofstream(dir.path() + "/tour.txt") << script;
  const std::map<std::string, std::string> env = {{"SDL_VIDEODRIVER", "dummy"}, {"SDL_AUDIODRIVER", "dummy"}};

  // On the tour's own date: the server's time never runs back to an earlier one.
  std::vector<std::string> firstArgs = {KASTEL_KASTEL_EXE, "--headless", "--virtual-time", "--profile", profile,
                                        "--frames",        "300"};
  if (*run.date) firstArgs.insert(firstArgs.end(), {"--date", run.date});
  ProcessResult first = RunProcess(firstArgs, env, dir.path() + "/err0.txt");
  ASSERT_EQ(first.status, 0) << first.err;
  ASSERT_TRUE(AtLevelTwelve(profile + "/native.db"));
  if (run.messages) ASSERT_TRUE(ListExampleMessages(profile));
  if (*run.gifts)
    ASSERT_TRUE(
        Exec(profile + "/native.db",
             "INSERT OR REPLACE INTO kv (collection, key, type, number, text) VALUES ('', 'GiftPackage', 4, NULL, ?1)",
             run.gifts));

  std::vector<std::string> argv;
  std::map<std::string, std::string> runEnv = env;
  if (run.window) {
    argv = {"xvfb-run", "-a", "-s", "-screen 0 1280x1024x24", KASTEL_KASTEL_EXE};
    // The X11 and D-Bus libraries keep allocations past exit; the game's own leaks are checked headless.
    runEnv = {{"SDL_VIDEODRIVER", "x11"}, {"SDL_AUDIODRIVER", "dummy"}, {"ASAN_OPTIONS", "detect_leaks=0"}};
  } else {
    argv = {KASTEL_KASTEL_EXE, "--headless"};
  }
  if (*run.date) {
    argv.push_back("--date");
    argv.push_back(run.date);
  }
  for (const char* a : {"--virtual-time", "--profile"}) argv.push_back(a);
  argv.push_back(profile);
  argv.push_back("--script");
  argv.push_back(dir.path() + "/tour.txt");
  ProcessResult tour = RunProcess(argv, runEnv, dir.path() + "/err1.txt");
  ASSERT_EQ(tour.status, 0) << tour.err;
  if (run.window) EXPECT_EQ(tour.err.find("--headless"), std::string::npos) << "it ran without a window:\n" << tour.err;
  for (const std::string& line : BadLines(tour.err)) ADD_FAILURE() << line;

  const auto names = TourShots(script);
  ASSERT_FALSE(names.empty());
  for (const std::string& shot : names) {
    SCOPED_TRACE(shot);
    ASSERT_TRUE(std::filesystem::exists(shots + "/" + shot));
    EXPECT_GT(Colours(shots + "/" + shot), 20u) << "the screen is nearly one colour";
  }
}

// The dress-up pack (its six hours running from the virtual clock's start) and the gourmet pack after it.
constexpr const char* kQueuedPacks = R"({"GiftIndexList":[1002,1003],"PushGiftEndTime":"3/14/2024 6:00:00 PM +00:00"})";

// The whole tour headless and in a window; the offers of a saving-pot week with in-app messages, a
// festival, each on its date, and the timed packs a player's queue holds.
INSTANTIATE_TEST_SUITE_P(
    Runs, TourTest,
    ::testing::Values(TourRun{"headless", false, "tour.script", "", false, ""},
                      TourRun{"window", true, "tour.script", "", false, ""},
                      TourRun{"offers", false, "tour-offers.script", "2026-01-04T12:00:00Z", true, ""},
                      TourRun{"festival", false, "tour-festival.script", "2023-12-25T12:00:00Z", false, ""},
                      TourRun{"gifts", false, "tour-gifts.script", "", false, kQueuedPacks}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace kastel::test
