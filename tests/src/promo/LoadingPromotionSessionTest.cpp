// The loading screen's promotion through the real executable: the SDK hands over a picture and an
// app, the picture slides in while the game loads, and a tap on it is reported and opens the app's
// page. The loading screen asks for it once the SDK is up.
#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "../session/SessionSupport.h"
#include "engine/render/Texture.h"
#include "harness/Harness.h"
#include "src/session/SessionScripts.h"

namespace kastel::test {
namespace {

TEST(LoadingPromotionSessionTest, ThePromotedAppShowsWhileLoadingAndATapOnItIsReported) {
  TempDir dir;
  const std::string profile = dir.path() + "/profile";
  std::filesystem::create_directories(profile);
  const nlohmann::json promotion = {
      {"icon_path", "file://" + std::string(KASTEL_DEFAULT_ASSETS) + "/promo/tilequest_icon.png"},
      {"package_name", "com.brelvo.tilequest"}};
  std::ofstream(profile + "/native.json")
      << nlohmann::json{{"device", {{"loading_promotion", promotion.dump()}}}}.dump();
  // The picture (200 x 200) is placed at the loading area's left edge, 60% of the way up.
  std::ofstream(dir.path() + "/loading.txt")
      << "wait 1.5\nscreenshot " + dir.path() + "/loading.png\ntap 100 768\nwait 1\n";
  ProcessResult run = RunProcess({KASTEL_KASTEL_EXE, "--headless", "--virtual-time", "--profile", profile, "--script",
                                  dir.path() + "/loading.txt"},
                                 kEnv, dir.path() + "/err.txt");
  ASSERT_EQ(run.status, 0) << run.err;
  const std::string events = FileText(profile + "/native_events.jsonl");
  EXPECT_NE(events.find("\"click_promote_link\",\"label,loading,promoteapp,com.brelvo.tilequest,\""), std::string::npos)
      << "the tap on the promotion was not reported:\n"
      << events;
  EXPECT_NE(events.find("\"getApp\""), std::string::npos) << "the promoted app's page was not asked for:\n" << events;
  EXPECT_EQ(run.err.find("[error]"), std::string::npos) << run.err;
}

// With the default settings the settings page's More Games banners show the promoted apps' shipped
// pictures (the stand-in serves them from the assets), not blank boxes.
TEST(LoadingPromotionSessionTest, MoreGamesShowTheAppsPicturesWithTheDefaultSettings) {
  TempDir dir;
  const std::string profile = dir.path() + "/profile";
  std::ofstream(dir.path() + "/more.txt") << "wait 24\n" + SessionScript("first-board-guide.script") +
                                                 "tapobject btn_Close\nwait 4\ntapobject Btn_Setting\nwait 2\n"
                                                 "tapobject UIPanel_Setting/btn_MoreGame\nwait 3\nscreenshot " +
                                                 dir.path() + "/more.png\n";
  ProcessResult run = RunProcess(
      {KASTEL_KASTEL_EXE, "--headless", "--virtual-time", "--profile", profile, "--script", dir.path() + "/more.txt"},
      kEnv, dir.path() + "/err.txt");
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err.find("script line"), std::string::npos) << run.err;
  auto shot = engine::Texture2D::LoadFile(dir.path() + "/more.png");
  ASSERT_TRUE(shot);
  // The first banner (the tile game's: yellow tiles on blue) lies near the panel's top.
  size_t tiles = 0, all = 0;
  const auto& px = shot->pixels();
  for (int32_t y = 380; y < 620; ++y)
    for (int32_t x = 150; x < 930; ++x, ++all) {
      size_t i = (size_t(y) * size_t(shot->width()) + size_t(x)) * 4;
      tiles += px[i] > 200 && px[i + 1] > 170 && px[i + 2] < 130;
    }
  EXPECT_GT(double(tiles) / double(all), 0.1) << "the More Games banner shows no picture";
}

}  // namespace
}  // namespace kastel::test
