// In-app messages played by the real executable: the stand-in delivers the shipped example offers,
// the first opens by itself after the first board, is taken for free; the next, closed, waits on the
// play page with its countdown and is bought with gems from there; the third is bought with the
// stand-in's simulated money. The store is then read as the player's machine holds it.
#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "../session/SessionSupport.h"
#include "harness/Harness.h"
#include "src/session/SessionScripts.h"

namespace kastel::test {
namespace {

const std::string kScript = "# the first board opens by itself, with its guide\nwait 24\n" +
                            SessionScript("first-board-guide.script") +
                            R"(# back to the main menu, where the first offer opens
tapobject btn_Close
wait 4
screenshot SHOTS/1-free-offer.png
tapobject btn_Buy
wait 3
screenshot SHOTS/2-gems-offer.png
tapobject btn_close
wait 2
screenshot SHOTS/3-play-page-entry.png
tapobject Btn_InAppMessage
wait 2
tapobject btn_Buy
wait 3
screenshot SHOTS/4-pay-offer.png
tapobject btn_Buy
wait 4
screenshot SHOTS/5-paid.png
)";

TEST(PromoSessionTest, ListedMessagesBecomeOffersThatCanBeTaken) {
  TempDir dir;
  const std::string profile = dir.path() + "/profile";
  const std::string shots = std::filesystem::absolute("promo-shots").string();
  std::filesystem::create_directories(shots);
  std::filesystem::create_directories(profile);
  // The profile's stand-in settings list the shipped free, gems and pay offers.
  std::ifstream in(std::string(KASTEL_TESTS_DIR) + "/../assets/data/in_app_messages.example.json");
  nlohmann::json examples = nlohmann::json::parse(in);
  nlohmann::json listed = nlohmann::json::array({examples[0], examples[1], examples[2]});
  std::ofstream(profile + "/native.json") << nlohmann::json{{"promotion", {{"in_app_messages", listed}}}}.dump();
  std::string script = kScript;
  for (size_t p; (p = script.find("SHOTS")) != std::string::npos;) script.replace(p, 5, shots);
  std::ofstream(dir.path() + "/offers.txt") << script;

  const std::map<std::string, std::string> env = {{"SDL_VIDEODRIVER", "dummy"}, {"SDL_AUDIODRIVER", "dummy"}};
  ProcessResult run = RunProcess(
      {KASTEL_KASTEL_EXE, "--headless", "--virtual-time", "--profile", profile, "--script", dir.path() + "/offers.txt"},
      env, dir.path() + "/err.txt");
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err.find("script line"), std::string::npos) << "a scripted step found nothing to act on:\n" << run.err;
  for (const char* shot : {"1-free-offer", "2-gems-offer", "3-play-page-entry", "4-pay-offer", "5-paid"})
    EXPECT_TRUE(std::filesystem::exists(shots + "/" + shot + ".png")) << shot;

  const auto store = ReadStore(profile + "/native.db");
  // 100 each to start with; the free offer gave 50 gems and 100 coins, the gems offer cost 30 gems
  // and gave 50 energy and 300 coins, the paid one 300 gems, 2000 coins and 100 energy, each once; the
  // first board's guide had its blender spend one energy.
  EXPECT_EQ(store.at("Currency_Gems"), "420");
  EXPECT_EQ(store.at("Currency_Coins"), "2500");
  EXPECT_EQ(store.at("Currency_Energy"), "249");
  // All three were taken: the queue holds nothing.
  EXPECT_FALSE(store.count("Torvel_InAppMessage_CurrentPack"));
  EXPECT_FALSE(store.count("Torvel_InAppMessage_WaitList"));
}

}  // namespace
}  // namespace kastel::test
