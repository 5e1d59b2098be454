// The order rows of a branch board and of a festival board, on fixture tasks: each row counts its
// needs on the board, shows its complete button once they are met, and a press of that button (a
// pointer press on the screen) closes the task, takes its items and pays its rewards in that same
// step; the row leaves the strip when the sequence ends.
#include <algorithm>

#include <gtest/gtest.h>

#include "board/model/MergeItemData.h"
#include "board/model/MergeItemDefinition.h"
#include "board/model/MergeLevelManager.h"
#include "board/model/MergeMapData.h"
#include "board/panels/UIPanel_Merge.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Input.h"
#include "engine/ui/RectTransformUtility.h"
#include "engine/ui/Selectable.h"
#include "game/Currencies.h"
#include "progress/TaskGoalsManager.h"
#include "progress/branch/BranchDefinitions.h"
#include "progress/branch/BranchSystem.h"
#include "progress/branch/FestivalLinks.h"
#include "progress/orders/UI_TaskItem.h"
#include "src/board/BoardTestSupport.h"
#include "src/game/GameTestSupport.h"
#include "ui/UISystem.h"

namespace kastel::test {
namespace {

using T = MergeLevelType;

// Two tasks per board: the first needs one flower and pays coins (and, on the branch, points),
// the second follows it.
const char* kSheets = R"({"S":{
  "1":{"ID":"b1","ActivityType":"SpurLine1","Aim1":"Flower_1,1","Reward1":"points,3","Reward2":"coins,7","Next":"b2",
       "Picture Name":"Granny","CharacterPic":"Granny","Text":"Obj/SpurLine/Task/401"},
  "2":{"ID":"b2","ActivityType":"SpurLine1","Aim1":"Fruit_2,1","Aim2":"Candy_1,2"},
  "3":{"ID":"f1","ActivityType":"Festival1","Aim1":"Flower_1,1","Reward1":"coins,9","Next":"f2",
       "Picture Name":"Chef","CharacterPic":"Chef"},
  "4":{"ID":"f2","ActivityType":"Festival1","Aim1":"Fruit_2,1"}}})";

class BranchRowTest : public BootedGameTest {
 protected:
  void SetUp() override {
    GameTest::SetUp();
    ASSERT_TRUE(BootGame());
    RunFrames(5);
    TaskGoalsManager::Instance()->curLevelIndex = 10;
    BranchDefinition::Init({Json(kSheets)});
    // The festival system is not built: its task list and completion are this fixture's.
    auto& f = FestivalLinks::Get();
    f.curTaskList = [this](int32_t board) {
      return board == static_cast<int32_t>(T::halloween) ? festivalTasks : std::vector<std::string>{};
    };
    f.completeTaskById = [this](int32_t board, const std::string& id) {
      festivalCompleted.push_back(std::to_string(board) + ":" + id);
      festivalTasks.erase(std::remove(festivalTasks.begin(), festivalTasks.end(), id), festivalTasks.end());
      if (id == "f1") festivalTasks.push_back("f2");
    };
    f.isFestivalOpen = [](int32_t) { return true; };
  }
  UIPanel_Merge* OpenBoard(T kind) {
    // A new player's first board opens by itself; it closes before the side board opens.
    if (auto* open = Shown<UIPanel_Merge>("UIPanel_Merge")) {
      UISystem::Instance()->HideUI(open);
      Advance(2);
    }
    MergeLevelManager::Instance().ShowMergePanelByDungeonType(kind);
    UIPanel_Merge* p = nullptr;
    RunUntil([&] { return (p = Shown<UIPanel_Merge>("UIPanel_Merge")) != nullptr; }, 10);
    Advance(2);
    return p;
  }
  void Put(const std::string& name, int32_t x, int32_t y) {
    MergeLevelManager::Instance().CurrentMapData->ChangeItemData(
        {x, y}, MergeItemData::Create(name, {x, y}, MergeItemDefinition::Find(name)));
    MergeLevelManager::Instance().CurrentMapData->AddOrRemoveItemData();
    RunFrames(2);
  }
  static UI_TaskItem* Row(UIPanel_Merge* p, const std::string& id) {
    for (auto& [taskId, card] : p->saveTaskItemDic)
      if (taskId == id) return dynamic_cast<UI_TaskItem*>(card.get());
    return nullptr;
  }
  int32_t Count(T kind, const std::string& name) {
    return MergeLevelManager::Instance().ReturnItemNumByPrefabName(name, kind);
  }
  std::vector<std::string> festivalTasks{"f1"};
  std::vector<std::string> festivalCompleted;
};

struct Board {
  T kind;
  const char* first;
  const char* second;
  int32_t coins;
};

class BranchRowBoardTest : public BranchRowTest, public ::testing::WithParamInterface<Board> {};

TEST_P(BranchRowBoardTest, ATaskIsClosedAndPaidAtThePressAndItsRowLeaves) {
  const Board& b = GetParam();
  bool branch = MergeLevelManager::IsBranch(b.kind);
  if (branch) {
    BranchSystem::Instance()->SetSaveDataFromFirestore(Json(R"({"currentVerson":1})"));
    ASSERT_EQ(BranchSystem::Instance()->SeasonBoard(), T::branch1);
    BranchSystem::Instance()->CurTaskList = {"b1"};
  }
  UIPanel_Merge* p = OpenBoard(b.kind);
  ASSERT_TRUE(p);
  ASSERT_EQ(MergeLevelManager::Instance().CurrentLevelType, b.kind);
  UI_TaskItem* row = Row(p, b.first);
  ASSERT_TRUE(row);
  EXPECT_FALSE(row->IsCompleteTask());
  EXPECT_FALSE(row->btn_Complete->gameObject()->activeSelf());
  EXPECT_EQ(row->slots[0].t_ItemNum->text, "0/1");
  EXPECT_EQ(row->ReturnRewardItem().size(), branch ? 2u : 1u);

  Put("Flower_1", 3, 4);
  ASSERT_TRUE(row->IsCompleteTask());
  EXPECT_EQ(row->slots[0].t_CompleteNum->text, "1/1");
  ASSERT_TRUE(row->btn_Complete->gameObject()->activeSelf());
  EXPECT_FALSE(row->slots[0].trans_itemCanbuy && row->slots[0].trans_itemCanbuy->activeSelf());

  int32_t coins = Currencies::Coins();
  TapOn(row->btn_Complete);
  EXPECT_TRUE(UI_TaskItem::isShowCompletedTween());
  Advance(0.2);
  // Closed, emptied and paid in the step after the 100 ms wait; the flight only shows it.
  EXPECT_EQ(Currencies::Coins(), coins + b.coins);
  EXPECT_EQ(Count(b.kind, "Flower_1"), 0);
  if (branch) {
    EXPECT_EQ(BranchSystem::Instance()->branchPoint, 3);
    EXPECT_EQ(BranchSystem::Instance()->CurTaskList, std::vector<std::string>{b.second});
  } else {
    EXPECT_EQ(festivalCompleted, std::vector<std::string>{"8:f1"});
  }
  // A second press while the sequence runs pays nothing again.
  if (row->btn_Complete->gameObject()->activeInHierarchy()) TapOn(row->btn_Complete);
  Advance(2);
  EXPECT_FALSE(UI_TaskItem::isShowCompletedTween());
  EXPECT_EQ(Currencies::Coins(), coins + b.coins);
  EXPECT_FALSE(Row(p, b.first));
  EXPECT_TRUE(Row(p, b.second)) << "the follower's row joins the strip";
}

INSTANTIATE_TEST_SUITE_P(Kinds, BranchRowBoardTest,
                         ::testing::Values(Board{T::branch1, "b1", "b2", 7}, Board{T::halloween, "f1", "f2", 9}),
                         [](const ::testing::TestParamInfo<Board>& i) {
                           return std::string(MergeLevelTypeName(i.param.kind));
                         });

// The pictures drawn for a need whose own picture is missing name shipped items.
TEST_F(BranchRowTest, TheFallbackPicturesAreShippedItems) {
  EXPECT_TRUE(MergeItemDefinition::Find(UI_TaskItem::kBranchFallback));
  EXPECT_TRUE(MergeItemDefinition::Find(UI_TaskItem::kMainLineFallback));
}

}  // namespace
}  // namespace kastel::test
