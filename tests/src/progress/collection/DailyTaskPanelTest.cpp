/*
 * Drives the daily task panel inside a booted game and checks what it shows, pays and opens. The
 * fixture replaces the battle pass links with lambdas over one counter, `total`: a test sets it to
 * choose the stage and reads it back to see the score a claim added. Tests that need tasks call
 * StartDailyTasks before Open, because the rows come from what the system has drawn; without that
 * call the panel opens with no rows. Leaving the panel through a link or a jump must raise the
 * play page's red point event, which `redPointRefreshes` counts.
 */
#include <filesystem>

#include <gtest/gtest.h>

#include "board/model/MergeItemData.h"
#include "board/model/MergeItemDefinition.h"
#include "board/model/MergeLevelManager.h"
#include "board/model/MergeMapData.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Selectable.h"
#include "game/Currencies.h"
#include "game/TimeManager.h"
#include "progress/collection/DailyTaskDefinition.h"
#include "progress/collection/DailyTaskLinks.h"
#include "progress/collection/DailyTaskSystem.h"
#include "progress/collection/UIPanel_DailyTask.h"
#include "progress/collection/UI_DailyTaskItem.h"
#include "shell/Page_Play.h"
#include "shell/UI_MainMenu.h"
#include "src/shell/ShellTestSupport.h"
#include "ui/HVPageView.h"

namespace kastel::test {
namespace {

// Counts how often the full-bar effect is played (shown anew).
class PlayCounter : public engine::MonoBehaviour {
 public:
  int plays = 0;
  void OnEnable() override { ++plays; }
};

// The booted game at the main menu; the battle pass stands in as a small ladder of 100 a stage.
class DailyTaskPanelTest : public ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    ASSERT_TRUE(Boot());
    RunFrames(40);
    auto& bp = DailyTaskLinks::Get();
    bp.totalExp = [this] { return total; };
    bp.curExpLevel = [this] { return total / 100; };
    bp.maxStage = [] { return 5; };
    bp.stageRow = [](int32_t stage, int32_t& need, int32_t& all) {
      // Stages outside 1 to 5 return false and leave both outputs untouched, so the result has to
      // be tested before they are read.
      if (stage < 1 || stage > 5) return false;
      need = 100;
      all = stage * 100;  // the total with which the stage is reached
      return true;
    };
    bp.addExpByCompleteDailyTask = [this](int32_t score) { total += score; };
    // 3 h 2 min 30 s after the moment of the call. The spare half minute keeps the label at 3h 2m
    // while the panel opens. Because the date moves with the clock, the label can fall to 3h 1m
    // only if the panel does not ask for a new date at each refresh.
    bp.seasonFinishDate = [] { return TimeManager::ServerUtcNow().AddSeconds(3 * 3600 + 150); };
    redPointSub = Page_Play::refreshDailyTaskRedPoint().Add([this] { ++redPointRefreshes; });
  }
  // The lambda stores the pointer while testing it. If the wait runs out the result is null, so
  // callers assert on it before use; the extra 30 frames let the opening settle.
  UIPanel_DailyTask* Open() {
    UISystem::Instance()->ShowUI(std::make_shared<UIPanelDataBase>("UIPanel_DailyTask", UIShowLayer::Popup));
    UIPanel_DailyTask* p = nullptr;
    RunUntil([&] { return (p = OpenPanel<UIPanel_DailyTask>("UIPanel_DailyTask")) != nullptr; }, 5);
    RunFrames(30);
    return p;
  }
  // Definitions load first because InitSystem draws the day's tasks from them; the flag then tells
  // when the draw is done.
  void StartDailyTasks() {
    DailyTaskDefinition::Init();
    DailyTaskSystem::Instance()->InitSystem();
    ASSERT_TRUE(RunUntil([] { return DailyTaskSystem::Instance()->hasInitDailyTaskSuccess; }, 20));
  }
  MergeMapData* MainBoard() {
    auto& reg = MergeLevelManager::Instance();
    auto* m = reg.totalMapDataDict.Find(MergeLevelManager::MapName_Main());
    return m ? m->get() : nullptr;
  }
  int32_t Count(const std::string& name) {
    return MergeLevelManager::Instance().ReturnItemNumByPrefabName(name, MergeLevelType::mainLine);
  }
  int32_t total = 0;
  int redPointRefreshes = 0;
  engine::Subscription redPointSub;
};

TEST_F(DailyTaskPanelTest, NotStartedThePanelListsNothingButItsBarCountdownAndLinkWork) {
  total = 250;
  UIPanel_DailyTask* panel = Open();
  ASSERT_NE(panel, nullptr);
  EXPECT_TRUE(panel->taskDataList.empty());
  EXPECT_EQ(panel->grid->childCount(), 0);
  EXPECT_TRUE(panel->emptyTip->activeSelf());
  EXPECT_EQ(panel->t_Title->text, "Daily Tasks");
  EXPECT_EQ(panel->t_CurLevel->text, "2");
  EXPECT_EQ(panel->t_NextLevel->text, "3");
  EXPECT_EQ(panel->t_Progress->text, "50/100");
  std::string shown = panel->t_CD->text;
  EXPECT_EQ(shown, "3h 2m");
  Advance(60);
  EXPECT_EQ(panel->t_CD->text, "3h 1m");
  // The view link goes to the battle pass and closes the panel, telling the play page.
  Click(panel->transform(), "btn_View");
  RunFrames(30);
  EXPECT_EQ(OpenPanel<UIPanel_DailyTask>("UIPanel_DailyTask"), nullptr);
  EXPECT_EQ(redPointRefreshes, 1);
}

TEST_F(DailyTaskPanelTest, ACollectTaskHandsInAllItsPiecesAndPaysOnce) {
  ASSERT_TRUE(MergeLevelManager::Instance().ChangeMergeLevelByDungeonType(MergeLevelType::mainLine));
  MergeMapData* map = MainBoard();
  ASSERT_NE(map, nullptr);
  int32_t had = Count("Desserts_2");
  // Four pieces are one more than the task needs, so a claim that took the whole stock would show
  // in the count. They are added to `had`, since the board may already hold some.
  for (int x = 1; x <= 4; ++x)
    map->ChangeItemData({x, 5}, MergeItemData::Create("Desserts_2", {x, 5}, MergeItemDefinition::Find("Desserts_2")));
  ASSERT_EQ(Count("Desserts_2"), had + 4);
  StartDailyTasks();
  UIPanel_DailyTask* panel = Open();
  ASSERT_NE(panel, nullptr);
  ASSERT_EQ(panel->taskDataList.size(), 3u);
  UI_DailyTaskItem* collect = nullptr;
  for (auto& r : panel->taskDataList)
    if (r->dailyTaskDefinition->taskType == DailyTaskType::Collect) collect = r.get();
  ASSERT_NE(collect, nullptr);
  const int32_t need = collect->dailyTaskDefinition->maxRateProgress;
  ASSERT_EQ(need, 3);
  EXPECT_EQ(collect->_state, DailyTaskState::Finish);
  EXPECT_EQ(collect->transform()->GetSiblingIndex(), 0);  // met rows first
  // An open row shows the real stock, even above the need: 4/3 when `had` is 0. After the claim
  // the row reads 3/3, although the pieces have left the board.
  EXPECT_EQ(collect->t_Progress->text, std::to_string(had + 4) + "/3");
  const std::string shots = std::filesystem::absolute("collection-shots").string();
  std::filesystem::create_directories(shots);
  ASSERT_TRUE(engine::UI::SaveScreenshot(shots + "/daily_tasks.png"));

  int32_t coins = Currencies::Coins(), energy = Currencies::Energy();
  EXPECT_TRUE(collect->ClaimBtnClick());
  // Paid, handed in and recorded in the same step.
  EXPECT_EQ(Currencies::Coins(), coins + 40);
  EXPECT_EQ(Currencies::Energy(), energy + 10);
  EXPECT_EQ(total, 40);
  EXPECT_EQ(Count("Desserts_2"), had + 4 - need);
  EXPECT_TRUE(DailyTaskSystem::Instance()->dailyTaskLocationData.Find("3")->hasClaim);
  EXPECT_NE(SaveUtils::GetString("SaveKey_DailyTask", "").find(R"("3":{"hasClaim":true)"), std::string::npos);
  EXPECT_EQ(collect->_state, DailyTaskState::HasClaim);
  EXPECT_EQ(collect->t_Progress->text, "3/3");
  EXPECT_TRUE(collect->hasClaimTag->activeSelf());
  EXPECT_EQ(collect->transform()->GetSiblingIndex(), 2);  // claimed rows last
  // A second press pays nothing and takes nothing.
  EXPECT_FALSE(collect->ClaimBtnClick());
  Click(collect->transform(), "btn_Claim");
  EXPECT_EQ(Currencies::Coins(), coins + 40);
  EXPECT_EQ(Count("Desserts_2"), had + 4 - need);
  // The score flies for half a second, then the bar fills at 30 a second.
  Advance(0.6);
  EXPECT_TRUE(panel->startSlider);
  // 40 points at 30 a second take about 1.33 s, so flight and fill end near 1.83 s. The first
  // check, at 0.6 s, falls inside the fill and this one, at 2.1 s, after it.
  Advance(1.5);
  EXPECT_FALSE(panel->startSlider);
  EXPECT_FLOAT_EQ(panel->curTotalScore, 40);
  EXPECT_EQ(panel->t_Progress->text, "40/100");
}

TEST_F(DailyTaskPanelTest, AFillAcrossAHundredPlaysTheFullBarOnceAndTheLastStageShowsItsWhole) {
  total = 290;
  UIPanel_DailyTask* panel = Open();
  ASSERT_NE(panel, nullptr);
  // The counter counts OnEnable, which can already run while it is being attached. Switching the
  // effect off and zeroing the count afterwards leaves only activations made by the fill.
  auto* counter = panel->effect_SliderFull->AddComponent<PlayCounter>();
  panel->effect_SliderFull->SetActive(false);
  counter->plays = 0;
  // From 90 of 100 in one stage to 10 of 100 in the next, crossing 300 once. Setting the flag by
  // hand starts the fill without a claim or a flying score.
  total = 310;
  panel->startSlider = true;
  // 60 ticks of 0.05 s make 3 s, while 20 points need about 0.67 s. The surplus ticks show that
  // the effect is not replayed once the bar has stopped.
  for (int i = 0; i < 60; ++i) panel->Tick(0.05f);
  EXPECT_EQ(counter->plays, 1);
  EXPECT_FALSE(panel->startSlider);
  // Stage 4 of 5: the next is the last, whose whole need shows whatever the total.
  int32_t cur = 0, next = 0, need = 0, shown = 0;
  // The link lambdas read the member, so it changes together with the argument. By plain
  // subtraction 440 would show 40; the last stage shows 100.
  total = 440;
  UIPanel_DailyTask::StagesFor(total, cur, next, need, shown);
  EXPECT_EQ(cur, 4);
  EXPECT_EQ(next, 5);
  EXPECT_EQ(shown, 100);
  // 520 puts the ladder at level 5. A next stage of 6 would have no row, so next stays at 5.
  total = 520;
  UIPanel_DailyTask::StagesFor(total, cur, next, need, shown);
  EXPECT_EQ(next, 5);
  EXPECT_EQ(shown, 100);
}

TEST_F(DailyTaskPanelTest, GoToButtonsJumpToWhereATaskIsDone) {
  StartDailyTasks();
  struct Case {
    DailyTaskType kind;
    const char* opens;  // panel shown after the jump, or null
    int32_t page;       // main-menu page, or -1
  } cases[] = {
      {DailyTaskType::ShopBuy, nullptr, UI_MainMenu::kShop},
      {DailyTaskType::AddEnergy, "UIPanel_TopPopup", -1},
      {DailyTaskType::TaskComplete, "UIPanel_Task", -1},
  };
  // Each jump closes the panel, so each case opens it again and expects exactly one more red point
  // event.
  for (auto& c : cases) {
    UIPanel_DailyTask* panel = Open();
    ASSERT_NE(panel, nullptr);
    int before = redPointRefreshes;
    panel->OpenWhichUI(c.kind);
    RunFrames(60);
    EXPECT_EQ(OpenPanel<UIPanel_DailyTask>("UIPanel_DailyTask"), nullptr) << DailyTaskTypeName(c.kind);
    EXPECT_EQ(redPointRefreshes, before + 1);
    if (c.page >= 0) EXPECT_EQ(UI_MainMenu::Instance()->curPageIndex, c.page);
    if (c.opens) {
      EXPECT_NE(OpenPanel<UIPanelBase>(c.opens), nullptr) << c.opens;
      if (UIPanelBase* p = OpenPanel<UIPanelBase>(c.opens)) UISystem::Instance()->HideUI(p);
      RunFrames(30);
    }
  }
  // The order task also opened the main board beneath the order panel.
  EXPECT_EQ(MergeLevelManager::Instance().CurrentLevelType, MergeLevelType::mainLine);
  EXPECT_NE(OpenPanel<UIPanelBase>("UIPanel_Merge"), nullptr);
}

}  // namespace
}  // namespace kastel::test
