// The top bar's coin and gem counters on the main menu, played by the real executable with pixel
// taps: a tap on the counter turns the menu to the shop page scrolled to that currency's packs, so a
// tap where the section's first pack shows buys that pack. Once from the play page, once from the
// collection page; the store must then hold both packs.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <string>

#include "SessionSupport.h"
#include "harness/Harness.h"

namespace kastel::test {
namespace {

const std::map<std::string, std::string> kEnv = {{"SDL_VIDEODRIVER", "dummy"}, {"SDL_AUDIODRIVER", "dummy"}};

TEST(MainMenuSessionTest, ACounterTapLandsOnItsShopSectionWhereverTheMenuIs) {
  struct Case {
    const char* name;
    const char* counter;  // the counter on the top bar
    const char* pack;     // the first pack of its section, once the page has scrolled there
    const char* key;
    const char* after;  // 100 to start with and the pack bought twice
  } cases[] = {{"coins", "704 74", "199 1553", "Currency_Coins", "10100"},
               {"gems", "969 72", "199 1104", "Currency_Gems", "300"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const std::string profile = dir.path() + "/profile";
    ProcessResult first = RunProcess({KASTEL_KASTEL_EXE, "--headless", "--virtual-time", "--profile", profile, "--frames", "300"},
                                     kEnv, dir.path() + "/err0.txt");
    ASSERT_EQ(first.status, 0) << first.err;
    ASSERT_TRUE(MarkTutorialsSeen(profile + "/native.db"));
    // The menu opens on the play page; the collection tab is the second of the tab bar.
    std::ofstream(dir.path() + "/session.txt") << "wait 20\ntap " << c.counter << "\nwait 2\ntap " << c.pack
                                               << "\nwait 3\ntapobject Tab1\nwait 2\ntap " << c.counter
                                               << "\nwait 2\ntap " << c.pack << "\nwait 3\n";
    ProcessResult run = RunProcess({KASTEL_KASTEL_EXE, "--headless", "--virtual-time", "--profile", profile, "--script",
                                    dir.path() + "/session.txt"},
                                   kEnv, dir.path() + "/err1.txt");
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err.find("script line"), std::string::npos) << "a scripted step found nothing to act on:\n" << run.err;
    auto store = ReadStore(profile + "/native.db");
    EXPECT_EQ(store.count(c.key) ? store.at(c.key) : "absent", c.after);
  }
}

}  // namespace
}  // namespace kastel::test
