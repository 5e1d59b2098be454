// After a full start-up to the main menu, nothing the game calls by name is left empty: every slot of
// every interface is filled, every named step registered, every table loader given its reader. The
// few that stay empty are listed with the reason, and a listed one that gets filled fails, so the
// list stays exact.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>

#include "core/StartupSteps.h"
#include "OpenSlots.h"
#include "game/GameConfig.h"
#include "src/game/GameTestSupport.h"
#include "startup/SlotCatalogue.h"

namespace kastel::test {
namespace {

class WiringWalkTest : public BootedGameTest {};

TEST_F(WiringWalkTest, NoSlotStepOrTableLoaderIsLeftEmpty) {
  ASSERT_TRUE(BootGame());
  RunFrames(60);
  const auto& open = OpenSlots();
  std::set<std::string> openSeen;
  auto check = [&](const core::SlotView& s) {
    const std::string key = std::string(s.interfaceName) + "." + s.name;
    if (open.count(key)) {
      openSeen.insert(key);
      EXPECT_FALSE(s.filled) << key << " is filled now: take it off the open list";
      return;
    }
    EXPECT_TRUE(s.filled) << key << " (owner " << s.owner << ") is empty after a full start-up";
  };
  SlotCatalogue::ForEachSlot(check);
  SlotCatalogue::ForEachStep(check);
  for (auto& [key, why] : open) EXPECT_TRUE(openSeen.count(key)) << key << " is no longer a slot";

  // A loader without its reader would keep its tables unread and say nothing.
  for (int b = 1; b <= 3; ++b)
    for (auto& loader : GameConfig::Batch(b)) EXPECT_TRUE(loader.load) << "table loader " << loader.name << " has no reader";
  EXPECT_TRUE(errors_.empty()) << "a healthy start logs no error; first: " << (errors_.empty() ? "" : errors_.front());
}

}  // namespace
}  // namespace kastel::test
