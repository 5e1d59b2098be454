/*
 * Boots the game and drives the branch season's UI: the play page's strip, the milestone ladder,
 * the goal panel and the task panel of a branch board. They share the BranchSystem singleton,
 * where points, claims and current tasks change at once, while the widgets may follow later
 * through a refresh or flying icons. The tests therefore check some values directly after a click
 * and others after RunFrames or Advance, and moving a check across such a step changes what it
 * proves.
 */
#include <gtest/gtest.h>

#include "board/model/MergeItemData.h"
#include "board/model/MergeItemDefinition.h"
#include "board/model/MergeLevelManager.h"
#include "board/model/MergeMapData.h"
#include "core/AssetSystem.h"
#include "engine/GameObject.h"
#include "engine/Transform.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/UI.h"
#include "game/Currencies.h"
#include "game/GameLoader.h"
#include "progress/TaskGoalsManager.h"
#include "progress/branch/BranchRedeemCell.h"
#include "progress/branch/BranchSystem.h"
#include "progress/branch/UIPanel_ActiveReward.h"
#include "progress/branch/UIPanel_BranchRedeem.h"
#include "progress/branch/UI_PagePlay_Slider.h"
#include "progress/orders/Item_Task.h"
#include "progress/orders/UIPanel_BranchTask.h"
#include "sdk/SaveUtils.h"
#include "src/board/BoardTestSupport.h"
#include "src/game/GameTestSupport.h"
#include "startup/GameBoot.h"
#include "ui/UISystem.h"
#include "ui/UI_Manager.h"

namespace kastel::test {
namespace {

// The whole game booted on the shipped data with a drawing UI; the player has reached the branch
// quest's unlock level.
class BranchPanelsTest : public BootedGameTest {
 protected:
  void SetUp() override {
    GameTest::SetUp();
    ASSERT_TRUE(BootGame());
    RunFrames(5);
    // Set after the boot and its first frames, so nothing they load can overwrite it. Without a
    // remote value the season unlocks at level 10.
    TaskGoalsManager::Instance()->curLevelIndex = 10;
  }
  static BranchSystem& branch() { return *BranchSystem::Instance(); }
  // The ladder's cells slide in over 40 frames.
  template <class T>
  T* Open(std::shared_ptr<UIPanelDataBase> data) {
    // This template hides the base's Open, so the qualified name is needed; a plain Open<T> would
    // find this one again.
    return BootedGameTest::Open<T>(std::move(data), 40);
  }
  // Invokes the handler directly, without a pointer press, so it does not notice a button covered
  // by something else. A failed ASSERT leaves this helper but not the calling test.
  static void Click(engine::Button* b) {
    ASSERT_TRUE(b);
    ASSERT_TRUE(b->gameObject()->activeInHierarchy());
    b->onClick.Invoke();
  }
  // Reads the object's own flag, not its parents', and gives false for null.
  static bool On(engine::Component* c) { return c && c->gameObject()->activeSelf(); }
  static bool On(engine::GameObject* g) { return g && g->activeSelf(); }
  static UI_PagePlay_Slider* Strip() {
    engine::GameObject* menu = UISystem::Instance()->uiMainMenu();
    // The true includes inactive objects: the strip hides itself and must still be found then.
    return menu ? menu->GetComponentInChildren<UI_PagePlay_Slider>(true) : nullptr;
  }
  std::vector<int32_t> Goals() {
    std::vector<int32_t> out;
    for (auto& m : *branch().GetRewardsList()) out.push_back(m.goalPoint);
    return out;
  }
};

TEST_F(BranchPanelsTest, AFlightSplitsItsPointsIntoAtMostTwentyIcons) {
  // The points are divided by the icon count in whole numbers and the last icon carries the rest.
  // Twelve over 5 icons is 2 each, and 12 - 4 * 2 = 4 for the last; 20 points step up to 10 icons.
  const std::pair<int32_t, std::vector<int32_t>> cases[] = {
      {1, {0, 1}}, {12, {2, 2, 2, 2, 4}}, {19, {3, 3, 3, 3, 7}}, {20, std::vector<int32_t>(10, 2)}};
  for (auto& [points, shares] : cases) EXPECT_EQ(UI_PagePlay_Slider::Shares(points), shares) << points;
  auto big = UI_PagePlay_Slider::Shares(45);
  ASSERT_EQ(big.size(), 20u);
  EXPECT_EQ(big.front(), 2);
  // 45 over 20 icons is 2 each, and 45 - 19 * 2 leaves 7.
  EXPECT_EQ(big.back(), 7);
}

// The play page's strip shows the season once the player reaches the unlock level, counts a gain
// up in flying icons, and hides once every milestone is claimed.
TEST_F(BranchPanelsTest, TheStripFollowsTheSeason) {
  UI_PagePlay_Slider* strip = Strip();
  ASSERT_TRUE(strip);
  TaskGoalsManager::Instance()->curLevelIndex = 1;
  ASSERT_FALSE(strip->CheckRefreshUI());
  RunFrames(60);
  EXPECT_FALSE(strip->gameObject()->activeSelf());

  TaskGoalsManager::Instance()->curLevelIndex = 10;
  ASSERT_TRUE(UI_PagePlay_Slider::refreshAction());
  UI_PagePlay_Slider::refreshAction()();
  RunFrames(60);
  ASSERT_TRUE(strip->gameObject()->activeSelf());
  auto goals = Goals();
  EXPECT_EQ(strip->text_goal->text, std::to_string(goals[0]));
  EXPECT_EQ(strip->text_current->text, "0");
  EXPECT_EQ(strip->mergeLevel, MergeLevelType::branch_SpurLine4);

  branch().AddBranchPoint(12);
  UI_PagePlay_Slider::refreshAction()();
  // Counts points still in flight, not icons: 12 points travel in 5 icons.
  EXPECT_EQ(strip->flyPointCount, 12);
  EXPECT_EQ(strip->text_current->text, "0");  // until the first icon lands
  Advance(3);
  EXPECT_EQ(strip->flyPointCount, 0);
  // The season's total, not the 2 points gained beyond the first goal of 10.
  EXPECT_EQ(strip->text_current->text, "12");
  EXPECT_TRUE(On(strip->completeCountDown));

  // Added to the 12 already there, this passes the last goal, so the claims below succeed.
  // ClaimReward takes a milestone's goal points, not its index.
  branch().AddBranchPoint(goals.back());
  for (int32_t g : goals) ASSERT_TRUE(branch().ClaimReward(g));
  // No refresh is called here; the claims themselves must lead to the strip hiding.
  Advance(2);
  EXPECT_FALSE(strip->gameObject()->activeSelf());
}

// Ladder 10, 25, 45 with 30 points and 10 claimed: received, claimable, below goal; claiming pays and
// redraws every cell; the last claim ends the season and closes the panel.
TEST_F(BranchPanelsTest, TheLadderShowsEachMilestoneAndClaimsOnce) {
  // The points and bar values below are worked out from exactly these goals.
  auto goals = Goals();
  ASSERT_EQ(goals, (std::vector<int32_t>{10, 25, 45}));
  branch().AddBranchPoint(30);
  ASSERT_TRUE(branch().ClaimReward(10));
  auto* panel =
      Open<UIPanel_BranchRedeem>(std::make_shared<UIPanelData_BranchRedeem>(MergeLevelType::branch_SpurLine4));
  ASSERT_TRUE(panel);
  auto& cells = panel->scrollController->cells;
  ASSERT_EQ(cells.size(), 3u);
  EXPECT_TRUE(On(cells[0]->btn_Received));
  EXPECT_TRUE(On(cells[1]->btn_Claim));
  EXPECT_TRUE(On(cells[1]->highlightBg));
  EXPECT_FLOAT_EQ(cells[1]->segmentBar->value(), 1.0f);
  EXPECT_TRUE(On(cells[2]->btn_BelowGoal));
  // The bar covers the stretch between two goals: (30 - 25) / (45 - 25) = 0.25. The cell before it
  // is past its own goal and stays full.
  EXPECT_FLOAT_EQ(cells[2]->segmentBar->value(), 0.25f);
  EXPECT_EQ(panel->t_Points->text, "30");
  EXPECT_FALSE(panel->t_TimeLeft->text.empty());

  int32_t energy = Currencies::Energy();
  Click(cells[1]->btn_Claim);
  RunFrames(2);
  EXPECT_TRUE(branch().IsRewardClaimed(25));
  EXPECT_EQ(Currencies::Energy(), energy + 20);
  EXPECT_TRUE(On(cells[1]->btn_Received));
  EXPECT_FALSE(On(cells[1]->btn_Claim));

  // 30 + 15 reaches the last goal of 45 exactly.
  branch().AddBranchPoint(15);
  // Redraws the open ladder, so that the third cell can offer the Claim button which Click
  // requires to be active.
  UI_Manager::InvokeRefreshEvent("", "BranchRedeem_Refresh");
  Click(cells[2]->btn_Claim);
  RunFrames(60);
  EXPECT_TRUE(branch().ClaimedAllTask());
  EXPECT_FALSE(Shown<UIPanel_BranchRedeem>("UIPanel_BranchRedeem"));

  // Opened again the same day, it closes at its first countdown tick: the season has ended.
  panel = Open<UIPanel_BranchRedeem>(std::make_shared<UIPanelData_BranchRedeem>(MergeLevelType::branch_SpurLine4));
  Advance(1.5);
  EXPECT_FALSE(Shown<UIPanel_BranchRedeem>("UIPanel_BranchRedeem"));
}

TEST_F(BranchPanelsTest, TheEnterButtonOpensTheSeasonBoard) {
  // Opened with a board other than the season's on purpose: the Enter button must still lead to
  // the season's board.
  auto* panel = Open<UIPanel_BranchRedeem>(std::make_shared<UIPanelData_BranchRedeem>(MergeLevelType::branch1));
  ASSERT_TRUE(panel);
  Click(panel->btn_Enter);
  ASSERT_TRUE(
      RunUntil([] { return MergeLevelManager::Instance().CurrentLevelType == MergeLevelType::branch_SpurLine4; }, 10));
}

// A task of a branch board: paid and closed at the tap, its points counted at once while their icons
// still fly into the bar one by one.
TEST_F(BranchPanelsTest, ATaskIsPaidAtTheTapAndItsPointsFlyIntoTheBar) {
  BranchDefinition::Init({Json(R"({"S":{"1":{"ID":"b1","ActivityType":"SpurLine1","Aim1":"Flower_1,1",
      "Reward1":"points,3","Reward2":"coins,7","Next":"b2"},"2":{"ID":"b2","ActivityType":"SpurLine1",)"
                               R"("Aim1":"Fruit_2,1"}}})")});
  // Version 1 moves the season to branch1, the board the fixture tasks belong to; a new player
  // would start on branch_SpurLine4.
  branch().SetSaveDataFromFirestore(Json(R"({"currentVerson":1})"));
  ASSERT_EQ(branch().SeasonBoard(), MergeLevelType::branch1);
  // Set after the import, so the import cannot replace it.
  branch().CurTaskList = {"b1"};
  // The board has to change before CurrentMapData is read, or the flower would land on another
  // board.
  ASSERT_TRUE(MergeLevelManager::Instance().ChangeMergeLevelByDungeonType(MergeLevelType::branch1));
  MergeMapData* map = MergeLevelManager::Instance().CurrentMapData;
  map->ChangeItemData({3, 4}, MergeItemData::Create("Flower_1", {3, 4}, MergeItemDefinition::Find("Flower_1")));

  auto* panel = Open<UIPanel_BranchTask>(std::make_shared<UIPanelData_BranchTask>(MergeLevelType::branch1));
  ASSERT_TRUE(panel);
  ASSERT_EQ(panel->saveTaskDic.size(), 1u);
  // A borrowed pointer: the panel owns the row and puts b2 in its place after the flight, so it is
  // not used past the click.
  Item_Task* row = panel->saveTaskDic[0].second.get();
  ASSERT_TRUE(row && row->IsCompleteTask());
  int32_t coins = Currencies::Coins();
  Click(row->btn_Complete_B);
  // No frame runs between the click and these checks, so payment, points, the follower and the
  // taken flower belong to the click itself.
  EXPECT_EQ(Currencies::Coins(), coins + 7);
  EXPECT_EQ(branch().branchPoint, 3);
  EXPECT_EQ(branch().CurTaskList, (std::vector<std::string>{"b2"}));
  EXPECT_EQ(MergeLevelManager::Instance().ReturnItemNumByPrefabName("Flower_1", MergeLevelType::branch1), 0);
  // Unlike the strip on the play page, this panel shows the new total before the icons land.
  EXPECT_EQ(panel->t_Score->text, "3");
  EXPECT_EQ(panel->flyPointCount, 3);
  Click(panel->btn_Close);  // not while icons fly
  RunFrames(2);
  EXPECT_TRUE(Shown<UIPanel_BranchTask>("UIPanel_BranchTask"));
  Advance(2);
  EXPECT_EQ(panel->flyPointCount, 0);
  ASSERT_EQ(panel->saveTaskDic.size(), 1u);
  EXPECT_EQ(panel->saveTaskDic[0].first, "b2");
}

TEST_F(BranchPanelsTest, TheGoalPanelClaimsTheNextMilestoneOnce) {
  // The season runs on branch_SpurLine4, so a panel for another branch board has no rewards to
  // list.
  auto* none = Open<UIPanel_ActiveReward>(std::make_shared<UIPanel_ActiveRewardData>(MergeLevelType::branch_SpurLine5));
  ASSERT_TRUE(none);
  EXPECT_TRUE(none->mergeRewards.empty());
  UISystem::Instance()->HideUI(none);
  RunFrames(30);

  auto* panel =
      Open<UIPanel_ActiveReward>(std::make_shared<UIPanel_ActiveRewardData>(MergeLevelType::branch_SpurLine4));
  ASSERT_TRUE(panel);
  EXPECT_FALSE(panel->canReward);
  EXPECT_TRUE(On(panel->btn_Enter));
  EXPECT_FALSE(On(panel->btn_GetReward));
  UISystem::Instance()->HideUI(panel);
  RunFrames(30);

  // Exactly the first goal. The panel is opened anew afterwards, so it works out canReward with
  // these points.
  branch().AddBranchPoint(10);
  int32_t coins = Currencies::Coins();
  panel = Open<UIPanel_ActiveReward>(std::make_shared<UIPanel_ActiveRewardData>(MergeLevelType::branch_SpurLine4));
  ASSERT_TRUE(panel && panel->canReward);
  Click(panel->btn_GetReward);
  // Called directly because Click would fail on the hidden button; the coins and the claim list
  // below show that a repeat adds nothing.
  panel->GetRewardClicked();  // the button is gone: nothing more
  EXPECT_EQ(Currencies::Coins(), coins + 50);
  EXPECT_EQ(branch().claimedRewardIndexSet, (std::vector<int32_t>{10}));
}

}  // namespace
}  // namespace kastel::test
