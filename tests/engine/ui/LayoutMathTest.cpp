/*
 * Checks rectangle layout arithmetic against numbers worked out by hand: how anchors, pivot,
 * position and size place a child in its parent, how a canvas scales to the screen, and how screen
 * points map into boxes. Two table-driven suites feed one test body many rows, and the remaining
 * tests build a single scene each. Every scene is set up first and read afterwards; canvases made
 * by hand need an explicit UpdateRootRect() between the two. Expected values are literals, so a
 * shared error in the layout code cannot hide itself.
 */
#include <gtest/gtest.h>

#include "UIFixture.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransformUtility.h"

using namespace engine;

namespace kastel::test {
namespace {

// One row of the layout table: the inputs set on the child and the two results expected, one in
// its own space and one in the world.
struct RectCase {
  const char* what;
  // sizeDelta is added to the span between the anchors, so it is the full size only where the
  // anchors coincide; a negative value insets a stretched child.
  Vector2 anchorMin, anchorMax, pivot, anchoredPosition, sizeDelta;
  // Measured from the pivot, so x and y are minus pivot times size: a centred 200 x 100 box starts
  // at (-100, -50).
  Rect local;        // expected rect()
  Vector2 worldMin;  // expected bottom-left world corner (parent is 1000x800 at the origin, pivot 0)
  Vector2 worldMax;
};

class RectMath : public UITest, public ::testing::WithParamInterface<RectCase> {};

// The row's text is streamed into each check so that a failure names the layout that broke.
TEST_P(RectMath, RectAndCornersFollowAnchorsPivotAndSize) {
  const RectCase& c = GetParam();
  auto parent = GameObject::Create("Parent", true);
  auto* prt = parent->rectTransform();
  // With the pivot at the corner and the position at zero, the parent's bottom-left lies on the
  // world origin, and the child's world corners read directly as distances from the parent's
  // edges.
  prt->pivot = {0, 0};
  prt->sizeDelta = {1000, 800};
  prt->set_position({0, 0, 0});
  GameObject* child = GameObject::CreateChild(prt, "Child", true);
  auto* rt = child->rectTransform();
  rt->anchorMin = c.anchorMin;
  rt->anchorMax = c.anchorMax;
  rt->pivot = c.pivot;
  rt->anchoredPosition = c.anchoredPosition;
  rt->sizeDelta = c.sizeDelta;
  Rect r = rt->rect();
  EXPECT_FLOAT_EQ(r.x, c.local.x) << c.what;
  EXPECT_FLOAT_EQ(r.y, c.local.y) << c.what;
  EXPECT_FLOAT_EQ(r.width, c.local.width) << c.what;
  EXPECT_FLOAT_EQ(r.height, c.local.height) << c.what;
  Vector3 corners[4];
  // Corner 0 is bottom-left and corner 2 top-right; with no rotation these two fix the whole box.
  rt->GetWorldCorners(corners);
  EXPECT_NEAR(corners[0].x, c.worldMin.x, 1e-3) << c.what;
  EXPECT_NEAR(corners[0].y, c.worldMin.y, 1e-3) << c.what;
  EXPECT_NEAR(corners[2].x, c.worldMax.x, 1e-3) << c.what;
  EXPECT_NEAR(corners[2].y, c.worldMax.y, 1e-3) << c.what;
}

// Worked row, "stretch with inset": the size is 1000 - 20 by 800 - 40, or 980 x 760. The middle
// pivot puts the local corner at (-490, -380) and the pivot itself at (500, 400) in the parent, so
// the world corner is (10, 20). In "top stretch bar" the pivot sits on the top edge, 10 below the
// parent's 800, so the bar runs from 690 to 790.
INSTANTIATE_TEST_SUITE_P(Table, RectMath,
                         ::testing::Values(RectCase{"centred fixed size",
                                                    {0.5f, 0.5f},
                                                    {0.5f, 0.5f},
                                                    {0.5f, 0.5f},
                                                    {0, 0},
                                                    {200, 100},
                                                    {-100, -50, 200, 100},
                                                    {400, 350},
                                                    {600, 450}},
                                           RectCase{"bottom-left pivot, offset",
                                                    {0, 0},
                                                    {0, 0},
                                                    {0, 0},
                                                    {10, 20},
                                                    {50, 60},
                                                    {0, 0, 50, 60},
                                                    {10, 20},
                                                    {60, 80}},
                                           RectCase{"stretch with inset",
                                                    {0, 0},
                                                    {1, 1},
                                                    {0.5f, 0.5f},
                                                    {0, 0},
                                                    {-20, -40},
                                                    {-490, -380, 980, 760},
                                                    {10, 20},
                                                    {990, 780}},
                                           RectCase{"top stretch bar, pivot top",
                                                    {0, 1},
                                                    {1, 1},
                                                    {0.5f, 1},
                                                    {0, -10},
                                                    {0, 100},
                                                    {-500, -100, 1000, 100},
                                                    {0, 690},
                                                    {1000, 790}},
                                           RectCase{"top-right anchored, pivot top-right",
                                                    {1, 1},
                                                    {1, 1},
                                                    {1, 1},
                                                    {-5, -5},
                                                    {100, 50},
                                                    {-100, -50, 100, 50},
                                                    {895, 745},
                                                    {995, 795}},
                                           RectCase{"half-width column",
                                                    {0.5f, 0},
                                                    {1, 1},
                                                    {0, 0.5f},
                                                    {0, 0},
                                                    {0, 0},
                                                    {0, -400, 500, 800},
                                                    {500, 0},
                                                    {1000, 800}}));

// Offsets are the distances of the child's corners from its anchor corners. Setting the second
// must leave the first as it was, although both are tied to the same position and size.
TEST_F(UITest, OffsetsMoveEdgesWithoutMovingTheOthers) {
  auto parent = GameObject::Create("Parent", true);
  parent->rectTransform()->sizeDelta = {1000, 800};
  GameObject* child = GameObject::CreateChild(parent->transform(), "Child", true);
  auto* rt = child->rectTransform();
  rt->anchorMin = {0, 0};
  rt->anchorMax = {1, 1};
  // An off-centre pivot, different on each axis, exposes a setter that shares a size change
  // equally between both sides.
  rt->pivot = {0.3f, 0.7f};
  rt->sizeDelta = {0, 0};
  rt->set_offsetMin({10, 20});
  rt->set_offsetMax({-30, -40});
  EXPECT_EQ(rt->offsetMin(), Vector2(10, 20));
  EXPECT_EQ(rt->offsetMax(), Vector2(-30, -40));
  // 1000 - 10 - 30 = 960 wide, and 800 - 20 - 40 = 740 high.
  EXPECT_FLOAT_EQ(rt->rect().width, 960);
  EXPECT_FLOAT_EQ(rt->rect().height, 740);
}

struct ScalerCase {
  int32_t w, h;
  // 0 follows the width ratio, 1 the height ratio, and values between blend the two.
  float match;
  float scale;
};

class Scaler : public UITest, public ::testing::WithParamInterface<ScalerCase> {};

// The reference resolution is left at its default, which the rows take to be 1080 x 1920.
TEST_P(Scaler, ReferenceResolutionFitsTheScreen) {
  const ScalerCase& c = GetParam();
  Screen::SetSize(c.w, c.h);
  auto go = GameObject::Create("Canvas", true);
  auto* scaler = go->AddComponent<CanvasScaler>();
  scaler->matchWidthOrHeight = c.match;
  auto* canvas = go->AddComponent<Canvas>();
  // Comes after the screen size and the match value are set, since the scale is derived from both.
  canvas->UpdateRootRect();
  EXPECT_NEAR(canvas->scaleFactor(), c.scale, 1e-4);
  // The canvas spans the whole screen in world (pixel) space whatever the scale.
  Vector3 corners[4];
  go->rectTransform()->GetWorldCorners(corners);
  EXPECT_NEAR(corners[0].x, 0, 1e-2);
  EXPECT_NEAR(corners[0].y, 0, 1e-2);
  EXPECT_NEAR(corners[2].x, c.w, 1e-2);
  EXPECT_NEAR(corners[2].y, c.h, 1e-2);
}

// A 1080 x 2400 screen has ratios 1 for width and 2400 / 1920 = 1.25 for height, so the match
// value alone decides the scale there.
INSTANTIATE_TEST_SUITE_P(Table, Scaler,
                         ::testing::Values(ScalerCase{1080, 1920, 0, 1}, ScalerCase{540, 960, 0, 0.5f},
                                           ScalerCase{1080, 2400, 0, 1}, ScalerCase{1080, 2400, 1, 1.25f},
                                           // halfway: geometric mean of 1 and 1.25
                                           ScalerCase{1080, 2400, 0.5f, 1.118034f}));

TEST_F(UITest, ScreenPointsConvertThroughRotatedAndScaledParents) {
  GameObject* canvas = MakeCanvas();
  GameObject* box = Box(canvas, "Box", {100, 0}, {200, 100});
  box->transform()->set_localScale({2, 2, 1});
  auto* rt = box->rectTransform();
  // Box centre at screen (640, 960); it spans 400 x 200 pixels.
  Vector2 local;
  // The point is (100, 50) from the centre; undoing the scale of 2 gives (50, 25). No camera is
  // passed because world units are already pixels here.
  ASSERT_TRUE(RectTransformUtility::ScreenPointToLocalPointInRectangle(rt, {740, 1010}, nullptr, local));
  EXPECT_NEAR(local.x, 50, 1e-3);
  EXPECT_NEAR(local.y, 25, 1e-3);
  // The right edge is at 640 + 200 = 840, so these points fall one pixel either side of it.
  EXPECT_TRUE(RectTransformUtility::RectangleContainsScreenPoint(rt, {839, 960}));
  EXPECT_FALSE(RectTransformUtility::RectangleContainsScreenPoint(rt, {841, 960}));

  box->transform()->set_localEulerAngles({0, 0, 90});
  // Rotated a quarter turn: the long side now runs vertically.
  EXPECT_TRUE(RectTransformUtility::RectangleContainsScreenPoint(rt, {640, 1150}));
  // 190 pixels sideways is now outside the half-width of 100, while the same distance upwards was
  // within 200.
  EXPECT_FALSE(RectTransformUtility::RectangleContainsScreenPoint(rt, {830, 960}));
}

TEST_F(UITest, CameraCanvasMapsWorldUnitsToPixels) {
  GameObject* camGo = GameObject::Create("UICamera");
  auto* cam = camGo->AddComponent<Camera>();
  // The size is half the visible height: 19.2 units cover 1920 pixels.
  cam->orthographicSize = 9.6f;  // 100 pixels per unit on a 1920-high screen
  GameObject* go = GameObject::Create("Canvas", true);
  auto* canvas = go->AddComponent<Canvas>();
  canvas->renderMode = RenderMode::ScreenSpaceCamera;
  canvas->worldCamera = cam;
  canvas->UpdateRootRect();
  GameObject* box = Box(go, "Box", {0, 0}, {100, 100});
  EXPECT_NEAR(box->transform()->position().x, 0, 1e-4);  // the canvas centre is at the camera
  // The box covers 490 to 590 across and 910 to 1010 up, so this point is just inside its
  // top-right corner.
  EXPECT_TRUE(RectTransformUtility::RectangleContainsScreenPoint(box->rectTransform(), {589, 1009}, cam));
  EXPECT_FALSE(RectTransformUtility::RectangleContainsScreenPoint(box->rectTransform(), {595, 960}, cam));
  // 540 + 2.4 * 100 = 780.
  EXPECT_NEAR(RectTransformUtility::WorldToScreenPoint(cam, {2.4f, 0, 0}).x, 780, 1e-2);
}

}  // namespace
}  // namespace kastel::test
