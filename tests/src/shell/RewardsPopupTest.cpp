#include <cmath>
#include <cstdlib>
#include <set>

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
  GameManager::Instance()->GiveRewardItem({{"gems", 10}, {"Flower_1", 1}, {"gems", 5}, {"Flower_1", 2}, {"coins", 1}},
                                          "test", 1, false, nullptr, false);
  ASSERT_TRUE(RunUntil([&] { return Popup() && !Popup()->IsShowing; }, 5));
  EXPECT_EQ(Views(), (std::vector<std::string>{"Flower_1:3:x3", "gems:15:x15", "coins:1:"}));
  EXPECT_EQ(Popup()->textTitle->text, "Rewards");
  EXPECT_EQ(Popup()->textContinue->text, "Tap to continue");
  if (const char* keep = std::getenv("KASTEL_SHELL_SHOTS"))
    engine::UI::SaveScreenshot(std::string(keep) + "/rewards.png");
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

// Any number of rewards fits the screen: centred rows of views that overlap nothing, each with its
// picture, name and count, shrunk only when the rows would not fit; board items ask for no layout.
TEST_F(RewardsPopupTest, AnyCountOfRewardsFitsInRowsEachWithPictureNameAndCount) {
  std::vector<std::string> warnings;
  auto sub = engine::Debug::logMessageReceived().Add([&](engine::LogType t, const std::string& m) {
    if (t != engine::LogType::Log) warnings.push_back(m);
  });
  std::vector<MergeRewardItem> many;
  for (const char* item : {"Desserts_1", "Candy_1", "GardenTool_1", "Flower_1", "Fruit_1", "Blender_1", "ToolBox_1",
                           "Chest_1", "Drawer_1", "CoffeeCup_1", "FlowerPot_1", "Tree_1", "Fishing_1"})
    many.emplace_back(item, 2);
  many.emplace_back("coins", 30);
  struct Case {
    const char* what;
    std::vector<MergeRewardItem> rewards;
    size_t rows;
    bool shrunk;
  } const cases[] = {
      {"one", {{"gems", 5}}, 1, false},
      {"the first-time offer's six",
       {{"EnergyChest", 2},
        {"FancyChest_1", 1},
        {"BrownChest_1", 1},
        {"PiggyBank_1", 2},
        {"RewardChest_1", 2},
        {"gems", 140}},
       2,
       false},
      {"fourteen", many, 4, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    warnings.clear();
    GameManager::Instance()->GiveRewardItem(c.rewards, "test", 1, false, nullptr, false);
    ASSERT_TRUE(RunUntil([&] { return Popup() && !Popup()->IsShowing; }, 5));
    std::vector<engine::Rect> boxes;
    std::set<float> rows;
    for (auto& view : Popup()->rewardItemList) {
      if (!view || !view->gameObject()->activeSelf()) continue;
      engine::Vector3 corner[4];
      view->gameObject()->rectTransform()->GetWorldCorners(corner);
      engine::Rect box(corner[0].x, corner[0].y, corner[2].x - corner[0].x, corner[2].y - corner[0].y);
      EXPECT_GE(box.xMin(), 0);
      EXPECT_LE(box.xMax(), 1080);
      EXPECT_GE(box.yMin(), 0);
      EXPECT_LE(box.yMax(), 1920);
      for (const engine::Rect& other : boxes)
        EXPECT_FALSE(box.xMin() < other.xMax() - 1 && other.xMin() < box.xMax() - 1 && box.yMin() < other.yMax() - 1 &&
                     other.yMin() < box.yMax() - 1)
            << "two reward views overlap";
      boxes.push_back(box);
      rows.insert(std::round(box.y));
      EXPECT_EQ(view->transform()->localScale().x < 0.99f, c.shrunk);
      ASSERT_TRUE(view->_itemObj) << "a reward without its picture";
      auto* picture = view->_itemObj->GetComponentInChildren<engine::Image>();
      EXPECT_TRUE(picture && picture->sprite) << "a reward without its picture";
      EXPECT_FALSE(view->text_des->text.empty()) << "a reward without its name";
    }
    EXPECT_EQ(boxes.size(), c.rewards.size());
    EXPECT_EQ(rows.size(), c.rows);
    for (const std::string& w : warnings) ADD_FAILURE() << "logged: " << w;
    UISystem::Instance()->HideUI(Popup());
    RunFrames(30);
  }
}

// The fault mended here: a grant shown in the popup is credited when the popup opens, in that frame,
// and the continue button only flies it home.
TEST_F(RewardsPopupTest, CreditsWhenItOpensAndContinueOnlyCloses) {
  int done = 0;
  int32_t coins = Currencies::Coins(), gems = Currencies::Gems();
  GameManager::Instance()->GiveRewardItem(
      {{"coins", 40}, {"gems", 3}}, "test", 1, false, [&] { ++done; }, false);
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
