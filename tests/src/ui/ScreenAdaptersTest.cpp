#include <gtest/gtest.h>

#include <cmath>

#include "UITestSupport.h"
#include "engine/ui/ScrollRect.h"
#include "ui/ScreenAdapters.h"

namespace kastel::test {
namespace {

class ScreenAdaptersTest : public UITest {};

TEST_F(ScreenAdaptersTest, NestedListScrollsTheOneThatFitsTheGesture) {
  auto* canvas = MakeCanvas();
  auto* outerGo = Child(canvas, "Outer", {1000, 1000});
  auto* outer = outerGo->AddComponent<engine::ScrollRect>();
  auto* innerGo = Child(outerGo, "Inner", {500, 500});
  auto* inner = innerGo->AddComponent<engine::ScrollRect>();
  auto* nested = innerGo->AddComponent<UI_NestedScrollRect>();
  ASSERT_EQ(nested->anotherScrollRect, outer);
  ASSERT_EQ(nested->thisScrollRect, inner);
  struct Case {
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

TEST_F(ScreenAdaptersTest, BottomAdapterAppliesItsOffsetsOnce) {
  auto* canvas = MakeCanvas();
  auto* content = Child(canvas, "Content", {100, 100});
  auto* go = Child(canvas, "Adapter");
  go->SetActive(false);
  auto* a = go->AddComponent<UI_BottomAdapter>();
  a->mRectTransform_.push_back(content->rectTransform());
  go->SetActive(true);  // no banner: nothing moves
  float y0 = content->rectTransform()->offsetMin().y;
  a->Refresh(true);
  a->Refresh(true);
  EXPECT_FLOAT_EQ(content->rectTransform()->offsetMin().y, y0);  // no game manager: Y is 0
  EXPECT_TRUE(a->isShowing);
  a->Refresh(false);
  EXPECT_FALSE(a->isShowing);
}

}  // namespace
}  // namespace kastel::test
