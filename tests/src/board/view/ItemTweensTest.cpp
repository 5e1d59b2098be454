#include "BoardViewTestSupport.h"
#include "engine/Transform.h"

namespace kastel::test {
namespace {

// The sprite root's pose: scale on x, local height, rotation about z.
struct Pose {
  float scaleX, y, rotZ;
};

Pose PoseOf(const engine::Transform* t) {
  float z = t->localEulerAngles().z;
  if (z > 180) z -= 360;
  return {t->localScale().x, t->localPosition().y, z};
}

void ExpectPose(const Pose& got, const Pose& want, const std::string& where) {
  SCOPED_TRACE(where);
  EXPECT_NEAR(got.scaleX, want.scaleX, 1e-3);
  EXPECT_NEAR(got.y, want.y, 1e-2);
  EXPECT_NEAR(got.rotZ, want.rotZ, 1e-2);
}

// The box jump and the hint bounce recur on an idle board; each one must play like the first,
// and an interrupted one must leave the art at rest.
class ItemTweensTest : public BoardViewTest {
 protected:
  void SetUp() override {
    BoardViewTest::SetUp();
    Put("A_1", {1, 1});
    Open();
    view = View({1, 1});
    ASSERT_TRUE(view && view->spriteRootTran);
    art = view->spriteRootTran.get();
  }
  MergeItem* view = nullptr;
  engine::Transform* art = nullptr;
};

TEST_F(ItemTweensTest, EveryBoxJumpPlaysTheSameStepsAndAKillLeavesTheArtAtRest) {
  // Each step is 0.1875 s: four frames of this length end exactly on a step.
  const double frame = 0.1875 / 4;
  const Pose steps[] = {{1.15f, 0, 0}, {1, 30, 0}, {1, 30, 15},   {1, 30, 0},
                        {1, 30, 15},   {1, 30, 0}, {1.15f, 0, 0}, {1, 0, 0}};
  auto jump = [&](const std::string& which) {
    view->PlayTween_BoxJump();
    ASSERT_TRUE(view->IsBoxJump);
    for (size_t i = 0; i < std::size(steps); ++i) {
      RunFrames(4, frame);
      ExpectPose(PoseOf(art), steps[i], which + " step " + std::to_string(i + 1));
    }
    // Then the 0.5 s pause; the flag clears at the end.
    RunFrames(10, frame);
    EXPECT_TRUE(view->IsBoxJump) << which;
    RunFrames(2, frame);
    EXPECT_FALSE(view->IsBoxJump) << which;
    ExpectPose(PoseOf(art), {1, 0, 0}, which + " end");
  };
  jump("first jump");
  jump("second jump");

  view->PlayTween_BoxJump();
  RunFrames(10, frame);       // tilted and raised
  view->PlayTween_BoxJump();  // a running jump is not restarted
  RunFrames(2, frame);
  ExpectPose(PoseOf(art), {1, 30, 15}, "jump asked again while running");
  view->KillPlayTween_BoxJump();
  ExpectPose(PoseOf(art), {1, 0, 0}, "killed");
  EXPECT_FALSE(view->IsBoxJump);
  RunFrames(20, frame);
  ExpectPose(PoseOf(art), {1, 0, 0}, "after the kill");
  jump("jump after a kill");
}

// Quick repeated taps each start a selection punch; whatever the timing, the art comes to rest at
// its own size.
TEST_F(ItemTweensTest, RepeatedSelectionPunchesLeaveTheArtAtItsSize) {
  for (double gap : {0.05, 0.13, 0.31}) {
    for (int tap = 0; tap < 6; ++tap) {
      view->PlayTween_Selected();
      RunFrames(static_cast<int>(gap / 0.01), 0.01);
    }
    RunFrames(200, 0.01);
    EXPECT_NEAR(art->localScale().x, 1.0, 1e-3) << gap;
    EXPECT_NEAR(art->localScale().y, 1.0, 1e-3) << gap;
  }
}

TEST_F(ItemTweensTest, EveryHintBounceReplaysAndANewOneEndsTheRunningOne) {
  const double frame = 0.025;
  // Ends of the four bounce steps after the 0.1 s pause: 0.475, 0.85, 1.225, 1.6 s.
  const struct {
    int frames;
    Pose pose;
  } steps[] = {{19, {1.15f, 30, 0}}, {15, {1, 0, 0}}, {15, {1.15f, 30, 0}}, {15, {1, 0, 0}}};
  auto bounce = [&](const std::string& which) {
    view->PlayTween_CanMerge();
    ExpectPose(PoseOf(art), {1, 0, 0}, which + " start");
    for (size_t i = 0; i < std::size(steps); ++i) {
      RunFrames(steps[i].frames, frame);
      ExpectPose(PoseOf(art), steps[i].pose, which + " step " + std::to_string(i + 1));
    }
    RunFrames(2, frame);
    ExpectPose(PoseOf(art), {1, 0, 0}, which + " end");
  };
  bounce("first bounce");
  bounce("second bounce");

  // A bounce asked while one runs: the running one ends at rest at once, the new one starts over.
  view->PlayTween_CanMerge();
  RunFrames(19, frame);
  ExpectPose(PoseOf(art), {1.15f, 30, 0}, "raised");
  bounce("bounce over a running one");

  view->PlayTween_CanMerge();
  RunFrames(19, frame);
  view->KillPlayTween_CanMerge();
  ExpectPose(PoseOf(art), {1, 0, 0}, "killed");
  RunFrames(40, frame);
  ExpectPose(PoseOf(art), {1, 0, 0}, "after the kill");
  bounce("bounce after a kill");
}

}  // namespace
}  // namespace kastel::test
