// A device with a display notch, through the real executable: the stand-in's device settings give
// the screen a safe area below the notch, and the top bar and the board's header come down below it
// on the board as on the main menu, instead of lying under the cut-out.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "../session/SessionSupport.h"
#include "engine/render/Texture.h"
#include "harness/Harness.h"

namespace kastel::test {
namespace {

// Pixels of rows [from, to) that differ between two pictures of the same size.
double DifferingShare(const engine::Texture2D& a, const engine::Texture2D& b, int32_t from, int32_t to) {
  const auto& pa = a.pixels();
  const auto& pb = b.pixels();
  size_t differ = 0, all = 0;
  for (int32_t y = from; y < to; ++y)
    for (int32_t x = 0; x < a.width(); ++x, ++all) {
      size_t i = (size_t(y) * size_t(a.width()) + size_t(x)) * 4;
      int d = std::abs(pa[i] - pb[i]) + std::abs(pa[i + 1] - pb[i + 1]) + std::abs(pa[i + 2] - pb[i + 2]);
      differ += d > 60;
    }
  return all ? double(differ) / double(all) : 0;
}

TEST(NotchSessionTest, TheTopBarAndTheBoardsHeaderComeDownBelowTheNotch) {
  TempDir dir;
  struct Run {
    const char* name;
    const char* settings;
  } const runs[] = {{"plain", "{}"}, {"notch", R"({"device": {"has_notch": true, "notch_height": 150}})"}};
  for (const Run& run : runs) {
    const std::string profile = dir.path() + "/" + run.name;
    std::filesystem::create_directories(profile);
    std::ofstream(profile + "/native.json") << run.settings;
    std::ofstream(dir.path() + "/" + run.name + ".txt")
        << "wait 8\nscreenshot " + dir.path() + "/" + run.name + ".png\n";
    ProcessResult r = RunProcess({KASTEL_KASTEL_EXE, "--headless", "--virtual-time", "--profile", profile, "--script",
                                  dir.path() + "/" + run.name + ".txt"},
                                 kEnv, dir.path() + "/" + run.name + "-err.txt");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err.find("[error]"), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find("[warning] No asset"), std::string::npos) << r.err;
  }
  auto plain = engine::Texture2D::LoadFile(dir.path() + "/plain.png");
  auto notch = engine::Texture2D::LoadFile(dir.path() + "/notch.png");
  ASSERT_TRUE(plain && notch);
  ASSERT_EQ(plain->width(), notch->width());
  // The first board (a new player's first screen): its top bar is 160 rows tall at the top, or 150
  // rows lower under a notch; the header's buttons below it follow.
  EXPECT_GT(DifferingShare(*plain, *notch, 0, 160), 0.3) << "the top bar did not move below the notch";
  EXPECT_GT(DifferingShare(*plain, *notch, 300, 450), 0.05) << "the board's header did not move below the notch";
  // The board itself keeps its place: the notch takes room from the top only.
  EXPECT_LT(DifferingShare(*plain, *notch, 900, 1300), 0.05);
}

}  // namespace
}  // namespace kastel::test
