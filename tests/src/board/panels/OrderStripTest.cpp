#include <algorithm>
#include <map>

#include "PanelTestSupport.h"
#include "board/panels/UI_TaskItemBase.h"
#include "engine/ui/RectTransformUtility.h"
#include "engine/ui/ScrollRect.h"

namespace kastel::test {
namespace {

// Each card's completeness, by order id, as the order rows would count it on the board.
std::map<std::string, std::pair<bool, bool>>& Met() {
  static std::map<std::string, std::pair<bool, bool>> m;
  return m;
}

class FixtureCard : public UI_TaskItemBase {
 public:
  void InitMainLineItem(const std::string& id) override { taskId = id; }
  void RefreshMainLineItem() override {
    isCompletebeforeRefresh = isComplete;
    auto [all, part] = Met()[taskId];
    isComplete = all;
    isCompletePart = part;
  }
};

class OrderStripTest : public MergePanelTest {
 protected:
  void SetUp() override {
    MergePanelTest::SetUp();
    Met().clear();
    auto& l = BoardPanelLinks::Get();
    l.taskRowOf = [](engine::GameObject* go) -> UI_TaskItemBase* {
      // The shipped card's own view stays out of the way; the fixture counts.
      std::vector<engine::MonoBehaviour*> views;
      go->GetComponents(views);
      for (auto* b : views)
        if (!dynamic_cast<FixtureCard*>(b)) b->set_enabled(false);
      return go->AddComponent<FixtureCard>();
    };
    l.returnSortTask = [this] { return orders; };
    l.leftTaskIdList = [this] { return orders; };
  }
  std::vector<std::string> Order(UIPanel_Merge* p) const {
    std::vector<std::pair<int, std::string>> v;
    for (auto& [id, card] : p->saveTaskItemDic) v.emplace_back(card->transform()->GetSiblingIndex(), id);
    std::sort(v.begin(), v.end());
    std::vector<std::string> out;
    for (auto& e : v) out.push_back(e.second);
    return out;
  }
  std::vector<std::string> orders{"A", "B", "C", "D"};
};

TEST_F(OrderStripTest, CompleteCardsLeadThenPartlyMetThenTheRest) {
  UIPanel_Merge* p = OpenPanel();
  ASSERT_EQ(p->saveTaskItemDic.size(), 4u);
  EXPECT_EQ(Order(p), (std::vector<std::string>{"A", "B", "C", "D"}));
  EXPECT_EQ(p->t_LeftTaskNum->text, "4");
  Met()["C"] = {false, true};
  Met()["D"] = {true, false};
  map->AddOrRemoveItemData();
  EXPECT_EQ(Order(p), (std::vector<std::string>{"D", "C", "A", "B"}));
  // The newly complete card fills the order-complete banner.
  EXPECT_EQ(p->conpleteTaskId, "D");

  // Delivering removes its card, lowers the counter and keeps the order of the rest.
  orders = {"A", "B", "C"};
  p->DestroyTaskItemById("D");
  RunFrames(1);
  EXPECT_EQ(p->saveTaskItemDic.size(), 3u);
  EXPECT_EQ(p->t_LeftTaskNum->text, "3");
  EXPECT_EQ(Order(p), (std::vector<std::string>{"C", "A", "B"}));
}

// With every order delivered, the "all done" mark shows and the Orders button, which completes the
// level, gets its red point and pulses; an open order takes both away.
TEST_F(OrderStripTest, AllOrdersDonePointsToTheOrdersButton) {
  orders = {};
  UIPanel_Merge* p = OpenPanel();
  ASSERT_TRUE(p->btn_OpenTask);
  engine::Transform* dot = p->btn_OpenTask->transform()->Find("taskRedPoint");
  ASSERT_TRUE(dot);
  EXPECT_TRUE(p->completeAllTaskRoot->activeSelf());
  EXPECT_TRUE(dot->gameObject()->activeSelf());
  float biggest = 0;
  for (int i = 0; i < 40; ++i) {
    RunFrames(1, 0.025);
    biggest = std::max(biggest, p->btn_OpenTask->transform()->localScale().x);
  }
  EXPECT_GT(biggest, 1.05f) << "the button pulses";
  orders = {"A"};
  p->RefreshTopTaskUI();
  EXPECT_FALSE(dot->gameObject()->activeSelf());
  RunFrames(5, 0.025);
  EXPECT_FLOAT_EQ(p->btn_OpenTask->transform()->localScale().x, 1.0f);
}

// Three or more order cards never run under the Orders and Shop buttons: the strip is clipped to
// its frame, which ends before them, and scrolls to the cards beyond.
TEST_F(OrderStripTest, TheStripStopsBeforeTheButtonsAndScrolls) {
  UIPanel_Merge* p = OpenPanel();
  RunFrames(3);
  ASSERT_EQ(p->saveTaskItemDic.size(), 4u);
  auto* scroll = p->taskViewRoot->GetComponent<engine::ScrollRect>();
  ASSERT_TRUE(scroll);
  EXPECT_EQ(scroll->content, p->grid_Task->gameObject()->rectTransform());
  auto bounds = [](engine::GameObject* g) {
    return engine::RectTransformUtility::ScreenBounds(g->rectTransform(), nullptr);
  };
  engine::Rect frame = bounds(p->taskViewRoot.get());
  engine::Rect orders = bounds(p->btn_OpenTask->gameObject());
  EXPECT_LE(frame.x + frame.width, orders.x) << "the strip's frame ends before the Orders button";
  EXPECT_TRUE(p->taskViewRoot->GetComponent<engine::RectMask2D>()) << "cards beyond the frame are clipped";
  engine::Rect cards = bounds(p->grid_Task->gameObject());
  EXPECT_GT(cards.width, frame.width) << "four cards are wider than the frame, so the strip scrolls";
}

TEST_F(OrderStripTest, HidingTheBoardLeavesNoCard) {
  UIPanel_Merge* p = OpenPanel();
  ASSERT_FALSE(p->saveTaskItemDic.empty());
  UISystem::Instance()->HideUI(p);
  Advance(2);
  EXPECT_TRUE(p->saveTaskItemDic.empty());
  EXPECT_FALSE(p->saveDungeonItem);
  EXPECT_TRUE(p->saveStoreItemList.empty());
  EXPECT_EQ(std::count(ctrl.log.begin(), ctrl.log.end(), "CleanMap"), 1);
}

}  // namespace
}  // namespace kastel::test
