/*
 * Drives UISystem through whole show, queue and hide cycles and checks which panels are open, what
 * still waits and whether its showing mark is cleared. A request goes in through ShowUI or
 * AddToWaitShowList, simulated time lets the panel routines run, and the open list, queue and pool
 * are then read back. Showing and hiding take several frames, so most checks come after Settle;
 * tests that cut in halfway advance by one frame or a fraction of a second instead. The fixture
 * initialises the system before each test body.
 */
#include <array>
#include <cstdlib>
#include <filesystem>

#include <gtest/gtest.h>

#include "UITestSupport.h"
#include "engine/render/Texture.h"
#include "engine/tween/Targets.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/UI.h"
#include "shell/ShellSetup.h"
#include "startup/GameBoot.h"
#include "ui/InputControl.h"
#include "ui/UINeighbours.h"
#include "ui/UIPanelBase.h"
#include "ui/UISystem.h"
#include "ui/UI_Base.h"

namespace kastel::test {
namespace {

using Merge::Velbrin::Contorls::InputControl;
using Torvel::UI::UIBase;

// The shipped UI root with the test panels: "UIPanel_Test" (popup with a mask), "UIPanel_TestBase"
// (base panel, no mask) and "UIPanel_TestTip" (tip with a mask).
class PanelSystemTest : public UITest {
 protected:
  void SetUp() override {
    UITest::SetUp();
    // The shipped root holds the main menu, its pages and the top bar, whose classes come from
    // several folders.
    GameBoot::RegisterScripts();
    ui = UISystem::Instance();
    ui->InitSystem();
    // A fatal failure in SetUp makes gtest skip the test body, so no test runs on a system that
    // did not initialise.
    ASSERT_TRUE(ui->HasInit());
  }
  // Each call makes a new request object. Two calls with one name therefore differ by address, and
  // the queue test relies on such requests still counting as equal.
  static std::shared_ptr<UIPanelDataBase> Req(const std::string& name, UIShowLayer layer = UIShowLayer::Popup) {
    return std::make_shared<UIPanelDataBase>(name, layer);
  }
  // Gives null for a panel that exists but is closed as well as for an unknown name, so it serves
  // both as a lookup and as a yes/no check.
  UIPanelBase* Open(const std::string& name) {
    UIPanelBase* p = nullptr;
    return ui->TryGetUIOnlyOpen(name, p) ? p : nullptr;
  }
  // Skips entries that test false, so a slot that no longer refers to a panel is not counted as
  // open.
  size_t OpenCount() const {
    size_t n = 0;
    for (auto& p : UISystem::_uiList())
      if (p) ++n;
    return n;
  }
  // One second outlasts the show and hide of the test panels, including the 0.4 s out action
  // installed further down.
  void Settle(double s = 1.0) { Advance(s); }
  UISystem* ui = nullptr;
};

TEST_F(PanelSystemTest, RootHasEveryNamedChildAndLayersInDrawOrder) {
  ASSERT_TRUE(ui->GameUICoreTran());
  EXPECT_TRUE(ui->PopupCanvas());
  EXPECT_TRUE(ui->chatCanvas());
  EXPECT_TRUE(ui->UICamera());
  EXPECT_TRUE(ui->poolRootTran());
  EXPECT_TRUE(ui->uiMainMenu());
  EXPECT_TRUE(ui->topResourceManager());
  EXPECT_TRUE(ui->uiPanel_TransitionAnimation());
  EXPECT_TRUE(ui->branch_Slider());
  const char* order[] = {"Normal", "Popup", "TopResource", "TopPopup", "Dialog", "Loading", "Top"};
  // Starts below the first possible sibling index, so a layer at index 0 still passes the strict
  // comparison.
  int last = -1;
  // Enum value i pairs with order[i - 1]: 1 is "Normal" and 7 is "Top". The sibling index must
  // grow from each layer to the next, though other children may stand between them.
  for (int i = 1; i <= 7; ++i) {
    engine::Transform* t = ui->GetUIParent(static_cast<UIShowLayer>(i));
    ASSERT_TRUE(t) << i;
    EXPECT_EQ(t->name(), order[i - 1]);
    EXPECT_GT(t->GetSiblingIndex(), last);
    last = t->GetSiblingIndex();
  }
  // None has no layer of its own and falls back to the core transform.
  EXPECT_EQ(ui->GetUIParent(UIShowLayer::None), ui->GameUICoreTran());
}

TEST_F(PanelSystemTest, RequestKeepsItsIdsAndLayerText) {
  UIPanelDataBase d("UIPanel_Task", UIShowLayer::Popup);
  EXPECT_EQ(d.UIUniqueID(), "UIPanel_Task_default");
  // The derived request has a member of the same name that hides the base's one; the cast reaches
  // the base's text form, while the next check reads the enum.
  EXPECT_EQ(static_cast<const Torvel::UI::UIDataBase&>(d).UIShowLayer, "Popup");
  EXPECT_EQ(d.UIShowLayer, UIShowLayer::Popup);
}

TEST_F(PanelSystemTest, SameRequestTwiceInAFrameOpensOnePanel) {
  auto r = Req("UIPanel_TestBase");  // a base panel: a second one does not close the first
  int ends = 0;
  ui->ShowUI(r, nullptr, [&](UIBase*) { ++ends; });
  // Refused because the same request is still showing. Its callback is dropped with it, which is
  // why ends stays at 1.
  ui->ShowUI(r, nullptr, [&](UIBase*) { ++ends; });
  Settle();
  EXPECT_EQ(OpenCount(), 1u);
  EXPECT_EQ(ends, 1);
  EXPECT_TRUE(ui->CurrentShowingUIUniqueID().empty());
  // Once its show has ended the same request opens a second panel object.
  ui->ShowUI(r);
  Settle();
  EXPECT_EQ(OpenCount(), 2u);
  EXPECT_NE(UISystem::_uiList()[0].get(), UISystem::_uiList()[1].get());
}

// The flag lifts the refusal checked in the test above. Tips are used because a tip leaves the
// panel under it open, so both can be counted.
TEST_F(PanelSystemTest, CanSameAsLastOpensAgainWhileTheFirstStillShows) {
  ui->ShowUI(Req("UIPanel_TestTip"), true);
  ui->ShowUI(Req("UIPanel_TestTip"), true);
  Settle();
  EXPECT_EQ(OpenCount(), 2u);
}

TEST_F(PanelSystemTest, HideWhileShowingStopsTheShowAndLetsTheQueueGo) {
  int showEnds = 0;
  ui->ShowUI(Req("UIPanel_Test"), nullptr, [&](UIBase*) { ++showEnds; });
  RunFrames(1);  // initialised; its show routine waits one frame
  ui->AddToWaitShowList(Req("UIPanel_TestBase"));
  EXPECT_EQ(UISystem::WaitShowCount(), 1u);
  UIPanelBase* p = Open("UIPanel_Test");
  ASSERT_TRUE(p);
  ASSERT_TRUE(p->IsShowing);
  // Hiding clears the panel's flag and the system's showing mark at once; the two checks that
  // follow run before any frame has passed.
  ui->HideUI(p);
  EXPECT_FALSE(p->IsShowing);
  EXPECT_TRUE(ui->CurrentShowingUIUniqueID().empty());
  Settle();
  // A show that was cut short never reports its end.
  EXPECT_EQ(showEnds, 0);
  EXPECT_FALSE(Open("UIPanel_Test"));
  EXPECT_TRUE(Open("UIPanel_TestBase"));
  EXPECT_EQ(UISystem::WaitShowCount(), 0u);
}

// A panel destroyed mid-show must not leave the showing mark set: the queue and later requests for
// the same panel would be refused for good.
TEST_F(PanelSystemTest, APanelDestroyedWhileShowingLetsTheQueueAndItsOwnNextShowGo) {
  ui->ShowUI(Req("UIPanel_Test"));
  RunFrames(1);
  UIPanelBase* p = Open("UIPanel_Test");
  ASSERT_TRUE(p);
  ASSERT_TRUE(p->IsShowing);
  // Goes round HideUI on purpose, so the mark has to be cleared without a regular hide.
  engine::Object::DestroyImmediate(p->gameObject());
  Settle();
  EXPECT_TRUE(ui->CurrentShowingUIUniqueID().empty());
  ui->AddToWaitShowList(Req("UIPanel_TestBase"));
  Settle();
  EXPECT_TRUE(Open("UIPanel_TestBase"));
  // The destroyed panel's own name is asked for again, since a stale mark would match exactly this
  // request.
  ui->ShowUI(Req("UIPanel_Test"));
  Settle();
  EXPECT_TRUE(Open("UIPanel_Test"));
}

// A layout without a panel class is refused whole: nothing is left in the layer, nothing opens and
// the queue goes on.
TEST_F(PanelSystemTest, ALayoutWithoutAPanelComponentIsRefused) {
  engine::Transform* layer = ui->GetUIParent(UIShowLayer::Popup);
  const int32_t before = layer->childCount();
  ui->ShowUI(Req("Test_Prefab"));
  ui->AddToWaitShowList(Req("UIPanel_TestBase"));
  Settle();
  EXPECT_TRUE(Logged("Test_Prefab has no panel component"));
  EXPECT_FALSE(layer->Find("Test_Prefab"));
  EXPECT_FALSE(Open("Test_Prefab"));
  EXPECT_TRUE(ui->CurrentShowingUIUniqueID().empty());
  EXPECT_TRUE(Open("UIPanel_TestBase"));
  // The one extra child is UIPanel_TestBase. A leftover of the refused layout would make it two.
  EXPECT_EQ(layer->childCount(), before + 1);
}

// The show and hide routines belong to the panel: a panel switched off mid-step takes its routine
// with it, so no step of it runs on a panel that is gone.
TEST_F(PanelSystemTest, PanelRoutinesEndWithThePanel) {
  struct Case {
    const char* name;
    bool hide;
  } cases[] = {{"show", false}, {"hide", true}};
  for (auto c : cases) {
    ui->ShowUI(Req("UIPanel_Test"));
    // The hide case needs a fully shown panel first; the show case must be caught after a single
    // frame, while its routine still runs.
    if (c.hide) Settle();
    RunFrames(1);
    UIPanelBase* p = Open("UIPanel_Test");
    ASSERT_TRUE(p) << c.name;
    if (c.hide) {
      ui->HideUI(p);
    }
    const engine::Coroutine& r = c.hide ? p->HideRoutine : p->ShowRoutine;
    ASSERT_TRUE(r.running()) << c.name;
    // r refers to a field of the panel, which may change when the panel is switched off. The
    // copied handle keeps following the same routine.
    const engine::Coroutine mine = r;
    p->gameObject()->SetActive(false);
    EXPECT_FALSE(mine.running()) << c.name;
    // Removes the panel so that the next case starts with a new one.
    engine::Object::DestroyImmediate(p->gameObject());
    Settle();
    EXPECT_TRUE(ui->CurrentShowingUIUniqueID().empty()) << c.name;
  }
}

// Both panels decide the outcome: a popup or a tip gives way to a new panel that is not a tip,
// while a base panel stays open under a popup.
TEST_F(PanelSystemTest, OpeningClosesAPopupOnTopUnlessItIsATip) {
  struct Case {
    const char* below;
    const char* above;
    bool belowStaysOpen;
  } cases[] = {
      {"UIPanel_Test", "UIPanel_TestBase", false},
      {"UIPanel_Test", "UIPanel_TestTip", true},
      {"UIPanel_TestBase", "UIPanel_Test", true},
      {"UIPanel_TestTip", "UIPanel_Test", false},
  };
  for (auto& c : cases) {
    ui->ShowUI(Req(c.below));
    Settle();
    ui->ShowUI(Req(c.above));
    Settle();
    EXPECT_EQ(Open(c.below) != nullptr, c.belowStaysOpen) << c.below << " under " << c.above;
    EXPECT_TRUE(Open(c.above)) << c.above;
    ui->HideAllUI();
    Settle();
    // Fatal, because a panel left over from one case would falsify the next.
    ASSERT_EQ(OpenCount(), 0u);
  }
}

TEST_F(PanelSystemTest, QueueWaitsForTheLastHideAndDropsAnEqualHead) {
  ui->ShowUI(Req("UIPanel_TestBase"));
  Settle();
  ui->AddToWaitShowList(Req("UIPanel_Test"));
  ui->AddToWaitShowList(Req("UIPanel_Test"));
  ui->AddToWaitShowList(Req("UIPanel_TestTip"));
  ui->AddToWaitShowList(Req("UIPanel_Test"));     // equal to the head: dropped
  ui->AddToWaitShowList(Req("UIPanel_TestTip"));  // equal to a later entry only: queued again
  // The head is the first UIPanel_Test. Its two repeats are dropped and both tips are kept, which
  // makes three.
  EXPECT_EQ(UISystem::WaitShowCount(), 3u);
  Settle();
  // Time alone does not release the queue while a panel is open.
  EXPECT_FALSE(Open("UIPanel_Test"));
  EXPECT_TRUE(ui->HasUI());
  ui->HideUI("UIPanel_TestBase");
  Settle();
  EXPECT_TRUE(Open("UIPanel_Test"));
  // Only the head was taken, 3 to 2; the next entry waits until that panel is hidden in turn.
  EXPECT_EQ(UISystem::WaitShowCount(), 2u);
  ui->HideUI("UIPanel_Test");
  Settle();
  EXPECT_TRUE(Open("UIPanel_TestTip"));
}

TEST_F(PanelSystemTest, PointerInputIsOnExactlyWhenNoPanelIsOpen) {
  InputControl* input = InputControl::Instance();
  RunFrames(1);
  ASSERT_TRUE(input->IsActive());
  ui->ShowUI(Req("UIPanel_TestBase"));
  Settle();
  EXPECT_FALSE(input->IsActive());
  ui->ShowUI(Req("UIPanel_Test"));
  Settle();
  ui->HideUI("UIPanel_Test");
  Settle();
  // Closing the upper panel must not switch input on, as the base panel is still open.
  EXPECT_FALSE(input->IsActive());
  ui->HideUI("UIPanel_TestBase");
  Settle();
  EXPECT_TRUE(input->IsActive());
}

TEST_F(PanelSystemTest, PooledDestroyedAndSceneResidentPanels) {
  ui->ShowUI(Req("UIPanel_Test"));
  Settle();
  UIPanelBase* first = Open("UIPanel_Test");
  ASSERT_TRUE(first);
  // Turns empty when the panel is destroyed, where the raw pointer would dangle. This tells a
  // pooled panel from a destroyed one.
  engine::Ref<UIPanelBase> firstRef(first);
  ui->HideUI(first);
  Settle();
  ASSERT_TRUE(firstRef);
  EXPECT_FALSE(firstRef->gameObject()->activeSelf());
  EXPECT_EQ(UISystem::cycleDict()["UIPanel_Test"].size(), 1u);
  ui->ShowUI(Req("UIPanel_Test"));
  Settle();
  // The second show takes the very same object back out of the pool.
  EXPECT_EQ(Open("UIPanel_Test"), firstRef.get());
  EXPECT_TRUE(firstRef->IsInit);

  // With NeedCycle off, the hide destroys the panel instead of pooling it.
  firstRef->NeedCycle = false;
  ui->HideUI(firstRef.get());
  Settle();
  EXPECT_FALSE(firstRef);

  UIPanelBase* menu = nullptr;
  // The menu lives in the root from the start, so it is found by name although it was never
  // opened.
  ASSERT_TRUE(ui->TryGetUI("UI_MainMenu", menu));
  EXPECT_FALSE(ui->TryGetUIOnlyOpen("UI_MainMenu", menu));
  ui->HideUI("UI_MainMenu");  // not an open panel: nothing happens
  ui->ShowUI(Req("UI_MainMenu", UIShowLayer::Normal));
  Settle();
  ASSERT_TRUE(ui->TryGetUIOnlyOpen("UI_MainMenu", menu));
  EXPECT_TRUE(menu->IsAlwaysInHierarchy);
  engine::Transform* parent = menu->transform()->parent();
  ui->HideUI(menu);
  Settle();
  EXPECT_FALSE(ui->uiMainMenu()->activeSelf());
  // A resident panel is switched off in place: it keeps its parent and does not enter the pool.
  EXPECT_EQ(ui->uiMainMenu()->transform()->parent(), parent);
  EXPECT_TRUE(UISystem::cycleDict()["UI_MainMenu"].empty());
}

TEST_F(PanelSystemTest, MasksDimOnlyBelowTheTopAndTheBackgroundCloses) {
  ui->ShowUI(Req("UIPanel_Test"));
  Settle();
  UIPanelBase* popup = Open("UIPanel_Test");
  ASSERT_TRUE(popup && popup->_maskGroup && popup->BgCloseBtn);
  EXPECT_FLOAT_EQ(popup->_maskGroup->alpha(), 1);
  EXPECT_FLOAT_EQ(popup->_mainGroup->alpha(), 1);
  ui->ShowUI(Req("UIPanel_TestTip"));
  Settle();
  UIPanelBase* tip = Open("UIPanel_TestTip");
  ASSERT_TRUE(tip);
  // Only the topmost mask dims; two visible masks would darken the screen twice.
  EXPECT_FLOAT_EQ(popup->_maskGroup->alpha(), 0);
  EXPECT_FLOAT_EQ(tip->_maskGroup->alpha(), 1);
  // Runs the listeners a real click on the background would run.
  tip->BgCloseBtn->onClick.Invoke();
  Settle();
  EXPECT_FALSE(Open("UIPanel_TestTip"));
  EXPECT_FLOAT_EQ(popup->_maskGroup->alpha(), 1);
  UIPanelBase* base = nullptr;
  ui->ShowUI(Req("UIPanel_TestBase"));
  Settle();
  ASSERT_TRUE(ui->TryGetUIOnlyOpen("UIPanel_TestBase", base));
  EXPECT_FALSE(base->BgCloseBtn);  // no mask group, no background button
}

TEST_F(PanelSystemTest, NullPanelHideWarnsAndEmptyNamesDoNothing) {
  // The cast picks the pointer overload, as HideUI also takes a name.
  ui->HideUI(static_cast<UIBase*>(nullptr));
  EXPECT_TRUE(Logged("popup UI is null."));
  ui->ShowUI(Req(""));
  ui->HideUI(std::string());
  ui->AddToWaitShowList(nullptr);
  Settle();
  EXPECT_FALSE(ui->HasUI());
  ui->ShowUI(Req("UIPanel_NoSuchPanel"));
  Settle();
  // A name without a layout must not leave the showing mark set, or later shows would be held up.
  EXPECT_TRUE(ui->CurrentShowingUIUniqueID().empty());
  EXPECT_EQ(OpenCount(), 0u);
}

TEST_F(PanelSystemTest, HideWaitsForTheLongestOutActionThenResetsTheContentScale) {
  // Stands in for the action lookup: "out04" scales the target to 0.5 over 0.4 s, and other
  // descriptions give no action.
  UIActionRegistry::getActionSequence = [](const std::string& d) -> std::shared_ptr<UIActionSequence> {
    if (d != "out04") return nullptr;
    auto s = std::make_shared<UIActionSequence>();
    s->stepCount = 1;
    s->run = [](engine::GameObject* go) { return engine::tween::Scale(go->transform(), 0.5f, 0.4f); };
    return s;
  };
  ui->ShowUI(Req("UIPanel_Test"));
  Settle();
  UIPanelBase* p = Open("UIPanel_Test");
  ASSERT_TRUE(p);
  auto* action = p->_mainGroup->gameObject()->AddComponent<TorvelCore::UI_Base>();
  action->outActionDescription_ = "out04";
  ui->HideUI(p);
  // At 0.3 s of 0.4 s the tween is still under way; the further 0.2 s takes it past its end.
  Advance(0.3);
  EXPECT_TRUE(p->IsHiding);
  EXPECT_LT(p->_mainGroup->transform()->localScale().x, 1.0f);
  Advance(0.2);
  EXPECT_FALSE(Open("UIPanel_Test"));
  // The panel is pooled, so a scale left at 0.5 would show at its next opening.
  EXPECT_FLOAT_EQ(p->_mainGroup->transform()->localScale().x, 1.0f);
  // The hook is static and would otherwise reach later tests in the same process.
  UIActionRegistry::getActionSequence = nullptr;
}

// The UI root with a popup and its dimming mask, drawn offscreen.
TEST_F(PanelSystemTest, ScreenshotOfTheRootWithAPopupAndItsMask) {
  ui->ShowUI(Req("UIPanel_Test"));
  Settle();
  std::string png = profileDir() + "/ui_root_popup.png";
  ASSERT_TRUE(engine::UI::SaveScreenshot(png));
  auto tex = engine::Texture2D::LoadFile(png);
  ASSERT_TRUE(tex);
  auto at = [&](int x, int y) {  // row 0 at the top
    // Four bytes per pixel, rows one after another. The cast makes the product size_t before it is
    // scaled to bytes.
    const uint8_t* p = &tex->pixels()[(static_cast<size_t>(y) * tex->width() + x) * 4];
    return std::array<int, 3>{p[0], p[1], p[2]};
  };
  // The main menu (#28597F) under a 70 % black mask; the window (#F4E9D2) in the middle.
  auto dim = at(40, 1000);
  // Blue 0x7F is 127, and 30 % of it is about 38. That lies between 10 and 63, so both a missing
  // mask and a black screen fail.
  EXPECT_LT(dim[2], 0x7F / 2);
  EXPECT_GT(dim[2], 10);
  auto window = at(540, 1000);
  EXPECT_NEAR(window[0], 0xF4, 8);
  EXPECT_NEAR(window[1], 0xE9, 8);
  // The top resource bar's layer draws above the popup layer, so the mask leaves it bright.
  auto bar = at(20, 20);
  // The undimmed blue is 0x6E, 110; under the mask it would be about 33, well below the limit of
  // 88.
  EXPECT_GT(bar[2], 0x58) << "the top bar's strip (#1F4A6E at its top) is dimmed";
  // When the variable is set, the picture is also copied to the path it holds, replacing an older
  // one.
  if (const char* keep = std::getenv("KASTEL_UI_SHOT"))
    std::filesystem::copy_file(png, keep, std::filesystem::copy_options::overwrite_existing);
}

}  // namespace
}  // namespace kastel::test
