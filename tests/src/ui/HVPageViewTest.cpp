/*
 * Feeds pointer frames to a five-page horizontal pager and checks which page it settles on, where
 * its content lies and which events it raises. The fixture builds the pager, its tabs and pages in
 * code and logs enter and exit events as strings, so their order can be compared. Gestures go
 * through one swipe helper that also waits for the pages to settle. The tests share a rule of
 * position: page n rests with the content at -1080 * n. The static handle to the current pager is
 * covered as well, including after that pager is destroyed.
 */
#include <cmath>

#include <gtest/gtest.h>

#include "UITestSupport.h"
#include "engine/ui/ScrollRect.h"
#include "ui/HVPageView.h"
#include "ui/InputControl.h"

namespace kastel::test {
namespace {

using engine::Vector2;

// Five screen-wide pages side by side; the pager fills a 1080 x 1920 overlay canvas.
class HVPageViewTest : public UITest {
 protected:
  // The page count, lists and listeners must all be filled in before the first frame, because the
  // pager starts up in it. The listeners are attached that early so that an event raised during
  // startup would be logged too.
  void SetUp() override {
    UITest::SetUp();
    canvas = MakeCanvas();
    auto* pagerGo = Child(canvas, "Pager");
    auto* rt = pagerGo->rectTransform();
    // Anchors at opposite corners with a zero size delta make the pager as large as its canvas.
    rt->anchorMin = {0, 0};
    rt->anchorMax = {1, 1};
    rt->sizeDelta = {0, 0};
    auto* sr = pagerGo->AddComponent<engine::ScrollRect>();
    auto* content = Child(pagerGo, "Content", {5400, 1920});
    content->rectTransform()->pivot = {0, 0.5f};
    content->rectTransform()->anchorMin = content->rectTransform()->anchorMax = {0, 0.5f};
    sr->content = content->rectTransform();
    // Both scroll axes are off, yet the tests expect the content to move, so the movement has to
    // come from the pager.
    sr->horizontal = sr->vertical = false;
    auto* tabbar = Child(pagerGo, "Tabbar", {1080, 200});
    tabbar->rectTransform()->anchorMin = tabbar->rectTransform()->anchorMax = {0.5f, 0};
    tabbar->rectTransform()->pivot = {0.5f, 0};
    Child(tabbar, "SelectTab", {360, 200})->rectTransform()->pivot = {0, 0};
    pager = pagerGo->AddComponent<HVPageView>();
    pager->_pageCount = 5;
    pager->_startPage = 2;
    for (int i = 0; i < 5; ++i) {
      auto* page = Child(pagerGo, "Page" + std::to_string(i), {1080, 1920});
      auto* prt = page->rectTransform();
      prt->anchorMin = prt->anchorMax = prt->pivot = {0, 0.5f};
      prt->anchoredPosition = {1080.0f * static_cast<float>(i), 0};
      pager->Pages.emplace_back(page);
      auto* icon = Child(tabbar, "Icon" + std::to_string(i), {120, 120});
      Child(icon, "Label", {100, 40});
      pager->Icons.emplace_back(icon);
      pager->LockFlags.push_back(false);
      // Bars stand between neighbouring tabs, so five tabs have four of them.
      if (i < 4) pager->Bars.emplace_back(Child(tabbar, "Bar" + std::to_string(i), {4, 200}));
    }
    pager->DontDragPageArea.emplace_back(tabbar->rectTransform());
    enterSub = pager->OnPageEnterEvent.Add(
        [this](int32_t i, engine::GameObject*) { order.push_back("enter " + std::to_string(i)); });
    exitSub = pager->OnPageExitEvent.Add(
        [this](int32_t i, engine::GameObject*) { order.push_back("exit " + std::to_string(i)); });
    Pointer({540, 1000}, false);  // Start: layout, start page
  }
  float ContentX() const { return pager->hContainer()->content->localPosition().x; }
  // Press at x, drag through the steps (one frame each), release after the last.
  void Swipe(float x, std::vector<float> steps) {
    Pointer({x, 1000}, true);
    for (size_t i = 0; i + 1 < steps.size(); ++i) {
      x += steps[i];
      Pointer({x, 1000}, true);
    }
    x += steps.back();
    Pointer({x, 1000}, false);
    Advance(1.0);
  }
  engine::GameObject* canvas = nullptr;
  HVPageView* pager = nullptr;
  engine::Subscription enterSub, exitSub;
  std::vector<std::string> order;
};

TEST_F(HVPageViewTest, StartsOnItsStartPageWithoutEvents) {
  EXPECT_EQ(pager->CurrentPage(), 2);
  EXPECT_FLOAT_EQ(ContentX(), -2 * 1080.0f);
  EXPECT_TRUE(order.empty());
  EXPECT_EQ(HVPageView::current.get(), pager);
}

TEST_F(HVPageViewTest, ReleaseSnapsSwipesOrSlides) {
  // a = W / 15 = 360: a fast last step over 100 units of offset swipes; a slow one needs 1.2 a.
  struct Case {
    const char* name;
    std::vector<float> steps;
    int32_t page;
  } cases[] = {
      {"fast short swipe left", {-30, -120, -20}, 3},
      {"slow short drag snaps back", {-30, -120, 0}, 2},
      {"slow long drag slides", {-30, -450, 0}, 3},
      {"fast swipe right", {30, 120, 20}, 1},
  };
  // Each case starts again from page 2. The slow drags move 150 and 480 units against a threshold
  // of 1.2 * 360 = 432, so only the second turns the page. The fast ones move 170, which is past
  // 100.
  for (auto& c : cases) {
    pager->set_StartPage(2);
    Swipe(540, c.steps);
    EXPECT_EQ(pager->CurrentPage(), c.page) << c.name;
    EXPECT_NEAR(ContentX(), -1080.0f * static_cast<float>(c.page), 0.5f) << c.name;
  }
}

TEST_F(HVPageViewTest, LockedPagesAreSkippedOrRefused) {
  // With both pages to the right locked, even a long swipe stays on page 2. Once page 1 is locked
  // as well, a swipe the other way passes over it and lands on page 0.
  pager->LockFlags[3] = pager->LockFlags[4] = true;
  Swipe(540, {-30, -450, -20});
  EXPECT_EQ(pager->CurrentPage(), 2);
  pager->LockFlags[1] = true;
  Swipe(540, {30, 450, 20});
  EXPECT_EQ(pager->CurrentPage(), 0);
  // Opening a locked page by its menu entry clears its lock flag.
  pager->OpenMenu(3);
  EXPECT_FALSE(pager->LockFlags[3]);
}

TEST_F(HVPageViewTest, PullingPastTheFirstPageIsDamped) {
  pager->set_StartPage(0);
  // Forty steps of 60 pull the pointer 2400 px to the right, but the content may follow by at most
  // a tenth of its 5400 width, that is 540. No single frame may move it further than the pointer
  // moved.
  std::vector<float> steps(40, 60.0f);
  Pointer({100, 1000}, true);
  float x = 100;
  float last = ContentX();
  for (float s : steps) {
    x += s;
    Pointer({x, 1000}, true);
    float now = ContentX();
    EXPECT_LE(now - last, 60.0f);
    last = now;
  }
  EXPECT_LE(ContentX(), 0.1f * 5400);
  EXPECT_GT(ContentX(), 0);
  Pointer({x, 1000}, false);
  Advance(1.0);
  EXPECT_EQ(pager->CurrentPage(), 0);
  EXPECT_NEAR(ContentX(), 0, 0.5f);
}

TEST_F(HVPageViewTest, EnterIsRaisedBeforeExitAndOnlyOnChange) {
  pager->set_CurrentPage(4);
  // Setting the same page twice must log nothing the second time, so the list still holds a single
  // enter and exit pair.
  pager->set_CurrentPage(4);
  EXPECT_EQ(order, (std::vector<std::string>{"enter 4", "exit 2"}));
  pager->set_CurrentPage(99);  // clamped to the last page: no change
  EXPECT_EQ(order.size(), 2u);
}

TEST_F(HVPageViewTest, TabTapChangesToUnlockedTabsOnly) {
  Advance(1.0);
  pager->LockFlags[0] = true;
  auto tapIcon = [&](int i) {
    engine::Vector3 c[4];
    pager->Icons[i]->rectTransform()->GetWorldCorners(c);
    // Corners 0 and 2 are diagonally opposite, so their mean is the icon's centre. They are read
    // at each tap, so the point follows the icon to wherever it is by then.
    Vector2 p{(c[0].x + c[2].x) / 2, (c[0].y + c[2].y) / 2};
    Pointer(p, true);
    Pointer(p, false);
    Advance(1.0);
  };
  tapIcon(0);
  EXPECT_EQ(pager->CurrentPage(), 2);
  tapIcon(4);
  EXPECT_EQ(pager->CurrentPage(), 4);
  EXPECT_NEAR(ContentX(), -4 * 1080.0f, 0.5f);
}

TEST_F(HVPageViewTest, VerticalListIsDrivenAndResetOnEnter) {
  auto* listGo = Child(pager->Pages[3].get(), "List", {1080, 1600});
  auto* list = listGo->AddComponent<engine::ScrollRect>();
  auto* content = Child(listGo, "Content", {1080, 4000});
  list->content = content->rectTransform();
  // The list begins scrolled to 700, so the 0 expected after the page change shows a real reset.
  content->rectTransform()->set_localPosition({0, 700, 0});
  bool shopRefreshed = false;
  pager->OnPageChangeEvent = [&](int32_t i, bool) { return i == 3 ? list : nullptr; };
  pager->set_CurrentPage(3);
  EXPECT_FLOAT_EQ(content->rectTransform()->localPosition().y, 0);
  Advance(1.0);
  // A mostly vertical drag on the list moves the list, not the pages.
  Pointer({540, 900}, true);
  // The pointer rises from 900 to 1100 while drifting only 5 px sideways, so the list takes the
  // whole 200. It has 4000 - 1600 = 2400 units of travel, which keeps the end of its range out of
  // the result.
  Pointer({540, 960}, true);
  Pointer({545, 1100}, true);
  Pointer({545, 1100}, false);
  EXPECT_EQ(pager->CurrentPage(), 3);
  EXPECT_NEAR(content->rectTransform()->localPosition().y, 200, 0.5f);
  EXPECT_NEAR(ContentX(), -3 * 1080.0f, 0.5f);
  (void)shopRefreshed;
}

// SkipToPage turns the last created pager, clamped, with its events; once that pager is gone it
// does nothing, neither to an older pager nor by reaching the destroyed one.
TEST_F(HVPageViewTest, SkipToPageTurnsTheCurrentPagerOnlyWhileItExists) {
  HVPageView::SkipToPage(9);
  EXPECT_EQ(pager->CurrentPage(), 4);
  EXPECT_EQ(order, (std::vector<std::string>{"enter 4", "exit 2"}));
  // Creating a second pager moves the static handle to it. Destroying that pager empties the
  // handle and does not hand it back to the first one, so the later call has no target and the log
  // stays at two entries.
  auto* second = Child(canvas, "Second")->AddComponent<HVPageView>();
  ASSERT_EQ(HVPageView::current.get(), second);
  engine::Object::DestroyImmediate(second->gameObject());
  EXPECT_FALSE(HVPageView::current);
  HVPageView::SkipToPage(1);
  EXPECT_EQ(pager->CurrentPage(), 4);
  EXPECT_EQ(order.size(), 2u);
}

}  // namespace
}  // namespace kastel::test
