// The shipped example in-app messages, read by a booted game over the shipped remote defaults:
// each one is a message the game takes, and the cycle gift finds its chain's configuration.
#include <fstream>
#include <sstream>
#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "../game/GameTestSupport.h"
#include "events/Activity_CycleGift.h"
#include "promo/InAppMessageSystemBase.h"

namespace kastel::test {
namespace {

struct Reader : InAppMessageSystemBase {
  bool TryShowPackUIAuto() override { return false; }
};

class ShippedMessagesTest : public BootedGameTest {};

TEST_F(ShippedMessagesTest, EveryExampleIsTakenAndTheCycleGiftFindsItsConfiguration) {
  ASSERT_TRUE(BootGame());
  std::ifstream in(std::string(KASTEL_TESTS_DIR) + "/../assets/data/in_app_messages.example.json");
  std::stringstream text;
  text << in.rdbuf();
  const auto examples = nlohmann::json::parse(text.str());
  ASSERT_FALSE(examples.empty());
  Reader reader;
  int cycleGifts = 0;
  for (const auto& entry : examples) {
    const std::string id = entry["message"]["id"];
    SCOPED_TRACE(id);
    auto pack = reader.ParseJsonToPackData(entry["message"].dump());
    ASSERT_NE(pack, nullptr);
    EXPECT_TRUE(pack->IsValid());
    if (pack->packType != InAppMessagePackType::CycleGift) continue;
    ++cycleGifts;
    EXPECT_EQ(pack->cycleGift_RemoteConfigKey, "activity_cycle_gift");
    ASSERT_FALSE(pack->cycleGift_RemoteConfig.empty()) << "the remote key has a default";
    Torvel::Activity::ActivityConfig_CycleGift config(pack->cycleGift_RemoteConfig);
    EXPECT_EQ(config.LoadState, ActivityModuleState::Success);
    EXPECT_GT(config.duration, 0);
    EXPECT_FALSE(config.GiftPacks.empty());
  }
  EXPECT_EQ(cycleGifts, 1);
}

}  // namespace
}  // namespace kastel::test
