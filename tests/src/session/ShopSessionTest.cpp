// The shop, played by the real executable on a fresh profile: the in-game shop from the first board,
// then the shop page from the main menu, the advert removal bought, the top bar's gem counter
// scrolling the page to the gem packs and the smallest one bought with the stand-in's simulated
// money. The store is then read as a player's machine holds it.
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

const std::string kScript = R"(# the first board opens by itself, with its guide; its shop button opens the in-game shop
wait 24
)" + SessionScript("first-board-guide.script") +
                            R"(tapobject btn_openShop
wait 3
screenshot SHOTS/1-in-game-shop.png
tapobject btn_Close
wait 2
# back to the main menu, onto the shop page
tapobject btn_Close
wait 4
tapobject Tab0
wait 3
screenshot SHOTS/2-shop-page.png
tapobject btn_buyAD
wait 2
screenshot SHOTS/3-adverts-removed.png
# the gem counter of the top bar brings the gem packs into view; the first one costs $0.99
tap 969 72
wait 2
screenshot SHOTS/4-gem-packs.png
tap 199 1104
wait 3
screenshot SHOTS/5-gems-bought.png
)";

TEST(ShopSessionTest, APlayerOpensTheShopAndBuysWithSimulatedMoney) {
  TempDir dir;
  const std::string profile = dir.path() + "/profile";
  const std::string shots = std::filesystem::absolute("shop-shots").string();
  std::filesystem::create_directories(shots);
  std::string script = kScript;
  for (size_t p; (p = script.find("SHOTS")) != std::string::npos;) script.replace(p, 5, shots);
  std::ofstream(dir.path() + "/shop.txt") << script;

  ProcessResult run = RunWithScript(profile, dir.path() + "/shop.txt", dir.path() + "/err.txt");
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err.find("script line"), std::string::npos) << "a scripted step found nothing to act on:\n" << run.err;
  for (const char* shot : {"1-in-game-shop", "2-shop-page", "3-adverts-removed", "4-gem-packs", "5-gems-bought"})
    EXPECT_TRUE(std::filesystem::exists(shots + "/" + shot + ".png")) << shot;

  const auto store = ReadStore(profile + "/native.db");
  // 100 to start with and the 100 of the smallest gem pack, credited once.
  ASSERT_TRUE(store.count("Currency_Gems"));
  EXPECT_EQ(store.at("Currency_Gems"), "200");
  // The advert removal is booked from its purchase.
  ASSERT_TRUE(store.count("BuyADTime"));
  EXPECT_EQ(store.at("BuyADTime").find("1/1/0001"), std::string::npos) << store.at("BuyADTime");
}

}  // namespace
}  // namespace kastel::test
