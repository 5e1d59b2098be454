// The path ./run takes on a desktop: a real X11 window (under Xvfb), a few seconds of scripted
// play, and a screenshot that shows the game.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>

#include <gtest/gtest.h>

#include "SessionSupport.h"
#include "engine/render/Texture.h"
#include "harness/Harness.h"

namespace kastel::test {
namespace {

bool HaveXvfb() {
  return std::system("command -v xvfb-run >/dev/null 2>&1") == 0;
}

TEST(WindowTest, TheGamePlaysInARealWindow) {
  if (!HaveXvfb()) GTEST_SKIP() << "xvfb-run is not installed (scripts/install-deps installs it)";
  TempDir dir;
  const std::string script = dir.path() + "/play.txt", shot = dir.path() + "/window.png";
  // Real time: the loading screen, then a merge on the first board.
  std::ofstream(script) << "wait 25\ndragcell 2 7 3 7 0.5\nwait 1.5\nscreenshot " << shot << "\n";
  ProcessResult r =
      RunProcess({"xvfb-run", "-a", "-s", "-screen 0 1280x1024x24", KASTEL_KASTEL_EXE, "--profile",
                  dir.path() + "/profile", "--script", script},
                 // The X11 and D-Bus libraries keep allocations past exit; the game's own
                 // leaks are checked by the headless runs.
                 {{"SDL_VIDEODRIVER", "x11"}, {"SDL_AUDIODRIVER", "dummy"}, {"ASAN_OPTIONS", "detect_leaks=0"}},
                 dir.path() + "/err.txt");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err.find("--headless"), std::string::npos) << "it ran without a window:\n" << r.err;
  EXPECT_EQ(r.err.find("script line"), std::string::npos) << r.err;
  auto png = engine::Texture2D::LoadFile(shot);
  ASSERT_TRUE(png) << "no screenshot at " << shot;
  // Not blank: the picture holds many colours, not one fill.
  std::set<uint32_t> colours;
  const auto& px = png->pixels();
  for (size_t i = 0; i + 3 < px.size(); i += 4 * 97)
    colours.insert((uint32_t(px[i]) << 16) | (uint32_t(px[i + 1]) << 8) | px[i + 2]);
  EXPECT_GT(colours.size(), 20u) << "the window's picture is nearly one colour";
}

// In a window the game opens its sound device (the mixer is loaded only then) and plays: SDL's
// disk driver stands in for a sound card and keeps what was played.
TEST(WindowTest, TheGameIsHeardInAWindow) {
  if (!HaveXvfb()) GTEST_SKIP() << "xvfb-run is not installed (scripts/install-deps installs it)";
  TempDir dir;
  const std::string heard = dir.path() + "/heard.raw";
  ProcessResult r = RunProcess({"xvfb-run", "-a", "-s", "-screen 0 1280x1024x24", KASTEL_KASTEL_EXE, "--profile",
                                dir.path() + "/profile", "--virtual-time", "--frames", "300"},
                               {{"SDL_VIDEODRIVER", "x11"},
                                {"SDL_AUDIODRIVER", "disk"},
                                {"SDL_DISKAUDIOFILE", heard},
                                {"ASAN_OPTIONS", "detect_leaks=0"}},
                               dir.path() + "/err.txt");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err.find("sound is off"), std::string::npos) << r.err;
  std::ifstream in(heard, std::ios::binary);
  std::string samples((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  ASSERT_FALSE(samples.empty()) << "nothing reached the sound device";
  EXPECT_TRUE(std::any_of(samples.begin(), samples.end(), [](char b) { return b != 0; })) << "only silence was played";
}

// Without a display the game says how to run it, in the name it was started by (./run exports
// it), and warns of nothing else on the way.
TEST(WindowTest, WithoutADisplayTheMessageNamesTheWayItWasStarted) {
  TempDir dir;
  // The driver either falls back to one that shows nothing, or there is no display to try at all
  // (no driver asked for): then nothing but our message may complain, not even a driver's own line.
  struct Case {
    const char* launcher;
    const char* driver;
    const char* named;
  } cases[] = {
      {"./run", "dummy", "./run --headless"}, {"", "dummy", "kastel --headless"}, {"./run", "", "./run --headless"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.named) + " with driver '" + c.driver + "'");
    ProcessResult r = RunProcess({KASTEL_KASTEL_EXE, "--profile", dir.path() + "/profile", "--frames", "2"},
                                 {{"SDL_VIDEODRIVER", c.driver},
                                  {"SDL_AUDIODRIVER", "dummy"},
                                  {"DISPLAY", ""},
                                  {"WAYLAND_DISPLAY", ""},
                                  {"KASTEL_LAUNCHER", c.launcher}},
                                 dir.path() + "/err.txt");
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_NE(r.err.find(c.named), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find("[warning]"), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find("error"), std::string::npos) << r.err;
  }
}

}  // namespace
}  // namespace kastel::test
