#include <cstdlib>

#include "ShellTestSupport.h"
#include "core/StartupSteps.h"
#include "shell/UIPanel_ShowRewards.h"

namespace kastel::test {
namespace {

class RewardsPopupTest : public ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    ASSERT_TRUE(Boot());
    RunFrames(10);
  }
  UIPanel_ShowRewards* Popup() { return OpenPanel<UIPanel_ShowRewards>("UIPanel_ShowRewards"); }
  // The merged rewards in show order, each with its view's count label.
  std::vector<std::string> Views() {
    std::vector<std::string> out;
    size_t i = 0;
    for (auto& [type, group] : Popup()->RewardsShowDics)
      for (auto& r : group) {
        auto& v = Popup()->rewardItemList.at(i++);
        out.push_back(r.name + ":" + std::to_string(r.num) + ":" + (v ? v->lbl_Count->text : "?"));
      }
    return out;
  }
};

TEST_F(RewardsPopupTest, MergesByNameGoodsFirstAndCountsOfOneShowNoLabel) {
  GameManager::Instance()->GiveRewardItem({{"gems", 10}, {"Flower_1", 1}, {"gems", 5}, {"Flower_1", 2}, {"coins", 1}}, "test",
                                          1, false, nullptr, false);
  ASSERT_TRUE(RunUntil([&] { return Popup() && !Popup()->IsShowing; }, 5));
  EXPECT_EQ(Views(), (std::vector<std::string>{"Flower_1:3:x3", "gems:15:x15", "coins:1:"}));
  EXPECT_EQ(Popup()->textTitle->text, "Rewards");
  EXPECT_EQ(Popup()->textContinue->text, "Tap to continue");
  if (const char* keep = std::getenv("KASTEL_SHELL_SHOTS")) engine::UI::SaveScreenshot(std::string(keep) + "/rewards.png");
  ASSERT_EQ(Popup()->RewardsShowDics.size(), 2u);
  EXPECT_EQ(Popup()->RewardsShowDics[0].first, RewardType::Goods);

  // Currencies only: the goods group still comes first, empty, and the views start at index 0.
  UISystem::Instance()->HideUI(Popup());
  RunFrames(30);
  GameManager::Instance()->GiveRewardItem({{"energy", 7}}, "test", 1, false, nullptr, false);
  ASSERT_TRUE(RunUntil([&] { return Popup() && !Popup()->IsShowing; }, 5));
  EXPECT_EQ(Views(), (std::vector<std::string>{"energy:7:x7"}));
  EXPECT_TRUE(Popup()->RewardsShowDics[0].second.empty());
}

// The fault mended here: a grant shown in the popup is credited when the popup opens, in that frame,
// and the continue button only flies it home.
TEST_F(RewardsPopupTest, CreditsWhenItOpensAndContinueOnlyCloses) {
  int done = 0;
  int32_t coins = Currencies::Coins(), gems = Currencies::Gems();
  GameManager::Instance()->GiveRewardItem({{"coins", 40}, {"gems", 3}}, "test", 1, false, [&] { ++done; }, false);
  EXPECT_EQ(Currencies::Coins(), coins + 40);  // before any frame ran
  EXPECT_EQ(Currencies::Gems(), gems + 3);
  EXPECT_EQ(SaveUtils::GetInt(Currencies::kCoinsKey, 0), coins + 40);
  ASSERT_TRUE(RunUntil([&] { return Popup() && !Popup()->IsShowing; }, 5));
  Click(Popup()->transform(), "btnClose");  // the continue button is live after the first second
  ASSERT_TRUE(RunUntil([&] { return done == 1; }, 10));
  RunFrames(120);
  EXPECT_EQ(Currencies::Coins(), coins + 40);  // nothing more arrived with the flights
  EXPECT_EQ(Currencies::Gems(), gems + 3);
  EXPECT_EQ(Popup(), nullptr);
}

TEST_F(RewardsPopupTest, ContinueDuringTheFirstSecondDoesNothing) {
  GameManager::Instance()->GiveRewardItem({{"coins", 5}}, "test", 1, false, nullptr, false);
  ASSERT_TRUE(RunUntil([&] { return Popup() != nullptr; }, 2));
  RunFrames(5);
  EXPECT_FALSE(Popup()->btnClose->interactable());
  Advance(1.5);
  EXPECT_TRUE(Popup()->btnClose->interactable());
}

TEST_F(RewardsPopupTest, AKillWhileItIsOpenLosesNothingAndNeverCreditsTwice) {
  int32_t coins = Currencies::Coins();
  int32_t exp = GameManager::Instance()->playerData->Experience;
  GameManager::Instance()->GiveRewardItem({{"coins", 25}, {"exp", 4}}, "test", 1, false, nullptr, false);
  RunFrames(3);
  ASSERT_NE(Popup(), nullptr);
  // The same request reaching the popup again is not credited again.
  auto* data = dynamic_cast<ShowRewardsData*>(Popup()->UIPanelData.get());
  ASSERT_NE(data, nullptr);
  EXPECT_TRUE(data->credited);
  UIPanel_ShowRewards::Credit(*data);
  EXPECT_EQ(Currencies::Coins(), coins + 25);
  Restart();  // the app is killed with the popup open
  ASSERT_TRUE(Boot());
  EXPECT_EQ(Currencies::Coins(), coins + 25);
  EXPECT_EQ(GameManager::Instance()->playerData->Experience, exp + 4);
}

}  // namespace
}  // namespace kastel::test
