// The team page's views slide by halves (GoAction) on the shipped layout.
#include <gtest/gtest.h>

#include "engine/prefab/Prefab.h"
#include "engine/ui/Canvas.h"
#include "social/GoAction.h"
#include "src/game/GameTestSupport.h"

namespace kastel::test {
namespace {

class TeamViewSlideTest : public GameTest {};

// Time is stepped by hand, so each check reads the slide at a known moment: out, back in, then out
// again and shown without a slide.
TEST_F(TeamViewSlideTest, HalvesLeaveApartComeBackAndAPlainShowIsInPlace) {
  engine::GameObject* canvas = engine::GameObject::Create("Canvas", true);
  canvas->AddComponent<engine::Canvas>();
  std::string error;
  engine::GameObject* page = engine::PrefabLoader::Instantiate("Page_League", canvas->transform(), &error);
  ASSERT_NE(page, nullptr) << error;
  RunFrames(1);
  engine::Transform* view = page->transform()->Find("goJoinedLeague");
  ASSERT_NE(view, nullptr);
  auto* slide = view->gameObject()->GetComponent<GoAction>();
  ASSERT_NE(slide, nullptr);
  // Both halves must be linked in the prefab, because the pointers taken from them are
  // dereferenced throughout the test.
  ASSERT_TRUE(slide->moveTopTrans && slide->moveBottomTrans);
  engine::Transform* top = slide->moveTopTrans.get();
  engine::Transform* bottom = slide->moveBottomTrans.get();
  auto alpha = [](engine::Transform* t) { return t->gameObject()->GetComponent<engine::CanvasGroup>()->alpha(); };

  view->gameObject()->SetActive(true);
  bool finished = false;
  slide->VerticalOutAction([&] { finished = true; });
  EXPECT_TRUE(finished) << "the next view starts at once, with the halves still moving";
  // At 0.2 s the fade is over but the slide is not, so the bounds only ask that the halves have
  // moved more than 100 units apart.
  Advance(0.2);
  EXPECT_GT(top->localPosition().y, 100);
  EXPECT_LT(bottom->localPosition().y, -100);
  EXPECT_NEAR(alpha(top), 0, 1e-3) << "faded out after 0.15 s";
  Advance(0.25);
  EXPECT_FALSE(view->gameObject()->activeSelf()) << "hidden once out";
  EXPECT_NEAR(top->localPosition().y, 750, 1);
  EXPECT_NEAR(bottom->localPosition().y, -1000, 1);

  // No time passes before the next checks, so they read the start of the slide: the view is active
  // again, with the halves still out and transparent.
  slide->VerticalInAction();
  EXPECT_TRUE(view->gameObject()->activeSelf());
  EXPECT_NEAR(top->localPosition().y, 750, 1) << "it slides back from where it left";
  EXPECT_NEAR(alpha(top), 0, 1e-3);
  Advance(0.5);
  EXPECT_NEAR(top->localPosition().y, 0, 1e-3);
  EXPECT_NEAR(bottom->localPosition().y, 0, 1e-3);
  EXPECT_NEAR(alpha(top), 1, 1e-3);
  EXPECT_NEAR(alpha(bottom), 1, 1e-3);

  // Slid out, then shown plainly (the page's refresh): in place, not off screen.
  slide->VerticalOutAction();
  Advance(0.5);
  // The object is activated directly, without VerticalInAction, so activation itself has to undo
  // the offsets and zero alpha left by the slide out.
  view->gameObject()->SetActive(true);
  RunFrames(1);
  EXPECT_NEAR(top->localPosition().y, 0, 1e-3);
  EXPECT_NEAR(bottom->localPosition().y, 0, 1e-3);
  EXPECT_NEAR(alpha(top), 1, 1e-3);
  EXPECT_TRUE(view->gameObject()->activeSelf());
}

}  // namespace
}  // namespace kastel::test
