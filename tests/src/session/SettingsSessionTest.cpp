// The settings page and the back key through the real executable: a new player follows the first
// board's guide, leaves the board, turns the sound effects off and renames on the settings page, then presses the back
// key and quits from the exit popup. The app ends there, and the store it leaves holds both changes.
#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include <gtest/gtest.h>

#include "SessionScripts.h"
#include "SessionSupport.h"
#include "harness/Harness.h"

namespace kastel::test {
namespace {

// After the first board's guide, as a new player meets it.
const std::string kScript = "wait 16\n" + SessionScript("first-board-guide.script") + R"(tapobject btn_Close
wait 3
tapobject Btn_Setting
wait 1.5
tapobject button_Sound
tapobject button_ChangeName
wait 1
tapobject intputPlayerName
type Kim
key return
tapobject btn_Fix
wait 1
screenshot SHOTS/settings-page.png
tapobject btn_Close
wait 1
key Escape
wait 1.5
screenshot SHOTS/exit-popup.png
tapobject btn_confirm
wait 5
screenshot SHOTS/still-running.png
)";

TEST(SettingsSessionTest, SettingsChangesAreKeptAndTheExitPopupEndsTheApp) {
  TempDir dir;
  const std::string profile = dir.path() + "/profile";
  const std::string shots = std::filesystem::absolute("session-shots").string();
  std::filesystem::create_directories(shots);
  std::filesystem::remove(shots + "/still-running.png");
  std::string script = kScript;
  for (size_t p; (p = script.find("SHOTS")) != std::string::npos;) script.replace(p, 5, shots);
  std::ofstream(dir.path() + "/settings.txt") << script;

  const std::map<std::string, std::string> env = {{"SDL_VIDEODRIVER", "dummy"}, {"SDL_AUDIODRIVER", "dummy"}};
  ProcessResult run = RunProcess({KASTEL_KASTEL_EXE, "--headless", "--virtual-time", "--profile", profile, "--seconds",
                                  "120", "--script", dir.path() + "/settings.txt"},
                                 env, dir.path() + "/err.txt");
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err.find("script line"), std::string::npos) << "a scripted step found nothing to act on:\n" << run.err;
  EXPECT_TRUE(std::filesystem::exists(shots + "/settings-page.png"));
  EXPECT_TRUE(std::filesystem::exists(shots + "/exit-popup.png"));
  EXPECT_FALSE(std::filesystem::exists(shots + "/still-running.png")) << "the app went on after the quit";

  const auto store = ReadStore(profile + "/native.db");
  ASSERT_TRUE(store.count("PlayerData_Effect"));
  EXPECT_EQ(store.at("PlayerData_Effect"), "0");
  ASSERT_TRUE(store.count("playerName"));
  EXPECT_EQ(store.at("playerName"), "Kim");
}

}  // namespace
}  // namespace kastel::test
