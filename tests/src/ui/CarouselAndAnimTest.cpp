/*
 * Drives a looping carousel, a scrollbar pager, scaling helpers, pulse and outline effects and a
 * sprite lookup, and checks the state they come to rest in. The carousel tests build a row of
 * cells through one helper, then let frames pass or write the drag fields directly, and read the
 * header's position and the gliding flag. Several widgets are added to inactive objects and
 * switched on afterwards, so their settings are in place before they are enabled. Calculations
 * that need no scene run as plain tests.
 */
#include <gtest/gtest.h>

#include "UITestSupport.h"
#include "engine/Time.h"
#include "engine/ui/Selectable.h"
#include "ui/AnimationWidgets.h"
#include "ui/AutoScrollWindow.h"

namespace kastel::test {
namespace {

using engine::Vector2;
using engine::Vector3;

class CarouselTest : public UITest {
 protected:
  // The window is inactive while the component is added, so axis, cell size and spacing are set
  // before it is enabled. One step is cell width plus spacing, 190 + 10 = 200, and the expected
  // header positions are multiples of it.
  AutoScrollWindow* Make(int cells, float width = 300) {
    auto* canvas = MakeCanvas();
    auto* win = Child(canvas, "Window", {width, 200});
    for (int i = 0; i < cells; ++i) Child(win, "Cell" + std::to_string(i), {190, 190});
    win->SetActive(false);
    auto* w = win->AddComponent<AutoScrollWindow>();
    w->MoveAxis = AutoScrollWindow::Axis::Horizontal;
    w->CellSize = {190, 190};
    w->Spacing = {10, 0};
    win->SetActive(true);
    return w;
  }
  static float HeaderX(AutoScrollWindow* w) { return w->header->localPosition().x; }
};

TEST_F(CarouselTest, AutoAdvanceReportsTheIndexAtTheEndOfEachGlide) {
  auto* w = Make(5);
  std::vector<int32_t> reported;
  w->OnIndexChange = [&](int32_t i) { reported.push_back(i); };
  w->AutoLoop = true;
  w->LoopSpace = 1;
  RunFrames(2);
  EXPECT_EQ(w->CurrentIndex(), 0);
  RunUntil([&] { return w->m_IsNormalizing; }, 3);
  // Ten steps and one frame to end the glide; the index follows only once the cell has arrived.
  RunFrames(5);
  EXPECT_EQ(w->CurrentIndex(), 0);
  RunUntil([&] { return !w->m_IsNormalizing; }, 3);
  RunFrames(1);
  EXPECT_EQ(w->CurrentIndex(), 1);
  EXPECT_NEAR(HeaderX(w), -200, 0.01f);
  // Each pass waits for a glide to begin and then for it to end; waiting only for the end would
  // succeed at once while the row rests. The four passes take the index from 1 through 2, 3 and 4
  // back to 0.
  for (int i = 0; i < 4; ++i) {
    RunUntil([&] { return w->m_IsNormalizing; }, 3);
    RunUntil([&] { return !w->m_IsNormalizing; }, 3);
  }
  RunFrames(1);
  EXPECT_EQ(w->CurrentIndex(), 0);
  EXPECT_EQ(reported, (std::vector<int32_t>{1, 2, 3, 4, 0}));
}

TEST_F(CarouselTest, MoveToIndexIsIgnoredForTheCurrentIndexAndDuringAGlide) {
  auto* w = Make(5);
  RunFrames(1);
  w->MoveToIndex(0);
  EXPECT_FALSE(w->m_IsNormalizing);
  w->MoveToIndex(2);
  EXPECT_TRUE(w->m_IsNormalizing);
  // The pending offset for index 2 is two steps, 2 * 200 = 400. A request for index 3 that got
  // through would alter it, so the unchanged value proves the refusal.
  Vector2 offset = w->m_CurrentPos;
  w->MoveToIndex(3);
  EXPECT_EQ(w->m_CurrentPos, offset);
  EXPECT_FLOAT_EQ(offset.x, 400);
}

TEST_F(CarouselTest, ShortRowsAndSingleCellsRefuseWork) {
  auto* shortRow = Make(1, 1000);
  RunFrames(2);
  EXPECT_FALSE(shortRow->contentCheckCache);
  engine::PointerEventData e;
  shortRow->OnBeginDrag(e);
  EXPECT_FALSE(shortRow->m_Dragging);
}

TEST_F(CarouselTest, SnapAfterADragDependsOnItsLength) {
  // Against a row one step apart, a drag of d brings in int(5 |d| / step) cells.
  struct Case {
    float drag;
    float expectedHeader;
  } cases[] = {{-30, 0}, {-60, -200}, {-90, -400}};
  // With a step of 200, a drag of 30 gives int(0.75) = 0 cells, 60 gives int(1.5) = 1 and 90 gives
  // int(2.25) = 2. The 12 frames cover the ten steps, the ending frame and one to spare.
  for (auto& c : cases) {
    auto* w = Make(6);
    RunFrames(1);
    w->SetContentPosition({c.drag, 0});
    w->distance = c.drag;
    w->isRight = false;
    w->ClearCurrentStep();
    RunFrames(12);
    EXPECT_NEAR(HeaderX(w), c.expectedHeader, 0.01f) << c.drag;
  }
}

TEST_F(CarouselTest, AutoMoveScrollViewClampsPagesAndIgnoresSmallReleases) {
  auto* canvas = MakeCanvas();
  auto* go = Child(canvas, "Pager");
  auto* barGo = Child(canvas, "Bar");
  auto* v = go->AddComponent<AutoMoveScrollView>();
  v->m_Scrollbar = barGo->AddComponent<engine::Scrollbar>();
  v->countPage = 4;
  // Pages count from 1, so a request for 0 lands on 1 and one for 7 lands on the last page, 4,
  // where the bar stands at 1.
  v->MoveTo(0);
  EXPECT_FLOAT_EQ(v->currentPage, 1);
  v->MoveTo(7);
  EXPECT_FLOAT_EQ(v->currentPage, 4);
  Advance(2);
  EXPECT_FLOAT_EQ(v->m_Scrollbar->value(), 1);
  bool dir = v->isMoved;
  v->OnPointerDown();
  // A release only 0.005 away from where the bar rested must change neither the page nor the
  // direction flag.
  v->m_Scrollbar->set_value(0.995f);
  v->OnPointerUp();
  EXPECT_FLOAT_EQ(v->currentPage, 4);
  EXPECT_EQ(v->isMoved, dir);
}

// An asset that leaves the page count at one keeps its bar at the start, not at a value of 0/0.
TEST_F(CarouselTest, AutoMoveScrollViewWithOnePageStaysAtTheStart) {
  auto* canvas = MakeCanvas();
  auto* v = Child(canvas, "Pager")->AddComponent<AutoMoveScrollView>();
  v->m_Scrollbar = Child(canvas, "Bar")->AddComponent<engine::Scrollbar>();
  // Starting at 0.5 means the final 0 must have been written by the view, not left over from
  // creation.
  v->m_Scrollbar->set_value(0.5f);
  v->autoPlay = true;
  v->intervalTime = 0.5f;
  Advance(2);
  EXPECT_FLOAT_EQ(v->m_Scrollbar->value(), 0);
  EXPECT_FLOAT_EQ(v->currentPage, 1);
}

TEST_F(CarouselTest, RectScaleCoversOrFitsItsTarget) {
  struct Case {
    bool useBig;
    float scale;
  } const cases[] = {{true, 4}, {false, 2}};
  // A 200 x 100 picture needs a factor of 2 to match the target's width and 4 to match its height.
  // The larger covers the target, the smaller fits inside it.
  for (auto c : cases) {
    auto* canvas = MakeCanvas();
    auto* target = Child(canvas, "Target", {400, 400});
    auto* go = Child(canvas, "Picture", {200, 100});
    auto* s = go->AddComponent<AutoRectScale>();
    s->adaptRectTrans = target->rectTransform();
    s->useBig = c.useBig;
    RunFrames(1);
    EXPECT_EQ(go->transform()->localScale(), Vector3(c.scale, c.scale, c.scale)) << c.useBig;
  }
}

TEST(AnimWidgets, ScreenScaleCoversOtherShapes) {
  AutoScreenScale plain;
  Vector3 s;
  struct Case {
    int w, h;
    float scale;
  } cases[] = {{1080, 2160, 1}, {1080, 1920, 1.125f}, {1080, 2400, 1.1111111f}};
  // 2160 / 1920 = 1.125 and 2400 / 2160 = 1.1111, so a screen shorter or taller than 1080 x 2160
  // enlarges the content in both cases. Depth keeps a scale of 1.
  for (auto c : cases) {
    ASSERT_TRUE(plain.ScaleFor(c.w, c.h, s));
    EXPECT_NEAR(s.x, c.scale, 1e-5) << c.h;
    EXPECT_FLOAT_EQ(s.z, 1);
  }
  AutoScreenScale self;
  self.useSelfSize = true;
  self.mWidth = 1080;
  self.mHeight = 2160;
  ASSERT_TRUE(self.ScaleFor(1080, 2160, s));
  EXPECT_FLOAT_EQ(s.x, 1);
  // Other shapes are covered, never fitted inside: the same factors as the plain scale here.
  for (auto c : cases) {
    ASSERT_TRUE(self.ScaleFor(c.w, c.h, s));
    EXPECT_NEAR(s.x, c.scale, 1e-5) << c.h;
  }
  // A size of zero cannot be divided by, so the call reports failure instead of giving a scale.
  self.mWidth = 0;
  EXPECT_FALSE(self.ScaleFor(1080, 1920, s));
}

class AnimWidgetTest : public UITest {};

TEST_F(AnimWidgetTest, DisablingInMidPulseRestoresTheEnabledScale) {
  auto* canvas = MakeCanvas();
  for (int kind = 0; kind < 2; ++kind) {
    auto* go = Child(canvas, "Pulse");
    go->transform()->set_localScale({0.7f, 0.7f, 1});
    go->SetActive(false);
    if (kind == 0)
      go->AddComponent<AutoTweenScale>();
    else
      go->AddComponent<DelayAutoTweenScale>();
    go->SetActive(true);
    Advance(0.3);
    // Without this check the test would pass even if the pulse never ran and the scale had simply
    // stayed at 0.7.
    EXPECT_NE(go->transform()->localScale().x, 0.7f);
    go->SetActive(false);
    EXPECT_EQ(go->transform()->localScale(), (Vector3{0.7f, 0.7f, 1}));
  }
}

TEST_F(AnimWidgetTest, OutlineStopBeforeTheFirstSweepKeepsTheStartOffset) {
  auto* canvas = MakeCanvas();
  auto* go = Child(canvas, "Btn");
  go->SetActive(false);
  auto* fx = go->AddComponent<BtnOutlineFX>();
  fx->StopFX();  // nothing started: nothing happens
  EXPECT_EQ(fx->mainTextureOffset, (Vector2{0, 0}));
  go->SetActive(true);
  Advance(1.0);
  fx->StopFX();
  EXPECT_EQ(fx->mainTextureOffset, (Vector2{1.1f, 0}));
  fx->StartFX();
  // By now the sweep has gone from 1.1 to below 0, so the stop has to put the start offset back,
  // not merely leave it alone.
  Advance(4.5);
  EXPECT_LT(fx->mainTextureOffset.x, 0);
  fx->StopFX();
  EXPECT_EQ(fx->mainTextureOffset, (Vector2{1.1f, 0}));
}

TEST(AnimWidgets, SpriteContainerMatchesExactNamesFirstOneWins) {
  ImageSpritesContainer c;
  auto a = std::make_shared<engine::Sprite>();
  a->name = "en";
  auto b = std::make_shared<engine::Sprite>();
  b->name = "en";
  // The leading null entry must be skipped without being read, and of two sprites with the same
  // name the earlier one is returned.
  c.img_sprites = {nullptr, a, b};
  EXPECT_EQ(c.GetSprite("en"), a);
  EXPECT_EQ(c.GetSprite("EN"), nullptr);
}

}  // namespace
}  // namespace kastel::test
