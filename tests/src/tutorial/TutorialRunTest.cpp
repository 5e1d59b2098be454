// The tutorial runner, its layer and its steps in the booted game, driven by pointer events.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "board/model/MergeItemData.h"
#include "board/model/MergeLevelManager.h"
#include "board/model/MergeMapData.h"
#include "engine/Time.h"
#include "engine/Transform.h"
#include "engine/ui/Input.h"
#include "engine/ui/RectTransformUtility.h"
#include "engine/ui/ScriptPlayer.h"
#include "engine/ui/Selectable.h"
#include "sdk/SaveUtils.h"
#include "src/game/GameTestSupport.h"
#include "tutorial/UIPanel_Tutorial_Merge.h"
#include "tutorial/UI_TutorLayer.h"
#include "tutorial/UI_TutorManager.h"

namespace kastel::test {
namespace {

using namespace TorvelCore;
using engine::Vector2;
using nlohmann::json;

class TutorialRunTest : public BootedGameTest {
 protected:
  TutorialRunTest() { tutorialsSeen_ = false; }
  UI_TutorManager* Runner() { return UI_TutorManager::Instance(); }
  UI_TutorLayer* Layer() { return Runner()->UI_TutorLayer_.get(); }
  std::string Running() {
    UI_TutorAtomData* t = Runner()->GetCurrentRunningTutorData();
    return t ? t->Name : "";
  }
  Vector2 Cell(int x, int y) {
    Vector2 p;
    std::string err;
    EXPECT_TRUE(engine::ScriptPlayer::targets()->CellPoint(x, y, p, err)) << err;
    return p;
  }
  std::string ItemAt(int x, int y) {
    MergeMapData* map = MergeLevelManager::Instance().CurrentMapData;
    if (!map) return "";
    auto it = map->itemDataDict.find(Vector2Int{x, y});
    return it == map->itemDataDict.end() || !it->second ? "" : it->second->PrefabName;
  }
  void Tap(Vector2 p) {
    TapOn(p);
    RunFrames(10);
  }
  void Drag(Vector2 a, Vector2 b) {
    Pointer(a, true, 2);
    for (int i = 1; i <= 20; ++i) Pointer(a + (b - a) * (static_cast<float>(i) / 20), true);
    Pointer(b, false, 2);
    RunFrames(30);
  }
  // The first board's guide out of the way, and the player's own fixture tutorials loaded instead.
  void UseFixture(const json& tutorials) {
    Runner()->ForceEndTutor();
    RunFrames(2);
    auto data = UI_TutorData::FromJson(json{{"dataList_", tutorials}});
    data->Init();
    Runner()->UI_TutorData_ = data;
  }
  static json Tutor(const std::string& name, json steps) { return {{"Name", name}, {"dataList_", std::move(steps)}}; }
  static json Start() { return {{"type", "UI_TutorStart"}, {"FadeInTime_", 0.1}}; }
  static json Delay(double s) { return {{"type", "UI_TutorDelayTime"}, {"DelayTime_", s}}; }
  static json End() { return {{"type", "UI_TutorEnd"}, {"FadeInTime_", 0.1}}; }
};

// A new player meets the guide on the first board: only the two cookies and then the blender take a
// touch; a tap anywhere else does nothing; afterwards the layer is gone and the flag is saved.
TEST_F(TutorialRunTest, ANewPlayerIsGuidedThroughTheFirstBoard) {
  ASSERT_TRUE(BootGame());
  ASSERT_TRUE(RunUntil([&] { return Running() == "KivGuide" && Runner()->GetCurrentRunningDataIndex() == 2; }, 10));
  EXPECT_TRUE(SaveUtils::GetBool("Tutorial_KivGuide", false));
  ASSERT_TRUE(Layer()->gameObject()->activeInHierarchy());
  EXPECT_EQ(Runner()->curMergeDragStartPos, (Vector2Int{2, 7}));
  ASSERT_EQ(ItemAt(2, 7), "Desserts_1");
  ASSERT_EQ(ItemAt(3, 7), "Desserts_1");
  const std::string toolBox = ItemAt(5, 8);

  // Outside the hole: the tool box makes nothing and a drag of another item moves nothing.
  Tap(Cell(5, 8));
  Drag(Cell(3, 7), Cell(2, 7));
  EXPECT_EQ(Runner()->GetCurrentRunningDataIndex(), 2);
  EXPECT_EQ(ItemAt(5, 8), toolBox);
  EXPECT_EQ(ItemAt(3, 7), "Desserts_1");
  // Dropped on the wrong cell: back to its own, and the step waits.
  Drag(Cell(2, 7), Cell(2, 6));
  EXPECT_EQ(Runner()->GetCurrentRunningDataIndex(), 2);
  EXPECT_EQ(ItemAt(2, 7), "Desserts_1");

  Drag(Cell(2, 7), Cell(3, 7));
  EXPECT_EQ(ItemAt(3, 7), "Desserts_2");
  ASSERT_EQ(Runner()->GetCurrentRunningDataIndex(), 3);
  EXPECT_EQ(Runner()->curMergeDragStartPos, (Vector2Int{0, 0}));
  EXPECT_EQ(Runner()->curMergeClickPos, (Vector2Int{3, 8}));

  auto cookies = [] {
    int n = 0;
    for (auto& [cell, item] : MergeLevelManager::Instance().CurrentMapData->itemDataDict)
      n += item && item->PrefabName == "Desserts_1";
    return n;
  };
  const int before = cookies();
  // The first tap chooses the blender, the second makes an item.
  Tap(Cell(3, 8));
  EXPECT_EQ(Runner()->GetCurrentRunningDataIndex(), 3);
  Tap(Cell(3, 8));
  ASSERT_TRUE(RunUntil([&] { return !Runner()->IsTutoring(); }, 3));
  EXPECT_FALSE(Layer()->gameObject()->activeSelf());
  EXPECT_EQ(Runner()->curMergeClickPos, (Vector2Int{0, 0}));
  RunFrames(30);
  EXPECT_EQ(cookies(), before + 1) << "the blender makes the scripted cookie";
}

// The runner's states: what a request does in each, and what each end leaves behind.
TEST_F(TutorialRunTest, StartRequestsAndEnds) {
  ASSERT_TRUE(BootGame());
  UseFixture(json::array({Tutor("Empty", json::array()), Tutor("Long", {Start(), Delay(30), End()}),
                          Tutor("NoEnd", {Start(), Delay(0.2)}),
                          Tutor("Retired", {{{"type", "UI_TutorClickAreaUI"}, {"ControlPath_", "x"}}})}));
  struct Case {
    const char* name;
    bool closed;
    bool started;
  } cases[] = {{"Long", true, false}, {"Nobody", false, false}, {"Empty", false, false}, {"Long", false, true}};
  for (const Case& c : cases) {
    Runner()->isTutorClose = c.closed;
    EXPECT_EQ(Runner()->RunTutorWithName(c.name), c.started) << c.name;
    EXPECT_EQ(Runner()->IsTutoring(), c.started) << c.name;
  }
  // A second start while one runs is refused, and the running one goes on.
  RunFrames(20);
  EXPECT_FALSE(Runner()->RunTutorWithName("NoEnd"));
  EXPECT_EQ(Running(), "Long");
  EXPECT_EQ(Runner()->GetCurrentRunningDataIndex(), 1);

  // A forced end clears the layer but for its blocker and resets every cell.
  Runner()->curMergeClickPos = Vector2Int{4, 4};
  Runner()->ForceEndTutor();
  EXPECT_FALSE(Runner()->IsTutoring());
  EXPECT_EQ(Runner()->curMergeClickPos, (Vector2Int{0, 0}));
  EXPECT_FALSE(Layer()->gameObject()->activeSelf());
  RunFrames(2);
  ASSERT_EQ(Layer()->transform()->childCount(), 1);
  EXPECT_EQ(Layer()->transform()->GetChild(0), Layer()->BlockerChild());

  // Running out of steps without an end step hides the layer as a forced end does.
  ASSERT_TRUE(Runner()->RunTutorWithName("NoEnd"));
  ASSERT_TRUE(RunUntil([&] { return !Runner()->IsTutoring(); }, 2));
  EXPECT_FALSE(Layer()->gameObject()->activeSelf());

  // The retired kind ends the run inside the start request.
  Runner()->RunTutorWithName("Retired");
  EXPECT_FALSE(Runner()->IsTutoring());
}

// A timer of an earlier run, firing after a forced end, does nothing to the tutorial running then;
// and a control the earlier run armed no longer moves the later one on.
TEST_F(TutorialRunTest, WhatAnEarlierRunLeftDoesNothingToALaterOne) {
  ASSERT_TRUE(BootGame());
  UseFixture(json::array(
      {Tutor("Short", {Start(), Delay(1), Delay(30), End()}),
       Tutor("Touch",
             {Start(),
              {{"type", "UI_TutorTouchUIObjet"}, {"WindowName_", "UIPanel_Merge"}, {"ControlName_", "btn_OpenTask"}},
              End()}),
       Tutor("Later", {Start(), Delay(30), Delay(30), End()})}));
  ASSERT_TRUE(Runner()->RunTutorWithName("Short"));
  Advance(0.5);
  ASSERT_EQ(Runner()->GetCurrentRunningDataIndex(), 1);
  Runner()->ForceEndTutor();
  ASSERT_TRUE(Runner()->RunTutorWithName("Later"));
  Advance(2);
  EXPECT_EQ(Running(), "Later");
  EXPECT_EQ(Runner()->GetCurrentRunningDataIndex(), 1) << "the first run's 1 s timer moved the later run on";

  Runner()->ForceEndTutor();
  ASSERT_TRUE(Runner()->RunTutorWithName("Touch"));
  ASSERT_TRUE(RunUntil([&] { return Runner()->GetCurrentRunningDataIndex() == 1; }, 2));
  UIPanelBase* board = Shown<UIPanelBase>("UIPanel_Merge");
  ASSERT_NE(board, nullptr);
  engine::Transform* open = TutorGeometry::FindDeep(board->transform(), "btn_OpenTask");
  ASSERT_NE(open, nullptr);
  Runner()->ForceEndTutor();
  ASSERT_TRUE(Runner()->RunTutorWithName("Later"));
  Advance(0.5);
  open->gameObject()->GetComponent<engine::Button>()->onClick.Invoke();
  RunFrames(5);
  EXPECT_EQ(Runner()->GetCurrentRunningDataIndex(), 1) << "the forced-off touch step's listener still advanced";
}

// A tips step moves on once: a tap that ends it first also stops its automatic timer.
TEST_F(TutorialRunTest, ATipsStepEndedByATapDoesNotAdvanceAgain) {
  ASSERT_TRUE(BootGame());
  UseFixture(json::array({Tutor(
      "Tips", {Start(), {{"type", "UI_TutorShowTips"}, {"AutoGoNextTutorTime", 1.0}}, Delay(30), Delay(30), End()})}));
  ASSERT_TRUE(Runner()->RunTutorWithName("Tips"));
  ASSERT_TRUE(RunUntil([&] { return Runner()->GetCurrentRunningDataIndex() == 1; }, 2));
  Tap(Vector2(540, 300));
  ASSERT_EQ(Runner()->GetCurrentRunningDataIndex(), 2);
  Advance(1.5);
  EXPECT_EQ(Runner()->GetCurrentRunningDataIndex(), 2);
}

// The touch hole: edges count as inside; a delayed hole opens in real time even with time stopped;
// the tap rule wants less than 10 pixels of movement, once until reused.
TEST_F(TutorialRunTest, TheTouchHoleAndTheTapRule) {
  ASSERT_TRUE(BootGame());
  UI_RayIgnore* blocker = Layer()->Blocker();
  ASSERT_NE(blocker, nullptr);
  blocker->CloseZone();
  EXPECT_TRUE(blocker->IsRaycastLocationValid({150, 150}));
  blocker->SetNotIgnoreScreenZone(100, 200, 300, 100, 0, nullptr);
  for (Vector2 p : {Vector2(100, 100), Vector2(200, 300), Vector2(150, 200)})
    EXPECT_FALSE(blocker->IsRaycastLocationValid(p));
  for (Vector2 p : {Vector2(99.9f, 150), Vector2(150, 300.1f)}) EXPECT_TRUE(blocker->IsRaycastLocationValid(p));

  blocker->CloseZone();
  bool called = false;
  engine::Time::timeScale = 0;
  Layer()->gameObject()->SetActive(true);
  blocker->SetNotIgnoreScreenZone(0, 10, 10, 0, 0.5f, [&] { called = true; });
  Advance(0.3);
  EXPECT_FALSE(blocker->enable);
  Advance(0.4);
  EXPECT_TRUE(blocker->enable);
  EXPECT_TRUE(called);
  engine::Time::timeScale = 1;

  auto* click = Layer()->MaskLayer_->gameObject()->AddComponent<UI_TutorClick>();
  int fired = 0;
  auto sub = click->OnClick.Add([&] { ++fired; });
  struct Move {
    float dx;
    bool reuse;
    int fired;
  } moves[] = {{10, false, 0}, {9.9f, false, 1}, {0, false, 1}, {0, true, 2}};
  for (const Move& m : moves) {
    if (m.reuse) click->ReUseEvent();
    engine::PointerEventData e;
    e.position = {100, 100};
    click->OnPointerDown(e);
    e.position = {100 + m.dx, 100};
    click->OnPointerClick(e);
    EXPECT_EQ(fired, m.fired) << m.dx;
  }
}

// The board's help popup, from the board panel's help button and from the storage's: the page of
// its kind, the close button placed for it and faded in after a second; the close button closes it.
class MergeHelpPopupTest : public TutorialRunTest {
 protected:
  MergeHelpPopupTest() { tutorialsSeen_ = true; }
  void TapObject(engine::Transform* root, const std::string& name) {
    engine::Transform* t = TutorGeometry::FindDeep(root, name);
    ASSERT_NE(t, nullptr) << name;
    TapOn(t);
  }
};

TEST_F(MergeHelpPopupTest, HelpButtonsOpenTheirPage) {
  ASSERT_TRUE(BootGame());
  UIPanelBase* board = nullptr;
  ASSERT_TRUE(RunUntil([&] { return (board = Shown<UIPanelBase>("UIPanel_Merge")) != nullptr; }, 10));
  RunFrames(30);
  struct Case {
    const char* opener;  // the panel whose help button opens the popup
    const char* button;
    int page;
    float buttonY;
  } cases[] = {{"UIPanel_Merge", "btn_MergeTutorial", 0, -350}, {"UIPanel_Store", "btn_ShowTutorial", 1, -450}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.button);
    if (std::string(c.opener) == "UIPanel_Store") {
      TapObject(board->transform(), "btn_OpenStore");
      UIPanelBase* store = nullptr;
      ASSERT_TRUE(RunUntil([&] { return (store = Shown<UIPanelBase>("UIPanel_Store")) != nullptr; }, 3));
      RunFrames(30);
      TapObject(store->transform(), c.button);
    } else {
      TapObject(board->transform(), c.button);
    }
    UIPanel_Tutorial_Merge* help = nullptr;
    ASSERT_TRUE(
        RunUntil([&] { return (help = Shown<UIPanel_Tutorial_Merge>("UIPanel_Tutorial_Merge")) != nullptr; }, 3));
    RunFrames(10);
    ASSERT_EQ(help->tutorRoot.size(), 2u);
    EXPECT_EQ(help->tutorRoot[0]->activeSelf(), c.page == 0);
    EXPECT_EQ(help->tutorRoot[1]->activeSelf(), c.page == 1);
    EXPECT_FLOAT_EQ(help->btn_Close->transform()->localPosition().y, c.buttonY);
    EXPECT_NE(help->t_Title->text, "Obj/Teach/Basic/Title");
    ASSERT_NE(help->canvas_Button, nullptr);
    EXPECT_LT(help->canvas_Button->alpha(), 0.05f) << "the close button waits a second";
    Advance(1.6);
    EXPECT_FLOAT_EQ(help->canvas_Button->alpha(), 1);
    TapObject(help->transform(), "btn_Close");
    ASSERT_TRUE(RunUntil([&] { return Shown<UIPanel_Tutorial_Merge>("UIPanel_Tutorial_Merge") == nullptr; }, 3));
  }
}

}  // namespace
}  // namespace kastel::test
