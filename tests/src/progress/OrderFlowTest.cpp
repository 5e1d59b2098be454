#include <cstdlib>

#include <gtest/gtest.h>

#include "board/model/MergeItemData.h"
#include "board/model/MergeItemDefinition.h"
#include "board/model/MergeLevelManager.h"
#include "board/model/MergeMapData.h"
#include "board/model/RewardBoxManager.h"
#include "board/panels/BoardPanelLinks.h"
#include "board/panels/UIPanel_Merge.h"
#include "core/AssetSystem.h"
#include "engine/assets/Assets.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/UI.h"
#include "game/Currencies.h"
#include "game/GameLoader.h"
#include "game/GameManager.h"
#include "progress/Item_GiftBag.h"
#include "progress/TaskGoalsDefinition.h"
#include "progress/TaskGoalsManager.h"
#include "progress/UIPanel_CompleteLevel.h"
#include "progress/UIPanel_Jigsaw.h"
#include "progress/UIPanel_LevelRewards.h"
#include "progress/orders/Item_Task.h"
#include "progress/orders/UIPanel_Task.h"
#include "progress/orders/UI_TaskItem.h"
#include "sdk/SaveUtils.h"
#include "shell/UIPanel_ShowRewards.h"
#include "src/game/GameTestSupport.h"
#include "startup/GameBoot.h"
#include "ui/UISystem.h"

namespace kastel::test {
namespace {

class OrderFlowTest : public BootedGameTest {
 protected:
  void SetUp() override {
    GameTest::SetUp();
    ASSERT_TRUE(Boot());
  }
  bool Boot() {
    if (!BootGame()) return false;
    RunFrames(5);
    return MergeLevelManager::Instance().ChangeMergeLevelByDungeonType(MergeLevelType::mainLine);
  }
  void RestartAndBoot() {
    Restart();
    ASSERT_TRUE(Boot());
  }
  TaskGoalsManager& goals() { return *TaskGoalsManager::Instance(); }
  MergeMapData* board() { return MergeLevelManager::Instance().CurrentMapData; }
  int32_t Count(const std::string& name) {
    return MergeLevelManager::Instance().ReturnItemNumByPrefabName(name, MergeLevelType::mainLine);
  }
  // Free cells of the shipped main board: rows 4 to 6.
  void Put(const std::string& name, int32_t x, int32_t y = 4) {
    board()->ChangeItemData({x, y}, MergeItemData::Create(name, {x, y}, MergeItemDefinition::Find(name)));
  }
  UI_TaskItem* Row(const std::string& id) {
    auto* go = AssetSystem::Instance()->Instantiate("UI_TaskItem", UISystem::Instance()->normalRootTran());
    auto* row = go ? go->GetComponent<UI_TaskItem>() : nullptr;
    if (!row) return nullptr;
    RunFrames(1);  // Start wires the buttons
    row->InitMainLineItem(id);
    row->RefreshMainLineItem();
    return row;
  }
  template <class T>
  T* Show(const std::string& name, UIShowLayer layer) {
    return Open<T>(std::make_shared<UIPanelDataBase>(name, layer));
  }
  static void Click(engine::Button* b) {
    ASSERT_TRUE(b);
    b->onClick.Invoke();
  }
  // Written to the profile, or to $KASTEL_REVIEW_DIR for looking at the panels.
  void Screenshot(const std::string& file) {
    RunFrames(2);
    const char* review = std::getenv("KASTEL_REVIEW_DIR");
    EXPECT_TRUE(engine::UI::SaveScreenshot((review ? std::string(review) : profileDir()) + "/" + file));
  }
  // Both orders of level 1 on the board.
  void MakeLevelOneItems() {
    Put("Desserts_2", 1);
    Put("GardenTool_2", 2);
  }
  bool& Running() { return UI_TaskItem::isShowCompletedTween(); }
};

TEST_F(OrderFlowTest, AFinishedOrderIsPaidAndSavedAtTheTapAndSurvivesAStopMidSequence) {
  ASSERT_EQ(goals().curLevelIndex, 1);
  MakeLevelOneItems();
  UI_TaskItem* row = Row("1_1");
  ASSERT_TRUE(row);
  EXPECT_TRUE(row->IsCompleteTask());
  EXPECT_TRUE(row->btn_Complete->gameObject()->activeSelf());
  int32_t coins = Currencies::Coins();
  int32_t exp = GameManager::Instance()->playerData->Experience;

  Click(row->btn_Complete);
  EXPECT_TRUE(Running());
  Advance(0.2);
  // Closed, paid and saved in the step after the 100 ms wait; the flights only show it.
  EXPECT_EQ(goals().leftTaskIdList, (std::vector<std::string>{"1_2"}));
  EXPECT_EQ(goals().YellowStarNum, 1);
  EXPECT_EQ(Currencies::Coins(), coins + 10);
  EXPECT_EQ(GameManager::Instance()->playerData->Experience, exp + 3);
  EXPECT_EQ(Count("Desserts_2"), 0);
  EXPECT_TRUE(Running());

  RestartAndBoot();  // the runtime stops half-way through the sequence
  EXPECT_FALSE(Running());
  EXPECT_EQ(goals().curLevelIndex, 1);
  EXPECT_EQ(goals().leftTaskIdList, (std::vector<std::string>{"1_2"}));
  EXPECT_EQ(goals().YellowStarNum, 1);
  EXPECT_EQ(Currencies::Coins(), coins + 10);
  EXPECT_EQ(GameManager::Instance()->playerData->Experience, exp + 3);
  EXPECT_EQ(Count("Desserts_2"), 0);
}

TEST_F(OrderFlowTest, EveryEarlyExitClearsTheRunningFlag) {
  MakeLevelOneItems();
  UI_TaskItem* first = Row("1_1");
  UI_TaskItem* second = Row("1_2");
  ASSERT_TRUE(first && second);
  Click(first->btn_Complete);
  Click(second->btn_Complete);  // ignored while the first runs
  Advance(0.3);
  EXPECT_EQ(goals().leftTaskIdList, (std::vector<std::string>{"1_2"}));
  // The row goes away mid-sequence (the player left the board).
  engine::Object::Destroy(first->gameObject());
  RunFrames(2);
  EXPECT_FALSE(Running());

  // A row whose order was closed elsewhere ends at once, pays nothing and frees the flag.
  UI_TaskItem* stale = Row("1_1");
  int32_t coins = Currencies::Coins();
  stale->btn_Complete->gameObject()->SetActive(true);
  Click(stale->btn_Complete);
  Advance(0.3);
  EXPECT_FALSE(Running());
  EXPECT_EQ(Currencies::Coins(), coins);
  EXPECT_EQ(goals().YellowStarNum, 1);

  // Then another order completes in full, and its card leaves the open board's order strip.
  UIPanel_Merge* board = nullptr;
  ASSERT_TRUE(RunUntil([&] { return (board = Shown<UIPanel_Merge>("UIPanel_Merge")) != nullptr; }, 10));
  auto onStrip = [&](const std::string& id) {
    for (auto& [taskId, card] : board->saveTaskItemDic)
      if (taskId == id) return true;
    return false;
  };
  ASSERT_TRUE(onStrip("1_2"));
  Click(second->btn_Complete);
  ASSERT_TRUE(RunUntil([&] { return !Running(); }, 5));
  EXPECT_TRUE(goals().leftTaskIdList.empty());
  EXPECT_FALSE(onStrip("1_2"));
  EXPECT_EQ(goals().YellowStarNum, 2);
  EXPECT_TRUE(SaveUtils::GetBool("Tutorial_KivEndLevel2"));
}

TEST_F(OrderFlowTest, ARandomRewardPaysThePickThatWasShown) {
  goals().curLevelIndex = 3;
  goals().AddTaskToList();
  Put("Flower_2", 1);
  Put("Fruit_2", 2);
  UI_TaskItem* row = Row("3_2");
  ASSERT_TRUE(row && row->IsCompleteTask());
  std::vector<MergeRewardItem> shown = row->ReturnRewardItem();
  ASSERT_EQ(shown.size(), 3u);
  std::string pick = shown[2].name;
  EXPECT_TRUE(pick == "Blender_3" || pick == "ToolBox_3") << pick;
  Click(row->btn_Complete);
  ASSERT_TRUE(RunUntil([&] { return !Running(); }, 5));
  EXPECT_FALSE(TaskGoalsDefinition::RandomRewardSaveDic().ContainsKey("3_2"));
  EXPECT_FALSE(SaveUtils::GetString(TaskGoalsDefinition::saveKey_randomReward).find("3_2") != std::string::npos);
  // Board items reach the reward box once the catalogue knows their asset (the game core's rule).
  if (engine::assets::Loader::catalog().Find(pick)) {
    std::string box = RewardBoxManager::ToJson(RewardBoxManager::Instance().GetSaveDataToFirestore());
    EXPECT_NE(box.find(pick), std::string::npos) << box;
  }
}

// From level 3 the level completes by two buttons; the advert one says that it doubles and shows the
// advert icon, so the two never read the same.
TEST_F(OrderFlowTest, TheAdvertCompletionButtonSaysItDoubles) {
  BoardPanelLinks::Get().canShowADNormal = [](int32_t) { return true; };
  goals().curLevelIndex = 3;
  goals().leftTaskIdList.clear();
  auto* panel = Show<UIPanel_Task>("UIPanel_Task", UIShowLayer::Popup);
  ASSERT_TRUE(panel);
  ASSERT_TRUE(panel->doubleCompleteBtn_C->gameObject()->activeInHierarchy());
  EXPECT_EQ(panel->singleCompleteText->text, "Complete level 3");
  EXPECT_EQ(panel->doubleCompleteText_C->text, "Reward x2");
  engine::Transform* icon = panel->doubleCompleteBtn_C->transform()->Find("Icon_AD");
  ASSERT_TRUE(icon);
  EXPECT_TRUE(icon->gameObject()->activeInHierarchy());
  Screenshot("order_panel_double.png");
}

// The level reward at the top of the order panel shows each reward with its count.
TEST_F(OrderFlowTest, TheLevelRewardShowsItsCounts) {
  auto* panel = Show<UIPanel_Task>("UIPanel_Task", UIShowLayer::Popup);
  ASSERT_TRUE(panel);
  std::vector<std::string> counts;
  for (auto& icon : panel->saveRewardList)
    if (icon)
      if (engine::Transform* c = icon->transform()->Find("Count"))
        if (auto* t = c->gameObject()->GetComponent<engine::Text>()) counts.push_back(t->text);
  EXPECT_EQ(counts, (std::vector<std::string>{"30", "2", "20"})) << "1_final: 30 coins, 2 gems, 20 energy";
}

TEST_F(OrderFlowTest, LevelOnePlayedThroughToTheJigsawAndLevelTwo) {
  MakeLevelOneItems();
  auto* panel = Show<UIPanel_Task>("UIPanel_Task", UIShowLayer::Popup);
  ASSERT_TRUE(panel);
  EXPECT_EQ(panel->saveTaskDic.size(), 2u);
  EXPECT_EQ(panel->t_Slider->text, "0/2");
  EXPECT_TRUE(panel->notCompleteBtn->gameObject()->activeSelf());
  Screenshot("order_panel.png");

  // Deliver both from the panel's rows.
  int32_t coins = Currencies::Coins();
  for (const char* id : {"1_1", "1_2"}) {
    Item_Task* cell = panel->saveTaskDic.Find(id)->get();
    ASSERT_TRUE(cell && cell->isComplete) << id;
    Click(cell->btn_Complete_M);
    RunFrames(1);
  }
  EXPECT_TRUE(goals().leftTaskIdList.empty());
  EXPECT_EQ(Currencies::Coins(), coins + 10 + 10);
  Advance(2.0);
  EXPECT_EQ(panel->t_Slider->text, "2/2");
  EXPECT_TRUE(panel->completeBtn->gameObject()->activeSelf());  // level 1: no double offer
  Screenshot("order_panel_done.png");

  // Complete: level reward and the next level in the same step; a second press does nothing.
  coins = Currencies::Coins();
  Click(panel->completeBtn);
  Click(panel->completeBtn);
  EXPECT_EQ(goals().curLevelIndex, 2);
  EXPECT_EQ(goals().leftTaskIdList, (std::vector<std::string>{"2_1", "2_2", "2_3"}));
  EXPECT_EQ(Currencies::Coins(), coins + 30);
  EXPECT_NE(SaveUtils::GetString("GoalsTask").find("\"curLevelIndex\":2"), std::string::npos);

  // The rewards popup shows what was credited; its continue leads on to the level-complete popup.
  UIPanelBase* rewardsPopup = nullptr;
  ASSERT_TRUE(RunUntil([&] { return UISystem::Instance()->TryGetUIOnlyOpen("UIPanel_ShowRewards", rewardsPopup); }, 5));
  EXPECT_EQ(Currencies::Coins(), coins + 30);  // showing it credits nothing more
  Advance(1.2);
  auto* shown = dynamic_cast<UIPanel_ShowRewards*>(rewardsPopup);
  ASSERT_TRUE(shown);
  Click(shown->btnClose);
  UIPanel_CompleteLevel* done = nullptr;
  ASSERT_TRUE(RunUntil([&] { return (done = Shown<UIPanel_CompleteLevel>("UIPanel_CompleteLevel")) != nullptr; }, 5));
  EXPECT_EQ(done->t_Complete->text, "Level complete!");
  UIPanel_Jigsaw* jig = nullptr;
  ASSERT_TRUE(RunUntil([&] { return (jig = Shown<UIPanel_Jigsaw>("UIPanel_Jigsaw")) != nullptr; }, 6));
  EXPECT_EQ(jig->curFinalTaskId, "1_final");
  EXPECT_FALSE(jig->isCompleteChapter);
  ASSERT_EQ(jig->jigsawImgList.size(), 10u);
  Click(jig->btn_Continue);  // during the reveal: nothing but the chest refresh
  EXPECT_TRUE(Shown<UIPanel_Jigsaw>("UIPanel_Jigsaw"));
  ASSERT_TRUE(RunUntil([&] { return jig->canPointBtn; }, 6));
  EXPECT_FLOAT_EQ(jig->jigsawImgList[0]->color.a, 0.0f);
  EXPECT_FLOAT_EQ(jig->jigsawImgList[1]->color.a, 0.0f);
  EXPECT_FLOAT_EQ(jig->jigsawImgList[2]->color.a, 1.0f);
  // The uncovered pieces show the chapter's picture: a drawn picture lies under every piece.
  ASSERT_TRUE(jig->saveBGPictureDic.ContainsKey("Chapter1_Castle"));
  engine::GameObject* picture = jig->saveBGPictureDic.Find("Chapter1_Castle")->get();
  ASSERT_NE(picture, nullptr);
  auto* pictureImage = picture->GetComponent<engine::Image>();
  ASSERT_NE(pictureImage, nullptr);
  ASSERT_NE(pictureImage->sprite, nullptr);
  EXPECT_FALSE(pictureImage->preserveAspect);
  engine::Vector3 pc[4];
  picture->rectTransform()->GetWorldCorners(pc);
  for (auto* piece : jig->jigsawImgList) {
    engine::Vector3 c[4];
    piece->rectTransform()->GetWorldCorners(c);
    EXPECT_LE(pc[0].x, c[0].x);
    EXPECT_LE(pc[0].y, c[0].y);
    EXPECT_GE(pc[2].x, c[2].x);
    EXPECT_GE(pc[2].y, c[2].y);
  }
  EXPECT_EQ(jig->t_Episode->text, "The picture is taking shape...");
  Screenshot("jigsaw.png");
  Click(jig->btn_Continue);
  RunFrames(60);
  EXPECT_FALSE(Shown<UIPanel_Jigsaw>("UIPanel_Jigsaw"));
  EXPECT_FALSE(Shown<UIPanel_CompleteLevel>("UIPanel_CompleteLevel"));
}

TEST_F(OrderFlowTest, LevelCompletionSurvivesAStopRightAfterThePress) {
  MakeLevelOneItems();
  goals().RemoveTaskfromList("1_1");
  goals().RemoveTaskfromList("1_2");
  auto* panel = Show<UIPanel_Task>("UIPanel_Task", UIShowLayer::Popup);
  ASSERT_TRUE(panel);
  int32_t coins = Currencies::Coins();
  Click(panel->completeBtn);
  RestartAndBoot();
  EXPECT_EQ(goals().curLevelIndex, 2);
  EXPECT_EQ(goals().leftTaskIdList.size(), 3u);
  EXPECT_EQ(Currencies::Coins(), coins + 30);
  // Level 2's orders are open, so nothing can be completed again.
  std::vector<MergeRewardItem> granted;
  std::string source;
  EXPECT_FALSE(UIPanel_Task::CompleteLevel(false, granted, source));
}

TEST_F(OrderFlowTest, JigsawSkipsAreasOutsideItsPiecesAndStillContinues) {
  goals().curLevelIndex = 2;
  TaskGoalsDefinition::Find("1_final")->UnLockAreaIndexList = {0, 2, 99};
  auto* jig = Show<UIPanel_Jigsaw>("UIPanel_Jigsaw", UIShowLayer::TopPopup);
  ASSERT_TRUE(jig);
  EXPECT_TRUE(Logged("area 0 is not a piece"));
  EXPECT_TRUE(Logged("area 99 is not a piece"));
  ASSERT_TRUE(RunUntil([&] { return jig->canPointBtn; }, 6));
  EXPECT_FLOAT_EQ(jig->jigsawImgList[0]->color.a, 1.0f);
  EXPECT_FLOAT_EQ(jig->jigsawImgList[1]->color.a, 0.0f);

  // A level with no final row in any chapter can still be left.
  UISystem::Instance()->HideAllUI();
  RunFrames(30);
  goals().curLevelIndex = 40;
  jig = Show<UIPanel_Jigsaw>("UIPanel_Jigsaw", UIShowLayer::TopPopup);
  ASSERT_TRUE(jig);
  ASSERT_TRUE(RunUntil([&] { return jig->canPointBtn; }, 6));
}

// The level chest that opens when level 3 is done tells a player on level 3 the level it opens at.
TEST_F(OrderFlowTest, TheLevelChestsNotYetTipNamesTheLevelItOpensAt) {
  SaveUtils::SetInt(UIPanel_LevelRewards::kCounterKey, 1);  // the next chest opens after level 3
  goals().curLevelIndex = 3;
  auto* chest = Show<UIPanel_LevelRewards>("UIPanel_LevelRewards", UIShowLayer::TopPopup);
  ASSERT_TRUE(chest);
  EXPECT_FALSE(chest->openable);
  EXPECT_EQ(chest->textNotAchieveTips->text, "Reach level 4 to open this chest");
  UISystem::Instance()->HideUI(chest);
  Advance(2);
  goals().curLevelIndex = 4;
  chest = Show<UIPanel_LevelRewards>("UIPanel_LevelRewards", UIShowLayer::TopPopup);
  ASSERT_TRUE(chest);
  EXPECT_TRUE(chest->openable);
}

TEST_F(OrderFlowTest, ChestsClaimAndPayOnceAtThePress) {
  goals().curLevelIndex = 2;  // level 1 done: the first level chest opens
  auto* chest = Show<UIPanel_LevelRewards>("UIPanel_LevelRewards", UIShowLayer::TopPopup);
  ASSERT_TRUE(chest);
  EXPECT_TRUE(chest->openable);
  EXPECT_TRUE(chest->btnOpen->gameObject()->activeSelf());
  EXPECT_EQ(chest->textOpenBoxTips->text, "Your level chest is ready to open!");
  Screenshot("level_chest.png");
  int32_t coins = Currencies::Coins();
  Click(chest->btnOpen);
  Click(chest->btnOpen);  // a second press while it opens
  EXPECT_EQ(SaveUtils::GetInt(UIPanel_LevelRewards::kCounterKey), 1);
  EXPECT_EQ(Currencies::Coins(), coins + 50);
  Advance(2.5);
  EXPECT_EQ(Currencies::Coins(), coins + 50);
  EXPECT_TRUE(chest->giftItemList.size() >= 2u && chest->giftItemList[0]->gameObject()->activeSelf());
  Screenshot("level_chest_open.png");

  // Stopped mid-opening: the claim and its coins are kept, nothing is paid twice.
  auto* star = Show<UIPanel_StarRewards>("UIPanel_StarRewards", UIShowLayer::TopPopup);
  ASSERT_TRUE(star);
  EXPECT_FALSE(star->openable);
  EXPECT_EQ(star->textNotAchieveTips->text, "Collect 3 more stars to open this chest");
  goals().YellowStarNum = 2;  // one short: said in the singular
  UISystem::Instance()->HideUI(star);
  RunFrames(30);
  star = Show<UIPanel_StarRewards>("UIPanel_StarRewards", UIShowLayer::TopPopup);
  ASSERT_TRUE(star && !star->openable);
  EXPECT_EQ(star->textNotAchieveTips->text, "Collect 1 more star to open this chest");
  goals().YellowStarNum = 3;
  UISystem::Instance()->HideUI(star);
  RunFrames(30);
  star = Show<UIPanel_StarRewards>("UIPanel_StarRewards", UIShowLayer::TopPopup);
  ASSERT_TRUE(star && star->openable);
  EXPECT_EQ(star->textOpenBoxTips->text, "Your star chest is ready to open!");
  coins = Currencies::Coins();
  Click(star->btnOpen);
  Advance(0.5);
  RestartAndBoot();
  EXPECT_EQ(SaveUtils::GetInt(UIPanel_StarRewards::kCounterKey), 1);
  EXPECT_EQ(goals().YellowStarNum, 0);
  EXPECT_EQ(Currencies::Coins(), coins + 40);
  EXPECT_EQ(SaveUtils::GetInt(UIPanel_LevelRewards::kCounterKey), 1);
}

}  // namespace
}  // namespace kastel::test
