// What the desktop stand-in only writes down: a player whose activities start (an analytics report),
// who is sent a link, copies the id, opens the leaderboards, the achievements and the terms of use,
// rates the game highly and then quits finds each of those calls in the profile's
// native_events.jsonl, and the game stays where it was (the settings page) with a clean log.
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "harness/Harness.h"
#include "src/session/SessionSupport.h"

namespace kastel::test {
namespace {

using nlohmann::json;

std::vector<json> NativeEvents(const std::string& profile) {
  std::vector<json> out;
  std::istringstream in(FileText(profile + "/native_events.jsonl"));
  for (std::string line; std::getline(in, line);)
    if (!line.empty()) out.push_back(json::parse(line, nullptr, false));
  return out;
}

TEST(StandInLogsTest, AnalyticsStorePagesLinksLeaderboardsAchievementsNotificationsAndTheClipboardAreOnlyLogged) {
  TempDir dir;
  const std::string profile = dir.path() + "/profile";
  ProcessResult first = FirstStart(profile, dir.path() + "/err0.txt");
  ASSERT_EQ(first.status, 0) << first.err;
  ASSERT_TRUE(AtLevelNine(profile + "/native.db"));
  std::filesystem::remove(profile + "/native_events.jsonl");
  // The platform pushes a link to open, as an operator would list it in native.json.
  json settings = json::parse(FileText(profile + "/native.json"), nullptr, false);
  ASSERT_TRUE(settings.is_object());
  settings["promotion"]["game_messages"] =
      json::parse(R"([{"delay_ms": 3000, "text": "promote|https://kastel.example/news"}])");
  std::ofstream(profile + "/native.json") << settings.dump(1);

  const std::string script = R"(waitobject Page2/Btn_Start 40
wait 2
tapobject Btn_Setting
waitobject UIPanel_Setting/button_Copy 3
wait 1
tapobject UIPanel_Setting/button_Copy
wait 1.5
tapobject UIPanel_Setting/btn_Rank
wait 0.5
tapobject UIPanel_Setting/btn_Achievement
wait 0.5
tapobject UIPanel_Setting/button_TermsService
wait 0.5
tapobject UIPanel_Setting/btn_RateUs
waitobject UIPanel_Evaluate/btn_Star4 3
wait 1
tapobject UIPanel_Evaluate/btn_Star4
tapobject UIPanel_Evaluate/btn_Rate
wait 1
waitobject UIPanel_Setting/btn_Close 1
)";
  std::ofstream(dir.path() + "/limits.txt") << script;
  ProcessResult run = RunProcess(
      {KASTEL_KASTEL_EXE, "--headless", "--virtual-time", "--profile", profile, "--script", dir.path() + "/limits.txt"},
      kEnv, dir.path() + "/err1.txt");
  ASSERT_EQ(run.status, 0) << run.err;
  for (const char* bad : {"[error]", "[warning]", "script line", "unknown method"})
    EXPECT_EQ(run.err.find(bad), std::string::npos) << bad << " in:\n" << run.err;

  const json links =
      json::parse(FileText(std::string(KASTEL_DEFAULT_ASSETS) + "/data/SettingsLinks.json"), nullptr, false);
  ASSERT_TRUE(links.is_object());
  const std::vector<json> events = NativeEvents(profile);
  struct Logged {
    const char* what;
    const char* method;
    std::function<bool(const json& args)> holds;
  };
  const Logged cases[] = {
      {"the analytics report of an activity's start", "trackActivityStart",
       [](const json& a) { return !a.empty() && a[0].is_string(); }},
      {"the copied player id", "copyText",
       [](const json& a) { return a.size() == 1 && !a[0].get<std::string>().empty(); }},
      {"the leaderboards", "showGoogleLeaderBoards", [](const json& a) { return a.empty(); }},
      {"the achievements", "showGoogleAchievements", [](const json& a) { return a.empty(); }},
      {"the link a game message opens", "openUrl",
       [](const json& a) { return a.size() == 1 && a[0] == "https://kastel.example/news"; }},
      {"the terms of use web page", "displayUrl",
       [&](const json& a) { return a.size() == 2 && a[1] == links["terms_of_use"]; }},
      {"the game's store page after a high rating", "getApp",
       [&](const json& a) { return a.size() == 1 && a[0] == links["store_package"]; }},
      {"a reminder scheduled when the game quits", "pushLocalMessage",
       [](const json& a) { return a.size() >= 4 && a[3].is_number() && a[3].get<int>() > 0; }},
  };
  for (const Logged& c : cases) {
    SCOPED_TRACE(c.what);
    bool found = false;
    for (const json& e : events)
      if (e.is_object() && e.value("method", "") == c.method && c.holds(e["args"])) found = true;
    EXPECT_TRUE(found) << c.method << " is not in native_events.jsonl";
  }
}

}  // namespace
}  // namespace kastel::test
