/*
 * Checks scrolling, layout groups and text sizing by building small canvases and reading back the
 * geometry that results. The scroll tests call Build first, move the content by pointer drags or
 * by setting its normalized position, then let time pass before reading where it rests. The layout
 * tests set up a group and its children, then force a rebuild or run a frame, because positions
 * read before a layout pass are stale. Expected values are worked out from paddings, spacings and
 * sizes, mostly as distances between world rectangles, so they hold wherever the box sits on the
 * canvas.
 */
#include <gtest/gtest.h>

#include "UIFixture.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Layout.h"
#include "engine/ui/ScrollRect.h"

using namespace engine;

namespace kastel::test {
namespace {

// Holds the one scroll view a test works on. The pointer stays null until Build has run, so Build
// must come before y().
class ScrollTest : public UITest {
 protected:
  // Puts content 2000 high in a view 500 high, which leaves 1500 of travel: y() is 0 with the top
  // of the content showing and 1500 with its bottom showing. The limits in the tests below rest on
  // these sizes.
  void Build(ScrollRect::MovementType type) {
    GameObject* canvas = MakeCanvas();
    GameObject* view = Box(canvas, "Scroll", {0, 0}, {600, 500});
    view->AddComponent<Image>();
    scroll = view->AddComponent<ScrollRect>();
    scroll->horizontal = false;
    scroll->movementType = type;
    GameObject* content = GameObject::CreateChild(view->transform(), "Content", true);
    auto* rt = content->rectTransform();
    // Both anchors lie on the view's top edge and the pivot on the content's top, so the offset is
    // 0 at the top and grows as the content moves up. Sideways the anchors span the view, so this
    // sizeDelta means as wide as the view and 2000 high.
    rt->anchorMin = {0, 1};
    rt->anchorMax = {1, 1};
    rt->pivot = {0.5f, 1};
    rt->sizeDelta = {0, 2000};
    scroll->content = rt;
    RunFrames(1);
  }
  float y() const { return scroll->content->anchoredPosition.y; }
  // Drags from the centre by dy pixels (up is positive) in steps of `step` per frame.
  void Drag(float dy, float step) {
    Vector2 p{540, 960};
    Press(p);
    float moved = 0;
    // A dy of 0 is a plain press and release, and a dy that is no multiple of step overshoots by
    // less than one step: 450 in steps of 90 is five moves. The step must be positive whatever the
    // sign of dy, since a step of 0 would never end the loop.
    while (std::fabs(moved) < std::fabs(dy)) {
      moved += dy > 0 ? step : -step;
      MoveTo({p.x, p.y + moved});
    }
    Release();
  }
  ScrollRect* scroll = nullptr;
};

TEST_F(ScrollTest, InertiaCarriesOnAfterReleaseAndDecays) {
  Build(ScrollRect::MovementType::Clamped);
  Drag(300, 20);
  float atRelease = y();
  // The pointer moves 300, but the part before the drag begins does not scroll, so the limit is a
  // little lower.
  EXPECT_GT(atRelease, 250);
  EXPECT_GT(scroll->velocity().y, 500);
  Advance(0.3);
  float later = y();
  EXPECT_GT(later, atRelease + 50);
  Advance(5);
  // Compared exactly: the decay has to end in a full stop. If it crept on by ever smaller steps,
  // the two readings of y() below would differ.
  EXPECT_EQ(scroll->velocity().y, 0);
  float rest = y();
  Advance(0.5);
  EXPECT_EQ(y(), rest);
  EXPECT_LE(rest, 1500);
}

TEST_F(ScrollTest, ClampedStopsAtTheEnd) {
  Build(ScrollRect::MovementType::Clamped);
  // The pointer covers 4 * 450 = 1800, more than the 1500 there is to scroll.
  for (int i = 0; i < 4; ++i) Drag(450, 90);
  Advance(3);
  EXPECT_NEAR(y(), 1500, 0.01);  // content 2000 in a 500 view
  // The normalized position runs against y(): 0 is the bottom and 1 the top.
  EXPECT_NEAR(scroll->verticalNormalizedPosition(), 0, 1e-4);
  Drag(-200, 200);  // one big step: no way past the top either
  // Together with the big step this is 200 + 6 * 450 = 2900 of pointer travel, well over the 1500
  // back to the top.
  for (int i = 0; i < 6; ++i) Drag(-450, 90);
  Advance(3);
  EXPECT_NEAR(y(), 0, 0.01);
  EXPECT_NEAR(scroll->verticalNormalizedPosition(), 1, 1e-4);
}

TEST_F(ScrollTest, ElasticStretchesLessThanThePointerAndSpringsBack) {
  Build(ScrollRect::MovementType::Elastic);
  Press({540, 960});
  // The moves are written out instead of calling Drag because the stretch must be read while the
  // pointer is still down; Drag would release it and start the spring back.
  for (int i = 1; i <= 10; ++i) MoveTo({540, 960.0f - 20 * i});  // pull down past the top
  float stretched = y();
  EXPECT_LT(stretched, 0);
  EXPECT_GT(stretched, -180);  // the pointer moved 180 after the drag began
  Release();
  Advance(1.5);
  EXPECT_NEAR(y(), 0, 0.5);
}

TEST_F(ScrollTest, NormalizedPositionMapsToContentAndReportsChanges) {
  Build(ScrollRect::MovementType::Clamped);
  std::vector<float> seen;
  scroll->onValueChanged.AddListener([&](Vector2 v) { seen.push_back(v.y); });
  scroll->set_verticalNormalizedPosition(0);
  // The setter moves the content at once, before a frame runs: y() is (1 - position) * 1500, so 0
  // gives 1500 and 0.5 gives 750.
  EXPECT_NEAR(y(), 1500, 0.01);
  scroll->set_verticalNormalizedPosition(0.5f);
  EXPECT_NEAR(y(), 750, 0.01);
  RunFrames(2);
  // Listeners hear of both changes once, with the last value, and the second frame adds no report
  // because nothing moved in it.
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_NEAR(seen[0], 0.5f, 1e-4);
}

// Layout groups ------------------------------------------------------------------------------

Rect WorldRect(GameObject* go) {
  // Corner 0 is the bottom left and corner 2 the top right, so two of the four are enough for an
  // unrotated box. With y pointing up, yMax() is the top edge.
  Vector3 c[4];
  go->rectTransform()->GetWorldCorners(c);
  return Rect(c[0].x, c[0].y, c[2].x - c[0].x, c[2].y - c[0].y);
}

TEST_F(UITest, VerticalGroupStacksWithPaddingSpacingAndFitsItsContent) {
  GameObject* canvas = MakeCanvas();
  GameObject* list = Box(canvas, "List", {0, 0}, {400, 100});
  list->rectTransform()->pivot = {0.5f, 1};
  auto* g = list->AddComponent<VerticalLayoutGroup>();
  // The order is left, right, top, bottom, as the checks at the end show: 10 from the left, 30
  // from the top, and a width reduced by 10 + 20.
  g->padding = {10, 20, 30, 40};
  g->spacing = 5;
  g->childControlWidth = true;
  g->childControlHeight = true;
  g->childForceExpandHeight = false;
  auto* fit = list->AddComponent<ContentSizeFitter>();
  fit->verticalFit = ContentSizeFitter::FitMode::PreferredSize;
  std::vector<GameObject*> rows;
  for (int i = 0; i < 3; ++i) {
    GameObject* r = Box(list, "Row" + std::to_string(i), {0, 0}, {10, 10});
    // Preferred heights are 50, 60 and 70. The group controls the size, so these count and the 10
    // by 10 of the boxes does not.
    r->AddComponent<LayoutElement>()->set_preferredHeight(50.0f + 10 * i);
    rows.push_back(r);
  }
  GameObject* hidden = Box(list, "Hidden", {0, 0}, {10, 10});
  // An inactive child takes no part: counting it would add at least one more spacing of 5 to the
  // height below.
  hidden->SetActive(false);
  LayoutRebuilder::ForceRebuildLayoutImmediate(list->rectTransform());
  // 30 top + 50 + 5 + 60 + 5 + 70 + 40 bottom
  EXPECT_FLOAT_EQ(list->rectTransform()->rect().height, 260);
  Rect top = WorldRect(list);
  Rect r0 = WorldRect(rows[0]), r1 = WorldRect(rows[1]), r2 = WorldRect(rows[2]);
  EXPECT_FLOAT_EQ(r0.yMax(), top.yMax() - 30);
  EXPECT_FLOAT_EQ(r1.yMax(), r0.yMin() - 5);
  EXPECT_FLOAT_EQ(r2.height, 70);
  EXPECT_FLOAT_EQ(r0.xMin(), top.xMin() + 10);
  EXPECT_FLOAT_EQ(r0.width, 400 - 30);
}

TEST_F(UITest, HorizontalGroupAlignsFixedChildrenAndSharesSurplus) {
  GameObject* canvas = MakeCanvas();
  GameObject* bar = Box(canvas, "Bar", {0, 0}, {600, 100});
  auto* g = bar->AddComponent<HorizontalLayoutGroup>();
  g->childForceExpandWidth = false;
  g->childForceExpandHeight = false;
  g->childAlignment = TextAnchor::MiddleCenter;
  g->spacing = 10;
  GameObject* a = Box(bar, "A", {0, 0}, {100, 40});
  GameObject* b = Box(bar, "B", {0, 0}, {200, 60});
  RunFrames(1);  // layout also runs on its own each frame
  Rect bb = WorldRect(bar), ra = WorldRect(a), rb = WorldRect(b);
  // 310 wide in total, centred in 600
  EXPECT_FLOAT_EQ(ra.xMin(), bb.xMin() + 145);
  EXPECT_FLOAT_EQ(rb.xMin(), ra.xMax() + 10);
  EXPECT_FLOAT_EQ(ra.center().y, bb.center().y);
  // Forced expansion hands the surplus out evenly.
  g->childForceExpandWidth = true;
  // Once the group controls widths it asks the children for preferred ones, so the layout elements
  // repeat the 100 and 200 the boxes had. The surplus of 600 - 310 = 290 is then split into 145
  // each.
  g->childControlWidth = true;
  a->AddComponent<LayoutElement>()->set_preferredWidth(100);
  b->AddComponent<LayoutElement>()->set_preferredWidth(200);
  LayoutRebuilder::ForceRebuildLayoutImmediate(bar->rectTransform());
  EXPECT_FLOAT_EQ(WorldRect(a).width, 100 + 145);
  EXPECT_FLOAT_EQ(WorldRect(b).width, 200 + 145);
}

TEST_F(UITest, GroupLeavesAMovedChildAloneUntilItsInputsChange) {
  GameObject* canvas = MakeCanvas();
  GameObject* col = Box(canvas, "Col", {0, 0}, {300, 600});
  col->AddComponent<VerticalLayoutGroup>()->childForceExpandHeight = false;
  GameObject* a = Box(col, "A", {0, 0}, {100, 100});
  // The layout has to settle first, or the position noted here would not be the one the group
  // gives.
  RunFrames(2);
  float placed = a->rectTransform()->anchoredPosition.x;
  // Something animates the child: the group does not pull it back every frame.
  a->rectTransform()->anchoredPosition.x = placed + 40;
  RunFrames(3);
  EXPECT_FLOAT_EQ(a->rectTransform()->anchoredPosition.x, placed + 40);
  // A new sibling changes the layout, which places every child again.
  Box(col, "B", {0, 0}, {100, 100});
  RunFrames(1);
  EXPECT_FLOAT_EQ(a->rectTransform()->anchoredPosition.x, placed);
}

TEST_F(UITest, GridFillsRowsByColumnCount) {
  GameObject* canvas = MakeCanvas();
  GameObject* grid = Box(canvas, "Grid", {0, 0}, {500, 500});
  auto* g = grid->AddComponent<GridLayoutGroup>();
  g->cellSize = {100, 80};
  g->spacing = {10, 20};
  g->padding = {5, 0, 7, 0};
  g->constraint = GridLayoutGroup::Constraint::FixedColumnCount;
  g->constraintCount = 3;
  std::vector<GameObject*> cells;
  for (int i = 0; i < 7; ++i) cells.push_back(Box(grid, "C" + std::to_string(i), {0, 0}, {1, 1}));
  LayoutRebuilder::ForceRebuildLayoutImmediate(grid->rectTransform());
  Rect gr = WorldRect(grid);
  struct Expect {
    int index;
    float dx, dyFromTop;
  };
  // Cell i is in column i % 3 and row i / 3, at 5 + 110 * column from the left and 7 + 100 * row
  // from the top. Cell 6 is thus the first of the third row, at 5 and 207.
  for (Expect e : {Expect{0, 5, 7}, Expect{2, 5 + 220, 7}, Expect{3, 5, 7 + 100}, Expect{6, 5, 7 + 200}}) {
    Rect r = WorldRect(cells[e.index]);
    EXPECT_FLOAT_EQ(r.xMin() - gr.xMin(), e.dx) << e.index;
    EXPECT_FLOAT_EQ(gr.yMax() - r.yMax(), e.dyFromTop) << e.index;
    EXPECT_FLOAT_EQ(r.width, 100);
    EXPECT_FLOAT_EQ(r.height, 80);
  }
  // Seven cells in three columns need three rows, the last one part filled, with two gaps between
  // them.
  EXPECT_FLOAT_EQ(g->preferredHeight(), 7 + 3 * 80 + 2 * 20);
}

TEST_F(UITest, TextReportsPreferredSizeAndWrapsToItsWidth) {
  GameObject* canvas = MakeCanvas();
  GameObject* go = Box(canvas, "Label", {0, 0}, {200, 50});
  auto* t = go->AddComponent<Text>();
  t->fontSize = 30;
  t->text = "Hi";
  float narrow = t->preferredWidth();
  t->text = "Hello there friend";
  float wide = t->preferredWidth();
  EXPECT_GT(narrow, 10);
  // The preferred width is that of the unwrapped text, so it can exceed the box's 200.
  EXPECT_GT(wide, 200);
  // A wrap width of 0 means no wrapping, which gives the height of a single line to compare with.
  float oneLine = t->Layout(0).height;
  EXPECT_GT(t->preferredHeight(), oneLine * 1.5f);  // wrapped at 200
  t->horizontalOverflow = HorizontalWrapMode::Overflow;
  EXPECT_FLOAT_EQ(t->preferredHeight(), oneLine);
  t->text = "中文";
  EXPECT_GT(t->preferredWidth(), 40);  // drawn by the CJK fallback, not as empty boxes of width 0
  // Best fit picks the largest size in range that fits the box.
  t->horizontalOverflow = HorizontalWrapMode::Wrap;
  t->text = "A rather long line of text";
  t->resizeTextForBestFit = true;
  t->resizeTextMinSize = 8;
  t->resizeTextMaxSize = 60;
  int32_t size = t->EffectiveFontSize();
  // Strictly inside the range, so the size was found by fitting and not by stopping at a limit;
  // only then does trying one size larger below prove anything.
  EXPECT_GT(size, 8);
  EXPECT_LT(size, 60);
  TextSettings s;
  s.wrapWidth = 200;
  s.fontSize = size;
  EXPECT_LE(TextEngine::Layout(*t->font, t->text, s).height, 50.5f);
  s.fontSize = size + 1;
  EXPECT_GT(TextEngine::Layout(*t->font, t->text, s).height, 50);
}

// A label that does not fit its box is drawn smaller, then cut with an ellipsis; it never draws
// nothing, and what it draws stays inside the box.
TEST_F(UITest, ALongLabelShrinksThenEndsWithAnEllipsisAndNeverVanishes) {
  GameObject* canvas = MakeCanvas();
  GameObject* go = Box(canvas, "Label", {0, 0}, {300, 44});
  auto* t = go->AddComponent<Text>();
  t->fontSize = 36;
  t->alignment = TextAnchor::MiddleCenter;
  struct Case {
    const char* what;
    std::string text;
    bool smaller, cut;
  } cases[] = {
      {"fits as it is", "Linked", false, false},
      {"shrinks to fit", "player@example.com", true, false},
      {"two lines at a smaller size", "a.rather.long.address.of.someone@example.com(linked)", true, false},
      {"cut at half size", "a.rather.long.address.of.someone.at.a.very.long.domain.example.com(linked)", true, true},
      {"one long word", std::string(120, 'W'), true, true},
  };
  TextSettings ell;
  // Half of the label's 36, the size at which a cut label is drawn. Glyph textures are compared by
  // identity further down, so the ellipsis must be laid out at that very size to match.
  ell.fontSize = 18;
  const TextLayout ellipsis = TextEngine::Layout(*t->font, "\xE2\x80\xA6", ell);
  ASSERT_EQ(ellipsis.glyphs.size(), 1u);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The same label serves each case in turn, so its drawn layout has to follow the text and not
    // keep the size or cut of the case before.
    t->text = c.text;
    const TextLayout& drawn = t->DrawnLayout();
    ASSERT_FALSE(drawn.glyphs.empty()) << "the label vanished";
    for (const PlacedGlyph& g : drawn.glyphs) {
      EXPECT_GE(g.x, -0.5f);
      EXPECT_LE(g.x + g.w, 300.5f);
      // Whole lines only: none is dropped by the truncation.
      EXPECT_GE(g.y, -0.5f);
      EXPECT_LE(g.y + drawn.lineHeight, 44.5f);
    }
    EXPECT_LE(drawn.width, 300.5f);
    TextSettings full;
    full.fontSize = 36;
    // Line height stands in for font size here: a line lower than one at 36 means the label was
    // shrunk.
    EXPECT_EQ(drawn.lineHeight < TextEngine::Layout(*t->font, "Hg", full).lineHeight, c.smaller);
    bool endsCut = drawn.glyphs.back().texture == ellipsis.glyphs.back().texture;
    EXPECT_EQ(endsCut, c.cut);
  }
  // A label that may overflow keeps its size.
  t->horizontalOverflow = HorizontalWrapMode::Overflow;
  t->text = "player@example.com";
  TextSettings full;
  full.fontSize = 36;
  EXPECT_FLOAT_EQ(t->DrawnLayout().width, TextEngine::Layout(*t->font, t->text, full).width);
}

}  // namespace
}  // namespace kastel::test
