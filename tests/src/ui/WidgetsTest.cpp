/*
 * Tests two scrolling lists that create item views near the middle of the viewport, and a button
 * with a breathing and a press animation. The list tests hand Init their own callbacks, which
 * count or record what the list asks for, then move the content and call WrapContent by hand. Item
 * positions are local to the content, so an item's distance from the centre is its y plus the
 * content's y.
 */
#include <gtest/gtest.h>

#include "UITestSupport.h"
#include "engine/tween/Tween.h"
#include "engine/ui/ScrollRect.h"
#include "ui/UIButtonScale.h"
#include "ui/UIDrag_Collection.h"
#include "ui/UIDrag_GoldReward.h"

namespace kastel::test {
namespace {

using engine::Vector2;
using engine::Vector3;

class DragListTest : public UITest {
 protected:
  void SetUp() override {
    UITest::SetUp();
    canvas = MakeCanvas();
    view = Child(canvas, "Scroll", {1080, 1600});
    auto* sr = view->AddComponent<engine::ScrollRect>();
    content = Child(view, "Content", {1080, 40000});
    // With pivot and anchors at the top centre, the content's local y grows as the list scrolls
    // down.
    content->rectTransform()->pivot = {0.5f, 1};
    content->rectTransform()->anchorMin = content->rectTransform()->anchorMax = {0.5f, 1};
    sr->content = content->rectTransform();
  }
  CollectionsFrameBase* Create(engine::Transform* parent) {
    ++created;
    return engine::GameObject::CreateChild(parent, "Frame", true)->AddComponent<CollectionsFrameBase>();
  }
  engine::GameObject* canvas = nullptr;
  engine::GameObject* view = nullptr;
  engine::GameObject* content = nullptr;
  int created = 0, handedBack = 0;
  std::vector<int32_t> refreshed;
};

TEST_F(DragListTest, CollectionFramesLiveOnlyNearTheViewportCentre) {
  content->transform()->set_localPosition({0, 0, 0});  // the view's centre is the content's origin
  auto* list = content->AddComponent<UIDrag_Collection>();
  std::vector<CollectionFrameData> frames(3);
  frames[0].localPos = {0, 0, 0};
  // 2999 and 3001 bracket the window's edge: the first gets a view, the second does not.
  frames[1].localPos = {0, -2999, 0};
  frames[2].localPos = {0, -3001, 0};
  list->Init(
      view, frames,
      [&](const std::string& name, engine::Transform* p) {
        EXPECT_EQ(name, "UI_CollectionsFrame");
        return Create(p);
      },
      [&](CollectionsFrameBase*, int32_t i) { refreshed.push_back(i); },
      [&](const std::string&, CollectionsFrameBase* f) {
        ++handedBack;
        engine::Object::Destroy(f->gameObject());
      });
  list->WrapContent();
  EXPECT_TRUE(list->frameDataArray[0].item);
  EXPECT_TRUE(list->frameDataArray[1].item);
  EXPECT_FALSE(list->frameDataArray[2].item);
  EXPECT_EQ(refreshed, (std::vector<int32_t>{0, 1}));
  EXPECT_FLOAT_EQ(list->frameDataArray[1].item->transform()->localPosition().y, -2999);
  // Wrapping again leaves existing views alone.
  list->WrapContent();
  EXPECT_EQ(created, 2);
  // Scroll down by 2 units: frame 0 is now 3002 away from the centre and goes back.
  content->transform()->set_localPosition({0, 3002, 0});
  list->WrapContent();
  EXPECT_FALSE(list->frameDataArray[0].item);
  // Frame 2 is now at -3001 + 3002 = 1 and frame 1 at 3, so one view is created and only frame 0's
  // is handed back.
  EXPECT_TRUE(list->frameDataArray[2].item);
  EXPECT_EQ(handedBack, 1);
}

TEST_F(DragListTest, CollectionSpringStopsAtTheEndAndTakesAtLeastASecond) {
  auto* list = content->AddComponent<UIDrag_Collection>();
  std::vector<CollectionFrameData> frames(6);
  for (auto& f : frames) f.height = 540;  // 600 per frame with the gap
  list->Init(view, frames, nullptr, nullptr, nullptr);
  EXPECT_FLOAT_EQ(list->scrollViewHeight, 1600);
  EXPECT_FLOAT_EQ(list->SpringTarget(2), 1200);
  // Two frames (1200) remain from index 4: shorter than the view, so the list stops at its end.
  EXPECT_FLOAT_EQ(list->SpringTarget(4), 2400 + 1200 - 1600 + 60);
  list->SpringToItem(2, false);
  EXPECT_FLOAT_EQ(content->transform()->localPosition().y, 1200);

  // Both times fit a speed of 5000 units per second with a floor of one second: 10000 takes 2 s,
  // while 2000 would take 0.4 s and is raised to 1 s.
  struct Case {
    float distance, seconds;
  } cases[] = {{2000, 1.0f}, {10000, 2.0f}};
  for (auto c : cases) {
    std::vector<CollectionFrameData> big(2);
    // Taking off the 60 gap makes item 1 start exactly at the wanted distance. Item 1 is 5000
    // high, far more than the 1600 view, so the stop at the list's end does not cut the target
    // short.
    big[0].height = static_cast<int32_t>(c.distance) - 60;
    big[1].height = 5000;
    list->frameDataArray = big;
    content->transform()->set_localPosition({0, 0, 0});
    list->SpringToItem(1, true);
    // User scrolling is off while the spring moves the content, and must come back on when it
    // ends.
    EXPECT_FALSE(list->mScrollRect->enabled());
    // Checked 0.1 s before and 0.1 s after the expected end, which pins the duration from both
    // sides.
    Advance(c.seconds - 0.1);
    EXPECT_TRUE(list->updateWrapContent) << c.distance;
    Advance(0.2);
    EXPECT_FALSE(list->updateWrapContent) << c.distance;
    EXPECT_TRUE(list->mScrollRect->enabled());
    EXPECT_NEAR(content->transform()->localPosition().y, c.distance, 0.01f);
  }
}

TEST_F(DragListTest, GoldRewardRefreshesEveryRowInItsWindowOnEachWrap) {
  content->transform()->set_localPosition({0, 0, 0});
  auto* list = content->AddComponent<UIDrag_GoldReward>();
  std::vector<BatterPassItemData> rows(3);
  rows[0].localPos = {0, 0, 0};
  // Here the edge is inclusive: exactly 1200 is inside the window, 1201 is outside.
  rows[1].localPos = {0, -1200, 0};
  rows[2].localPos = {0, -1201, 0};
  list->Init(
      view, rows,
      [&](const std::string& n, engine::Transform* p) {
        EXPECT_EQ(n, "BattlePassRankRewardItem");
        return engine::GameObject::CreateChild(p, "Row", true)->AddComponent<BattlePassRankRewardItemBase>();
      },
      nullptr, nullptr, [&](BattlePassRankRewardItemBase*, int32_t i) { refreshed.push_back(i); });
  list->WrapContent();
  list->WrapContent();
  // Unlike the collection list, which refreshes a frame when its view is created, this one
  // refreshes visible rows on every wrap.
  EXPECT_EQ(refreshed, (std::vector<int32_t>{0, 1, 0, 1}));
  // The target is index times row height, 3 * 300 = 900, reached without advancing time.
  list->SpringToItem(3, 300);
  EXPECT_FLOAT_EQ(content->transform()->localPosition().y, 900);
}

class ButtonScaleTest : public UITest {};

TEST_F(ButtonScaleTest, SdkButtonTouchPaddingBySize) {
  struct Case {
    Vector2 size;
    engine::Vector4 pad;
  } cases[] = {{{80, 60}, {-20, -15, -20, -15}}, {{200, 80}, {-24, -9.6f, -24, -9.6f}}};
  for (auto& c : cases) {
    auto p = Torvel::UIExtension::UIButtonScale::RaycastPaddingFor(c.size);
    EXPECT_FLOAT_EQ(p.x, c.pad.x);
    EXPECT_FLOAT_EQ(p.y, c.pad.y);
    EXPECT_FLOAT_EQ(p.z, c.pad.z);
    EXPECT_FLOAT_EQ(p.w, c.pad.w);
  }
}

TEST_F(ButtonScaleTest, PressStopsBreathingUntilEnabledAgain) {
  auto* canvas = MakeCanvas();
  auto* go = Child(canvas, "Btn");
  // needBreath is read on enable, so the object stays inactive until the flag is set.
  go->SetActive(false);
  auto* b = go->AddComponent<UIButtonScale>();
  b->needBreath = true;
  go->SetActive(true);
  ASSERT_TRUE(b->anim);
  Advance(1.5);
  EXPECT_NE(go->transform()->localScale().x, 1.0f);
  engine::PointerEventData e;
  b->OnPointerDown(e);
  EXPECT_FALSE(b->anim);
  Advance(0.1);
  EXPECT_NEAR(go->transform()->localScale().x, 0.9f, 1e-4);
  b->OnPointerUp(e);
  // Long enough for the release animation to finish and for any restarted breathing to show; the
  // scale must rest at 1 with anim still empty.
  Advance(3);
  EXPECT_NEAR(go->transform()->localScale().x, 1.0f, 1e-4);
  EXPECT_FALSE(b->anim);
  go->SetActive(false);
  go->SetActive(true);
  EXPECT_TRUE(b->anim);
}

}  // namespace
}  // namespace kastel::test
