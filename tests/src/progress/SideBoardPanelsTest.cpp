#include <gtest/gtest.h>

#include "board/model/MergeLevelManager.h"
#include "board/model/RewardBoxManager.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransformUtility.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/UI.h"
#include "game/Currencies.h"
#include "game/GameLoader.h"
#include "progress/ProgressLinks.h"
#include "progress/TaskGoalsManager.h"
#include "progress/daily/DailyActiveSystem.h"
#include "progress/daily/UI_Panel_Daily.h"
#include "progress/dungeon/DungeonSystem.h"
#include "progress/dungeon/UIPanel_DungeonTask.h"
#include "shell/ShellNeighbours.h"
#include "src/game/GameTestSupport.h"
#include "startup/GameBoot.h"
#include "ui/UISystem.h"

namespace kastel::test {
namespace {

using T = MergeLevelType;

// The booted game of a level-9 player with the daily event running, with a drawing UI.
class SideBoardPanelsTest : public BootedGameTest {
 protected:
  void SetUp() override {
    GameTest::SetUp();
    ASSERT_TRUE(BootGame());
    TaskGoalsManager::Instance()->curLevelIndex = 9;
    ProgressLinks::Get().tryInitDailyActiveSystem();
    ASSERT_EQ(daily().Daily_Type, T::daily1);
    RunFrames(5);
  }
  static DailyActiveSystem& daily() { return *DailyActiveSystem::Instance(); }
  static std::vector<std::string> MainBox() { return RewardBoxManager::Instance().rewardItemDic[T::mainLine]; }
  static bool Active(engine::Component* c) { return c && c->gameObject()->activeInHierarchy(); }
  static bool Active(engine::GameObject* g) { return g && g->activeInHierarchy(); }
};

// The consolation popup pays its two rewards when it closes, once; the running event's popup pays
// nothing.
TEST_F(SideBoardPanelsTest, OnlyTheConsolationPopupPaysWhenItCloses) {
  auto before = MainBox();
  auto* normal = Open<UI_Panel_Daily>(std::make_shared<UIPanelData_Daily>(DailyOpenType::NORMAL));
  ASSERT_NE(normal, nullptr);
  EXPECT_TRUE(Active(normal->btn_enter));
  ASSERT_TRUE(normal->btn_close);
  normal->btn_close->onClick.Invoke();
  RunFrames(60);
  EXPECT_EQ(MainBox(), before);

  daily().LastDailyType = T::daily1;
  daily().LastRewardList = daily().ItemRewardList;
  auto* end = Open<UI_Panel_Daily>(std::make_shared<UIPanelData_Daily>(DailyOpenType::DAILYEND));
  ASSERT_NE(end, nullptr);
  EXPECT_TRUE(Active(end->btn_award));
  EXPECT_FALSE(Active(end->btn_enter));
  EXPECT_EQ(end->text_title->text, "Granny's Orchard");
  end->btn_award->onClick.Invoke();
  end->btn_close->onClick.Invoke();
  RunFrames(120);
  auto after = MainBox();
  after.erase(after.begin(), after.begin() + static_cast<long>(before.size()));
  EXPECT_EQ(after, (std::vector<std::string>{"Energy_3", "Coins_2"}));
}

// Each mode of the daily popup is worded for its moment, the consolation line shows only over
// consolation rewards, and their counts stay clear of the Claim button.
TEST_F(SideBoardPanelsTest, TheDailyPopupIsWordedForItsModeAndItsCountsAreNotCovered) {
  daily().LastDailyType = T::daily1;
  daily().LastRewardList = daily().ItemRewardList;
  struct Case {
    DailyOpenType mode;
    const char* des;
    bool consolation;
  } cases[] = {
      {DailyOpenType::NORMAL, "Finish today's board to win:", false},
      {DailyOpenType::DAILYEND, "The daily board is over. It offered:", true},
      {DailyOpenType::BRANCHEND, "The event is over. It offered:", true},
  };
  auto bounds = [](engine::Component* c) {
    return engine::RectTransformUtility::ScreenBounds(c->gameObject()->rectTransform(), nullptr);
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.mode));
    auto* p = Open<UI_Panel_Daily>(std::make_shared<UIPanelData_Daily>(c.mode));
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->text_des->text, c.des);
    EXPECT_EQ(Active(p->text_awardDes), c.consolation);
    if (c.mode == DailyOpenType::DAILYEND) EXPECT_FALSE(daily().GuaranteedRewards.empty());
    engine::Rect button = bounds(c.consolation ? p->btn_award : p->btn_enter);
    auto apart = [](engine::Rect a, engine::Rect b) {
      return a.yMax() <= b.yMin() + 0.5f || a.yMin() >= b.yMax() - 0.5f || a.xMax() <= b.xMin() + 0.5f ||
             a.xMin() >= b.xMax() - 0.5f;
    };
    for (auto& cell : p->uINovicePackageItems) {
      if (!cell || !cell->activeInHierarchy()) continue;
      engine::Transform* num = cell->transform()->Find("ItemNum");
      ASSERT_TRUE(num);
      EXPECT_TRUE(apart(bounds(num->gameObject()->GetComponent<engine::Text>()), button))
          << "a consolation count sits under the button";
      // The line that heads the consolation rewards is not covered by them.
      EXPECT_TRUE(apart(bounds(cell->transform()), bounds(p->text_awardDes))) << "a consolation cell covers its line";
    }
    UISystem::Instance()->HideUI(p);
    RunFrames(120);
  }
}

// The love goal reached: the complete button pays once, the close button waits for the board to
// go, and the event is recorded complete at the press.
TEST_F(SideBoardPanelsTest, TheGoalPopupCompletesOnce) {
  daily().Daily_Type = T::daily4;
  daily().ItemRewardList = DailyActiveSystem::RewardsOf(T::daily4, "Drawer_1", "Blender_1");
  daily().Score = 30;
  int32_t coins = Currencies::Coins();
  auto* p = Open<UIPanel_DungeonTask>(std::make_shared<UIPanelData_DungeonTask>(T::daily4));
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->t_NeedItemNum1->text, "30/25");
  EXPECT_FALSE(Active(p->needItemRoot2));
  ASSERT_TRUE(Active(p->btn_Complete));
  p->btn_Complete->onClick.Invoke();
  EXPECT_TRUE(daily().IsComplete);
  EXPECT_EQ(Currencies::Coins(), coins + 55);
  p->btn_Complete->onClick.Invoke();
  p->Btn_Close->onClick.Invoke();
  RunFrames(30);
  EXPECT_TRUE(Shown<UIPanel_DungeonTask>("UIPanel_DungeonTask")) << "closing waits for the board to go";
  EXPECT_EQ(Currencies::Coins(), coins + 55);
  Advance(2.0);
  RunFrames(60);
  EXPECT_FALSE(Shown<UIPanel_DungeonTask>("UIPanel_DungeonTask"));
  EXPECT_EQ(Currencies::Coins(), coins + 55);

  // A dungeon short of its goal offers no completion.
  DungeonSystem::Instance()->AddDungeonScore(T::dungeon2, 10);
  p = Open<UIPanel_DungeonTask>(std::make_shared<UIPanelData_DungeonTask>(T::dungeon2));
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->t_NeedItemNum1->text, "10/40");
  EXPECT_FALSE(Active(p->btn_Complete));
  EXPECT_TRUE(Active(p->btn_NotComplete));
}

}  // namespace
}  // namespace kastel::test
