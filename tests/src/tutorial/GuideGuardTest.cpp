// Every step of every shipped guide that points at something, upset the three ways play upsets it:
// its target hidden while the step waits, its panel closed before the guide starts, a popup opened
// over it. Each time the guide ends (or does not start) and the player's next tap works.
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "board/view/MergeController.h"
#include "engine/Transform.h"
#include "engine/ui/Input.h"
#include "engine/ui/RectTransformUtility.h"
#include "engine/ui/ScriptPlayer.h"
#include "engine/ui/Selectable.h"
#include "game/BoardPanelHooks.h"
#include "sdk/SaveUtils.h"
#include "src/game/GameTestSupport.h"
#include "tutorial/UI_TutorData.h"
#include "tutorial/UI_TutorLayer.h"
#include "tutorial/UI_TutorManager.h"
#include "ui/HVPageView.h"
#include "ui/InputControl.h"

namespace kastel::test {
namespace {

using namespace TorvelCore;
using engine::Vector2;

enum class Upset { TargetHidden, PanelClosedBeforeStart, PopupOver };
const char* Name(Upset u) {
  switch (u) {
    case Upset::TargetHidden:
      return "target hidden mid-step";
    case Upset::PanelClosedBeforeStart:
      return "panel closed before the start";
    case Upset::PopupOver:
      return "popup opened over it";
  }
  return "";
}

struct ControlStep {
  std::string guide;
  int index;
  UI_TutorAtomBaseData* step;
  std::string window;  // the panel the step points into
};

class GuideGuardTest : public BootedGameTest {
 protected:
  UI_TutorManager* Runner() { return UI_TutorManager::Instance(); }
  UI_TutorLayer* Layer() { return Runner()->UI_TutorLayer_.get(); }
  UISystem* Ui() { return UISystem::Instance(); }

  static std::string WindowOf(UI_TutorAtomBaseData* step) {
    if (auto* t = dynamic_cast<UI_TutorTouchUIObjet*>(step)) return t->WindowName_;
    if (dynamic_cast<UI_TutorTouchMenuBtnObjet*>(step)) return "UI_MainMenu";
    return "UIPanel_Merge";
  }
  std::vector<ControlStep> ShippedControlSteps() {
    std::vector<ControlStep> out;
    if (!Runner()->UI_TutorData_) Runner()->UI_TutorData_ = UI_TutorData::GetData();
    EXPECT_NE(Runner()->UI_TutorData_, nullptr);
    if (!Runner()->UI_TutorData_) return out;
    for (auto& guide : Runner()->UI_TutorData_->dataList_)
      for (int i = 0; i < guide->GetDataCount(); ++i)
        if (UI_TutorAtomBaseData* s = guide->GetDataByIndex(i); s && s->HasTarget())
          out.push_back({guide->Name, i, s, WindowOf(s)});
    return out;
  }

  void Tap(Vector2 p) {
    TapOn(p);
    RunFrames(5);
  }

  Vector2 Cell(int x, int y) {
    Vector2 p;
    std::string err;
    EXPECT_TRUE(engine::ScriptPlayer::targets()->CellPoint(x, y, p, err)) << err;
    return p;
  }
  // The item bar's buttons show for a chosen item in their state: the blender once it cools down
  // (tapped until it does), a chest that can be opened.
  void ChooseItemFor(const std::string& control) {
    if (control == "btn_OpenBox") {
      if (MergeController* board = MergeController::Current())
        board->CreateItem_InGridDirectly("Chest_1", {4, 7}, false, 1);
      RunFrames(10);
      Tap(Cell(4, 7));
    } else if (control == "btn_ClearCDbyGem") {
      for (int i = 0; i < 20 && !Followable(control); ++i) {
        Tap(Cell(3, 8));
        RunFrames(40);
      }
    }
    RunFrames(30);
  }
  bool Followable(const std::string& control) {
    UIPanelBase* board = Shown<UIPanelBase>("UIPanel_Merge");
    engine::Transform* t = board ? TutorGeometry::FindDeep(board->transform(), control) : nullptr;
    TutorTarget target;
    target.panel = board;
    target.object = t ? t->gameObject() : nullptr;
    target.within = t;
    return t && target.WhyUnfollowable().empty();
  }

  void HideAllPanels() {
    Ui()->HideAllUI();
    RunUntil([&] { return UISystem::_uiList().empty() && !Ui()->HasInShowingUI(); }, 5);
    RunFrames(10);
  }
  void ShowBoard() {
    BoardPanelHooks::Get().showMainBoard();
    UIPanelBase* p = nullptr;
    RunUntil([&] { return (p = Shown<UIPanelBase>("UIPanel_Merge")) && !p->IsShowing; }, 10);
    RunFrames(20);
  }
  // The step's panel shown and its target on it, as play brings them.
  bool Stage(const ControlStep& c) {
    HideAllPanels();
    if (c.window == "UIPanel_Merge" || c.window == "UIPanel_Task") ShowBoard();
    if (c.window == "UI_MainMenu") {
      auto* menu = dynamic_cast<UI_TutorTouchMenuBtnObjet*>(c.step);
      HVPageView::SkipToPage(menu ? menu->MenuIndex_ : 2);
      RunFrames(60);
    } else if (c.window != "UIPanel_Merge") {
      Open<UIPanelBase>(std::make_shared<UIPanelDataBase>(c.window, UIShowLayer::Popup));
    }
    if (auto* touch = dynamic_cast<UI_TutorTouchUIObjet*>(c.step); touch && c.window == "UIPanel_Merge")
      ChooseItemFor(touch->ControlName_);
    TutorTarget t = c.step->FindTarget();
    if (!t.object || !t.panel) return false;
    // A control the panel shows only in some states (a claim button, the item bar) is put in place.
    for (engine::Transform* at = t.object->transform(); at && at != t.panel->transform(); at = at->parent())
      at->gameObject()->SetActive(true);
    RunFrames(30);
    return t.WhyUnfollowable().empty();
  }
  void ClosePanelOf(const ControlStep& c) {
    if (c.window == "UI_MainMenu") return ShowBoard();  // the board over the menu hides it
    HideAllPanels();
  }
  // Runs the guide up to the step, moving it on past earlier targets as the player would.
  bool RunToStep(const ControlStep& c) {
    if (!Runner()->RunTutorWithName(c.guide)) return false;
    return RunUntil(
        [&] {
          UI_TutorAtomBaseData* now =
              Runner()->GetCurrentRunningTutorData()
                  ? Runner()->GetCurrentRunningTutorData()->GetDataByIndex(Runner()->GetCurrentRunningDataIndex())
                  : nullptr;
          if (now && now->HasTarget() && Runner()->GetCurrentRunningDataIndex() < c.index) Runner()->GoNextTutor();
          return Runner()->IsTutoring() && Runner()->GetCurrentRunningDataIndex() == c.index &&
                 Layer()->Blocker()->enable;
        },
        8);
  }
  // A button laid over the middle of the screen, just below the guide's layer: a tap reaches it
  // only when no dim is left over the game.
  bool ATapWorks() {
    engine::GameObject* probe = engine::GameObject::CreateChild(Ui()->GetUIParent(UIShowLayer::Top), "Probe", true);
    probe->transform()->SetAsLastSibling();
    auto* rt = probe->rectTransform();
    rt->sizeDelta = {160, 160};
    probe->AddComponent<engine::Image>();
    int taps = 0;
    probe->AddComponent<engine::Button>()->onClick.AddListener([&] { ++taps; });
    RunFrames(2);
    TapOn(rt);
    RunFrames(5);
    engine::Object::Destroy(probe);
    RunFrames(2);
    return taps == 1;
  }
};

TEST_F(GuideGuardTest, EveryTargetStepEndsAndFreesTheGameWhenPlayUpsetsIt) {
  ASSERT_TRUE(BootGame());
  // The item bar's own guides are the table's to start.
  SaveUtils::SetBool("SaveKey_Tutorial_ClearCD", true);
  SaveUtils::SetBool("SaveKey_Tutorial_OpenBox", true);
  std::vector<ControlStep> steps = ShippedControlSteps();
  ASSERT_GE(steps.size(), 15u) << "every shipped guide that points at something";
  for (const ControlStep& c : steps) {
    for (Upset upset : {Upset::TargetHidden, Upset::PanelClosedBeforeStart, Upset::PopupOver}) {
      SCOPED_TRACE(c.guide + " step " + std::to_string(c.index) + " (" + c.window + "): " + Name(upset));
      ASSERT_TRUE(Stage(c)) << c.step->FindTarget().WhyUnfollowable();
      const std::vector<std::string>& seen = UI_TutorManager::SeenKeys(c.guide);
      std::vector<std::pair<std::string, bool>> kept;
      for (const std::string& key : seen) kept.emplace_back(key, SaveUtils::HasKey(key) && SaveUtils::GetBool(key));
      switch (upset) {
        case Upset::TargetHidden: {
          ASSERT_TRUE(RunToStep(c));
          engine::GameObject* target = c.step->FindTarget().object.get();
          ASSERT_NE(target, nullptr);
          target->SetActive(false);
          EXPECT_TRUE(RunUntil([&] { return !Runner()->IsTutoring(); }, 1));
          target->SetActive(true);
          break;
        }
        case Upset::PanelClosedBeforeStart: {
          ClosePanelOf(c);
          EXPECT_FALSE(Runner()->RunTutorWithName(c.guide)) << "started over a panel that is not shown";
          EXPECT_FALSE(Runner()->IsTutoring());
          // Closed while its dim fades in: it ends at its step, and its starter's marks go back.
          ASSERT_TRUE(Stage(c));
          for (const std::string& key : seen) SaveUtils::DeleteKey(key);
          ASSERT_TRUE(Runner()->RunTutorWithName(c.guide));
          for (const std::string& key : seen) SaveUtils::SetBool(key, true);  // as its starter marks it
          ClosePanelOf(c);
          EXPECT_TRUE(RunUntil([&] { return !Runner()->IsTutoring(); }, 5));
          if (c.index == 1)
            for (const std::string& key : seen)
              EXPECT_FALSE(SaveUtils::HasKey(key)) << key << " kept for an unseen guide";
          break;
        }
        case Upset::PopupOver: {
          ASSERT_TRUE(RunToStep(c));
          Ui()->ShowUI(std::make_shared<UIPanelDataBase>("UIPanel_Evaluate", UIShowLayer::Dialog));
          EXPECT_TRUE(RunUntil([&] { return !Runner()->IsTutoring(); }, 3));
          HideAllPanels();
          break;
        }
      }
      RunFrames(30);
      EXPECT_FALSE(Layer()->gameObject()->activeSelf()) << "the dim stayed";
      EXPECT_TRUE(ATapWorks());
      using Merge::Velbrin::Contorls::InputControl;
      EXPECT_EQ(InputControl::Instance()->IsActive(), UISystem::_uiList().empty()) << "the menu's own input";
      for (const auto& [key, value] : kept) SaveUtils::SetBool(key, value);
      if (Runner()->IsTutoring()) Runner()->ForceEndTutor();
    }
  }
}

// The guide to the dungeon page starts as the chest panel closes: the menu's own input, switched on
// when the last panel goes, stays off under the dim, so neither a swipe nor a tab moves the pages;
// the guide's tap on its tab moves them and hands the input back.
TEST_F(GuideGuardTest, APanelClosingUnderAGuideLeavesTheMenusPagesStill) {
  ASSERT_TRUE(BootGame());
  HideAllPanels();
  HVPageView::SkipToPage(2);
  RunFrames(60);
  HVPageView* pages = HVPageView::current.get();
  ASSERT_NE(pages, nullptr);
  UIPanelBase* chest =
      Open<UIPanelBase>(std::make_shared<UIPanelDataBase>("UIPanel_LevelRewards", UIShowLayer::TopPopup));
  ASSERT_NE(chest, nullptr);
  Ui()->HideUI(chest);
  RunFrames(1);
  ASSERT_TRUE(Runner()->RunTutorWithName("KivAdventure1"));
  ASSERT_TRUE(RunUntil([&] { return UISystem::_uiList().empty() && Layer()->Blocker()->enable; }, 5));
  using Merge::Velbrin::Contorls::InputControl;
  EXPECT_FALSE(InputControl::Instance()->IsActive());
  // A swipe across the page and a tap on another tab, under the dim.
  Pointer(Vector2(900, 900), true, 2);
  for (int i = 1; i <= 20; ++i) Pointer(Vector2(900 - 40.0f * i, 900), true);
  Pointer(Vector2(100, 900), false, 2);
  UIPanelBase* menu = nullptr;
  ASSERT_TRUE(Ui()->TryGetUI("UI_MainMenu", menu));
  engine::Transform* shopTab = TutorGeometry::FindPath(menu->transform(), "PageView/Tabbar/Tab0");
  ASSERT_NE(shopTab, nullptr);
  TapOn(shopTab);
  RunFrames(5);
  RunFrames(60);
  EXPECT_EQ(pages->CurrentPage(), 2) << "the pages moved under the dim";
  TutorTarget tab = Runner()->GetCurrentRunningTutorData()->GetDataByIndex(1)->FindTarget();
  ASSERT_TRUE(tab.object);
  TapOn(tab.object->rectTransform());
  RunFrames(5);
  ASSERT_TRUE(RunUntil([&] { return !Runner()->IsTutoring(); }, 3));
  RunFrames(60);
  EXPECT_EQ(pages->CurrentPage(), 4);
  EXPECT_TRUE(InputControl::Instance()->IsActive());
}

}  // namespace
}  // namespace kastel::test
