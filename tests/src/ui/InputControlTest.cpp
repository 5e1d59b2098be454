/*
 * Replays pointer positions and button states one frame at a time and compares the down, up, drag
 * and click events that the input control raises. The fixture subscribes to all four events and
 * turns each into a short string, so one list captures both order and coordinates. The tests cover
 * the movement limit between a click and a drag, switching the control on during a press, and the
 * promotion screen that suspends it.
 */
#include <gtest/gtest.h>

#include "UITestSupport.h"
#include "core/CrossPromotionSystem.h"
#include "engine/GameObject.h"
#include "ui/InputControl.h"

namespace kastel::test {
namespace {

using engine::Vector2;
using Merge::Velbrin::Contorls::InputControl;

class InputControlTest : public UITest {
 protected:
  void SetUp() override {
    UITest::SetUp();
    input = InputControl::Instance();
    subs.push_back(input->EVENT_MOUSE_DOWN.Add([this](Vector2 p) { events.push_back("down " + Txt(p)); }));
    subs.push_back(input->EVENT_MOUSE_UP.Add([this](Vector2 p) { events.push_back("up " + Txt(p)); }));
    // A drag carries the movement since the previous frame, whereas the other three events carry
    // the pointer's position: going from 111 to 116 logs "drag 5,0".
    subs.push_back(input->EVENT_MOUSE_DRAG.Add([this](Vector2 p) { events.push_back("drag " + Txt(p)); }));
    subs.push_back(input->EVENT_MOUSE_CLICK.Add([this](Vector2 p) { events.push_back("click " + Txt(p)); }));
    Pointer({100, 100}, false);  // Start runs: active, idle
  }
  void TearDown() override {
    // The listeners capture the fixture, so they are dropped before the base class takes the scene
    // down.
    subs.clear();
    UITest::TearDown();
  }
  static std::string Txt(Vector2 p) {
    return std::to_string(static_cast<int>(p.x)) + "," + std::to_string(static_cast<int>(p.y));
  }
  InputControl* input = nullptr;
  std::vector<engine::Subscription> subs;
  std::vector<std::string> events;
};

TEST_F(InputControlTest, GesturesFollowFrameToFrameMovement) {
  struct Step {
    Vector2 p;
    bool down;
  };
  struct Case {
    const char* name;
    std::vector<Step> steps;
    std::vector<std::string> expected;
  } cases[] = {
      {"tap in place", {{{100, 100}, true}, {{100, 100}, false}}, {"down 100,100", "up 100,100", "click 100,100"}},
      // The frame that first moves more than 10 px only cancels the click; drags begin after it.
      {"move 11 then release",
       {{{100, 100}, true}, {{111, 100}, true}, {{111, 100}, false}},
       {"down 100,100", "up 111,100"}},
      {"move 11 then 5",
       {{{100, 100}, true}, {{111, 100}, true}, {{116, 100}, true}, {{116, 100}, false}},
       {"down 100,100", "drag 5,0", "up 116,100"}},
      // A slow drift under 10 px a frame never cancels the click.
      {"slow drift",
       {{{100, 100}, true}, {{108, 100}, true}, {{116, 100}, true}, {{116, 100}, false}},
       {"down 100,100", "up 116,100", "click 116,100"}},
  };
  for (auto& c : cases) {
    events.clear();
    for (auto& s : c.steps) Pointer(s.p, s.down);
    EXPECT_EQ(events, c.expected) << c.name;
    // Returning to an idle pointer at the common starting point stops one case's last position
    // from counting as movement in the next.
    Pointer({100, 100}, false);
  }
}

TEST_F(InputControlTest, SwitchingOnWhileHeldReportsANewPress) {
  input->SetActive(false);
  Pointer({200, 300}, true);
  // The press and the 60 px move happen while the control is off, so neither is remembered.
  // Otherwise the move would cancel the click expected at the end.
  Pointer({260, 300}, true);
  EXPECT_TRUE(events.empty());
  input->SetActive(true);
  Pointer({260, 300}, true);
  Pointer({260, 300}, false);
  EXPECT_EQ(events, (std::vector<std::string>{"down 260,300", "up 260,300", "click 260,300"}));
}

TEST_F(InputControlTest, ACrossPromotionObjectShowingItsScreenStopsThePointer) {
  auto* promo = engine::GameObject::Create("CrossPromotionSystem")->AddComponent<CrossPromotionSystem>();
  promo->set_IsShowingResumePromotion(true);
  Pointer({300, 300}, true);
  Pointer({300, 300}, false);
  // The frames pass without touching the pointer state.
  EXPECT_TRUE(events.empty());
  // The remembered position is still the one from the fixture's first frame, which shows that the
  // suspended frames were skipped completely.
  EXPECT_EQ(input->oldMousePosition, (Vector2{100, 100}));
  promo->set_IsShowingResumePromotion(false);
  Pointer({300, 300}, true);
  EXPECT_EQ(events, (std::vector<std::string>{"down 300,300"}));
}

TEST_F(InputControlTest, InstanceIsFoundOrMadeOnceAndJudgeMoveIsStrict) {
  EXPECT_TRUE(InputControl::CheckInstance());
  EXPECT_EQ(InputControl::Instance(), input);
  EXPECT_FALSE(InputControl::JudgeMove({0, 0}, {10, 0}));
  // The limit applies to the length of the move: exactly 10 is not a move, while sqrt(100.25),
  // about 10.01, is one even though neither axis exceeds 10.
  EXPECT_TRUE(InputControl::JudgeMove({0, 0}, {10, 0.5f}));
}

}  // namespace
}  // namespace kastel::test
