/*
 * Checks UI scripts that react to the screen: a nested scroll rect that picks which list handles a
 * drag, an adapter that makes room for a bottom banner, and one that shifts elements below a
 * cut-out. The adapter tests put local lambdas into UIHooks, trigger the script and compare rect
 * values with expected ones. Order matters: hooks, fields and the safe area are set before an
 * adapter starts.
 */
#include <cmath>

#include <gtest/gtest.h>

#include "UITestSupport.h"
#include "core/EventManager.h"
#include "engine/prefab/Prefab.h"
#include "engine/ui/ScrollRect.h"
#include "ui/ScreenAdapters.h"
#include "ui/UIHooks.h"
#include "ui/UIScripts.h"

namespace kastel::test {
namespace {

using BusManager = Torvel::EventManager::EventManager;

class ScreenAdaptersTest : public UITest {};

TEST_F(ScreenAdaptersTest, NestedListScrollsTheOneThatFitsTheGesture) {
  auto* canvas = MakeCanvas();
  auto* outerGo = Child(canvas, "Outer", {1000, 1000});
  auto* outer = outerGo->AddComponent<engine::ScrollRect>();
  auto* innerGo = Child(outerGo, "Inner", {500, 500});
  auto* inner = innerGo->AddComponent<engine::ScrollRect>();
  auto* nested = innerGo->AddComponent<UI_NestedScrollRect>();
  // Both links are already set when AddComponent returns, with no frame run, so the parent and
  // both ScrollRects have to exist before this script is added.
  ASSERT_EQ(nested->anotherScrollRect, outer);
  ASSERT_EQ(nested->thisScrollRect, inner);
  struct Case {
    // Drag angle from straight up. At 30 the delta is about (10, 17.3), mostly vertical, so the
    // inner list keeps the gesture; at 60 it is about (17.3, 10), mostly horizontal, and the outer
    // list takes it. 150 gives (10, -17.3): dragging down counts as vertical too.
    float degreesFromUp;
    bool innerOn;
  } cases[] = {{30, true}, {60, false}, {150, true}};
  for (auto c : cases) {
    engine::PointerEventData e;
    float r = c.degreesFromUp / 57.29578f;
    e.delta = {20 * std::sin(r), 20 * std::cos(r)};
    nested->OnBeginDrag(e);
    nested->OnDrag(e);
    EXPECT_EQ(inner->enabled(), c.innerOn) << c.degreesFromUp;
    EXPECT_EQ(outer->enabled(), !c.innerOn) << c.degreesFromUp;
    nested->OnEndDrag(e);
    EXPECT_TRUE(inner->enabled() && outer->enabled());
  }
}

// With the banner showing (180 high), enabling the adapter again or repeating the refresh must not
// lift the content a second time; turning the banner off restores only the bottom area.
TEST_F(ScreenAdaptersTest, BottomAdapterAppliesItsOffsetsOnce) {
  UIHooks::Get().isShowBannerAD = [] { return true; };
  UIHooks::Get().bottomAdaptY = [] { return 180.0f; };
  auto* canvas = MakeCanvas();
  auto* content = Child(canvas, "Content", {100, 100});
  auto* area = Child(canvas, "Area", {100, 100});
  auto* bg = Child(canvas, "Bg", {100, 100});
  auto* go = Child(canvas, "Adapter");
  // Kept inactive while the fields are filled, so that the first enable already sees the rects.
  go->SetActive(false);
  auto* a = go->AddComponent<UI_BottomAdapter>();
  a->mRectTransform_.push_back(content->rectTransform());
  a->mRectTransform_.push_back(nullptr);  // a missing entry is skipped
  a->BottomArea = area->rectTransform();
  a->BottomBG = bg->rectTransform();
  // Baselines are read before the first enable: a later shift of 180 means one application, 360
  // would mean two.
  const float content0 = content->rectTransform()->offsetMin().y;
  const float bg0 = bg->rectTransform()->offsetMin().y;
  go->SetActive(true);
  go->SetActive(false);
  go->SetActive(true);
  a->Refresh(true);
  BusManager::ExecuteEvent("refresh_showBottomAD", true);
  EXPECT_TRUE(a->isShowing);
  EXPECT_FLOAT_EQ(content->rectTransform()->offsetMin().y, content0 + 180);
  EXPECT_FLOAT_EQ(bg->rectTransform()->offsetMin().y, bg0 - 180);
  EXPECT_FLOAT_EQ(area->rectTransform()->offsetMin().y, 0);
  EXPECT_FLOAT_EQ(area->rectTransform()->offsetMax().y, 180);
  BusManager::ExecuteEvent("refresh_showBottomAD", false);
  EXPECT_FALSE(a->isShowing);
  EXPECT_FLOAT_EQ(area->rectTransform()->offsetMax().y, 0);
  EXPECT_FLOAT_EQ(content->rectTransform()->offsetMin().y, content0 + 180);
  // A disabled adapter no longer listens.
  go->SetActive(false);
  BusManager::ExecuteEvent("refresh_showBottomAD", true);
  EXPECT_FALSE(a->isShowing);
}

// A notch adapter authored in a prefab applies each record's change by its type with the notch
// height, and only when the safe area is shorter than the screen and the game core takes the height.
TEST_F(ScreenAdaptersTest, NotchAdapterAppliesItsRecordsBelowACutOut) {
  Torvel::UI::RegisterUIScripts();
  constexpr const char* kNotch = R"({"name": "Top", "components": [{"script": "UI_NotchAdapter", "fields": {
      "mAdaptDatas_": [{"mRectTransform_": "Pos", "mAdapterType_": 0}, {"mRectTransform_": "Max", "mAdapterType_": 1},
                       {"mRectTransform_": "Set", "mAdapterType_": 2}, {"mRectTransform_": "Less", "mAdapterType_": 3},
                       {"mAdapterType_": 0}]}}],
    "children": [{"name": "Pos", "rect": {"sizeDelta": [100, 100]}}, {"name": "Max", "rect": {"sizeDelta": [100, 100]}},
                 {"name": "Set", "rect": {"sizeDelta": [100, 100]}}, {"name": "Less", "rect": {"sizeDelta": [100,)"
                                 R"( 100]}}]})";
  std::string error;
  auto tpl = engine::PrefabLoader::BuildFromJson(kNotch, "Top", error);
  ASSERT_TRUE(tpl) << error;
  struct Case {
    const char* what;
    engine::Rect safe;
    bool gameCore;
    float stored;  // -1: the game core is not told
    // pos, set and less are absolute values, offsetMax is a change. A safe height of 1840 on a
    // 1920 screen gives a notch of 80: type 0 moves y from 0 to -80, type 1 lowers the top edge by
    // 80, type 2 sets the height to 80, type 3 cuts it from 100 to 20.
    float pos, offsetMax, set, less;
  } const cases[] = {
      {"cut-out of 80", engine::Rect(0, 0, 1080, 1840), true, 80, -80, -80, 80, 20},
      {"whole screen safe", engine::Rect(0, 0, 1080, 1920), true, -1, 0, 0, 100, 100},
      {"no game core", engine::Rect(0, 0, 1080, 1840), false, -1, 0, 0, 100, 100},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.what);
    engine::Screen::SetSafeArea(c.safe);
    float stored = -1;
    // The lambda writes to a local of this iteration. The next case replaces the hook and the last
    // one leaves it null, so no reference to a dead local remains.
    UIHooks::Get().setNotchAdaptY = c.gameCore ? std::function<bool(float)>([&](float a) {
      stored = a;
      return true;
    })
                                               : nullptr;
    auto* go = engine::GameObject::Instantiate(*tpl, MakeCanvas()->transform());
    auto rect = [&](const char* n) { return go->transform()->Find(n)->gameObject()->rectTransform(); };
    // Read before the frame runs, because the adapter makes its change during that frame, not
    // inside Instantiate.
    const float offsetMax0 = rect("Max")->offsetMax().y;
    RunFrames(1);
    EXPECT_FLOAT_EQ(stored, c.stored);
    EXPECT_FLOAT_EQ(rect("Pos")->localPosition().y, c.pos);
    EXPECT_FLOAT_EQ(rect("Max")->offsetMax().y - offsetMax0, c.offsetMax);
    EXPECT_FLOAT_EQ(rect("Set")->sizeDelta.y, c.set);
    EXPECT_FLOAT_EQ(rect("Less")->sizeDelta.y, c.less);
  }
  // The safe area outlives the test's objects, so the full screen is put back for later tests.
  engine::Screen::SetSafeArea(engine::Rect(0, 0, 1080, 1920));
}

}  // namespace
}  // namespace kastel::test
