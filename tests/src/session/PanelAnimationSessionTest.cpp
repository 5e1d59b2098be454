// A popup animates by its authored sequences, seen through the real executable: 0.05 s after it
// opens it is still on its way in, and after its close it stays on screen until its out sequence
// has played, then the menu shows as before.
#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include <gtest/gtest.h>

#include "SessionSupport.h"
#include "engine/render/Texture.h"
#include "harness/Harness.h"

namespace kastel::test {
namespace {

// Share of pixels whose colour differs by more than a little.
double Changed(const engine::Texture2D& a, const engine::Texture2D& b) {
  if (a.width() != b.width() || a.height() != b.height()) return 1;
  const auto& pa = a.pixels();
  const auto& pb = b.pixels();
  size_t n = 0;
  for (size_t i = 0; i < pa.size(); i += 4)
    for (int k = 0; k < 3; ++k)
      if (std::abs(int(pa[i + k]) - int(pb[i + k])) > 8) {
        ++n;
        break;
      }
  return double(n) / double(pa.size() / 4);
}

TEST(PanelAnimationSession, APopupPopsInAndLeavesOnlyAfterItsOutSequence) {
  TempDir dir;
  const std::string profile = dir.path() + "/profile";
  ProcessResult first = FirstStart(profile, dir.path() + "/err0.txt");
  ASSERT_EQ(first.status, 0) << first.err;
  const std::string shots = std::filesystem::absolute("panel-animation-shots").string();
  std::filesystem::create_directories(shots);
  auto shot = [&](const char* name) { return "screenshot " + shots + "/" + name + ".png\n"; };
  // The second start shows the main menu; its level chest popup: "pop in" is 0.25 s, "pop out" 0.18 s.
  const std::string script = "wait 16\n" + shot("before") + "tapobject Btn_ChapterChect\nwait 0.05\n" +
                             shot("opening") + "wait 0.6\n" + shot("open") + "tapobject btnClose\nwait 0.05\n" +
                             shot("closing") + "wait 0.6\n" + shot("closed");
  std::ofstream(dir.path() + "/session.txt") << script;
  ProcessResult run = RunWithScript(profile, dir.path() + "/session.txt", dir.path() + "/err1.txt");
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err.find("script line"), std::string::npos) << run.err;
  std::map<std::string, std::shared_ptr<engine::Texture2D>> png;
  for (const char* n : {"before", "opening", "open", "closing", "closed"}) {
    png[n] = engine::Texture2D::LoadFile(shots + "/" + n + ".png");
    ASSERT_TRUE(png[n]) << n;
  }
  // Opening: the popup has begun (the dim is there) but its window is not yet where it ends.
  EXPECT_GT(Changed(*png["before"], *png["opening"]), 0.3);
  EXPECT_GT(Changed(*png["opening"], *png["open"]), 0.05) << "0.05 s in, the popup is still popping in";
  // Closing: still on screen while its out sequence plays, then gone.
  EXPECT_GT(Changed(*png["closing"], *png["closed"]), 0.3) << "the popup left before its out sequence";
  EXPECT_GT(Changed(*png["closing"], *png["open"]), 0.01) << "the out sequence has begun";
  // Only the menu's idle motion (the sun's glow, a breathing button) differs from before.
  EXPECT_LT(Changed(*png["before"], *png["closed"]), 0.1) << "the menu shows as before";
}

}  // namespace
}  // namespace kastel::test
