/*
 * Checks how UI_Base plays its enter and out actions, which are named by a description string and
 * looked up through a global registry hook. The fixture replaces that hook with a small table and
 * places one element at (10, 20), the position the script records as its start.
 */
#include <gtest/gtest.h>

#include "UITestSupport.h"
#include "engine/tween/Targets.h"
#include "ui/UINeighbours.h"
#include "ui/UI_Base.h"

namespace kastel::test {
namespace {

using TorvelCore::UI_Base;

// Two registered actions: "slide" moves right by 100 in 0.4 s, "none" has no steps.
class UIBaseActionTest : public UITest {
 protected:
  void SetUp() override {
    UITest::SetUp();
    UIActionRegistry::getActionSequence = [](const std::string& d) -> std::shared_ptr<UIActionSequence> {
      if (d == "none") return std::make_shared<UIActionSequence>();
      if (d != "slide") return nullptr;
      auto s = std::make_shared<UIActionSequence>();
      s->stepCount = 1;
      s->run = [](engine::GameObject* go) {
        auto* rt = go->rectTransform();
        // The target is taken from the position at the moment of the call, so the end shows where
        // the action began: 110 from the recorded place.
        return engine::tween::AnchorPosX(rt, rt->anchoredPosition.x + 100, 0.4f);
      };
      return s;
    };
    auto* canvas = MakeCanvas();
    auto* go = Child(canvas, "Elem");
    go->rectTransform()->anchoredPosition = {10, 20};
    ui = go->AddComponent<UI_Base>();
  }
  void TearDown() override {
    // The hook is static and would otherwise leak into later tests.
    UIActionRegistry::getActionSequence = nullptr;
    UITest::TearDown();
  }
  UI_Base* ui = nullptr;
};

TEST_F(UIBaseActionTest, EmptyUnknownOrStepLessActionsReturnZeroAndMoveNothing) {
  // Moved off the recorded (10, 20), so a needless snap back to it would show up below.
  ui->rectTransform()->anchoredPosition = {50, 50};
  for (const char* d : {"", "unknown", "none"}) {
    ui->enterActionDescription_ = d;
    EXPECT_FLOAT_EQ(ui->RunEnterAction(), 0) << d;
    EXPECT_EQ(ui->rectTransform()->anchoredPosition, (engine::Vector2{50, 50})) << d;
  }
  EXPECT_FALSE(ui->isEnterActionInvaild());  // "none" is registered
  ui->enterActionDescription_ = "unknown";
  EXPECT_TRUE(ui->isEnterActionInvaild());
}

TEST_F(UIBaseActionTest, ActionStartsFromTheRecordedPositionAndOutCompletesEnter) {
  ui->enterActionDescription_ = ui->outActionDescription_ = "slide";
  ui->rectTransform()->anchoredPosition = {500, 500};
  EXPECT_FLOAT_EQ(ui->RunEnterAction(), 0.4f);
  EXPECT_EQ(ui->rectTransform()->anchoredPosition, (engine::Vector2{10, 20}));
  Advance(0.1);
  ASSERT_TRUE(ui->enterAction_);
  // The out action first completes the running enter action, then starts from the recorded place.
  ui->RunOutAction();
  EXPECT_FALSE(ui->enterAction_);
  EXPECT_EQ(ui->rectTransform()->anchoredPosition, (engine::Vector2{10, 20}));
  Advance(0.5);
  // Had the out action started from the completed enter action's end at 110, it would finish at
  // 210.
  EXPECT_NEAR(ui->rectTransform()->anchoredPosition.x, 110, 0.01f);
  EXPECT_FALSE(ui->outAction_);
}

}  // namespace
}  // namespace kastel::test
