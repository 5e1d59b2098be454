// The cross-promotion reward as a player meets it: a message for a promoted app starts the
// promotion, the panel's button grants the install reward once, and the promotion ends at the next
// start; a message for an app that is not configured starts nothing.
#include <filesystem>

#include <gtest/gtest.h>

#include "EventsTestSupport.h"
#include "engine/NativeBridge.h"
#include "events/Activity_CrossPromotion.h"
#include "game/Currencies.h"
#include "promo/UIPanel_CrossPromotion.h"
#include "sdk/SaveData/SaveUtils.h"
#include "shell/ShellNeighbours.h"

namespace kastel::test {
namespace {

using namespace Torvel::Activity;
using nlohmann::json;

json Message(const std::string& id, const std::string& pkg) {
  return {{"delay_ms", 500},
          {"message", {{"id", id}, {"title", "Try it"}, {"action", "game://crosspromotion?pkg=" + pkg}}}};
}

class CrossPromotionTest : public ActivityGameTest {
 protected:
  void WriteNative(const json& messages) {
    std::ofstream(profileDir() + "/native.json") << json{
        {"device", {{"installed_apps", {"com.brelvo.tilequest"}}}},
        {"promotion", {{"in_app_messages", messages}}}}.dump();
  }
};

TEST_F(CrossPromotionTest, AMessageStartsAPromotionWhoseRewardIsTakenOnce) {
  WriteNative(json::array({Message("unknown", "com.example.nothere"), Message("known", "com.brelvo.tilequest")}));
  Restart();
  ASSERT_TRUE(BootGame());
  UISystem::Instance()->HideAllUI();  // the message waits for a screen without panels
  ASSERT_TRUE(RunUntil([] { return !UISystem::Instance()->HasUI(); }, 20));
  auto* a = Activity_CrossPromotion::Instance();
  ASSERT_TRUE(RunUntil([&] { return a->InitState() == ActivityModuleState::Success; }, 20));
  EXPECT_FALSE(a->HasPromotion());
  EXPECT_FALSE(a->IsPromotionAppID("com.example.nothere"));
  EXPECT_TRUE(a->IsPromotionAppID("1650000002")) << "the iOS id matches too";
  // The pictures ship with the game: the stand-in serves them from the assets folder.
  EXPECT_EQ(a->GetCrossPromoteIconUrl("1650000002"),
            "file://" + std::filesystem::absolute(KASTEL_DEFAULT_ASSETS).string() + "/promo/tilequest_icon.png");
  engine::NativeBridge::Call("onCreate", {});
  // The pictures are fetched before the message shows.
  ASSERT_TRUE(RunUntil([&] { return a->HasPromotion(); }, 150, 0.1));
  EXPECT_EQ(a->ActivityData->PackageID, "com.brelvo.tilequest");
  engine::DateTimeOffset end;
  bool claimed = true;
  std::string icon;
  EXPECT_TRUE(ShellNeighbours::Get().crossPromotion(end, claimed, icon)) << "the play page shows the promotion";
  EXPECT_FALSE(claimed);

  UIPanel_CrossPromotion* p = nullptr;
  ASSERT_TRUE(RunUntil([&] { return (p = Shown<UIPanel_CrossPromotion>("UIPanel_CrossPromotion")) != nullptr; }, 30));
  RunFrames(30);
  const int32_t gems = Currencies::Gems();
  TapOn(p->btn_ok);
  EXPECT_EQ(Currencies::Gems(), gems + 50) << "granted in the frame of the tap";
  EXPECT_TRUE(Torvel::SaveData::SaveUtils::GetBool("IAMA_CrossPromotion_Claimed", false));
  RunFrames(60);
  EXPECT_FALSE(a->TryClaimRewards()) << "once";
  Restart();
  ASSERT_TRUE(BootGame());
  ASSERT_TRUE(
      RunUntil([] { return Activity_CrossPromotion::Instance()->InitState() == ActivityModuleState::Success; }, 20));
  EXPECT_FALSE(Activity_CrossPromotion::Instance()->HasPromotion()) << "a taken reward ends its promotion";
  EXPECT_EQ(Currencies::Gems(), gems + 50);
}

}  // namespace
}  // namespace kastel::test
