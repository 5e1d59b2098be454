// The loading screen's promotion through the real executable: the SDK hands over a picture and an
// app, the picture slides in while the game loads, and a tap on it is reported and opens the app's
// page. The loading screen asks for it once the SDK is up.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include <nlohmann/json.hpp>

#include "../session/SessionSupport.h"
#include "harness/Harness.h"

namespace kastel::test {
namespace {

TEST(LoadingPromotionSessionTest, ThePromotedAppShowsWhileLoadingAndATapOnItIsReported) {
  TempDir dir;
  const std::string profile = dir.path() + "/profile";
  std::filesystem::create_directories(profile);
  const nlohmann::json promotion = {
      {"icon_path", "file://" + std::string(KASTEL_DEFAULT_ASSETS) + "/promo/tilequest_icon.png"},
      {"package_name", "com.brelvo.tilequest"}};
  std::ofstream(profile + "/native.json") << nlohmann::json{{"device", {{"loading_promotion", promotion.dump()}}}}.dump();
  // The picture (200 x 200) is placed at the loading area's left edge, 60% of the way up.
  std::ofstream(dir.path() + "/loading.txt") << "wait 1.5\nscreenshot " + dir.path() + "/loading.png\ntap 100 768\nwait 1\n";
  ProcessResult run = RunProcess({KASTEL_KASTEL_EXE, "--headless", "--virtual-time", "--profile", profile, "--script",
                                  dir.path() + "/loading.txt"},
                                 kEnv, dir.path() + "/err.txt");
  ASSERT_EQ(run.status, 0) << run.err;
  const std::string events = FileText(profile + "/native_events.jsonl");
  EXPECT_NE(events.find("\"click_promote_link\",\"label,loading,promoteapp,com.brelvo.tilequest,\""), std::string::npos)
      << "the tap on the promotion was not reported:\n" << events;
  EXPECT_NE(events.find("\"getApp\""), std::string::npos) << "the promoted app's page was not asked for:\n" << events;
  EXPECT_EQ(run.err.find("[error]"), std::string::npos) << run.err;
}

}  // namespace
}  // namespace kastel::test
