/*
 * Steps skeleton views, particle systems and a moving body through simulated time and checks the
 * state they report, without looking at a picture. Settings go onto a component before it is
 * initialized or before its first frame, because that is when they take effect. Later checks build
 * on the state left by earlier ones, so the order of the steps within a test matters.
 */
#include <gtest/gtest.h>

#include "engine/GameObject.h"
#include "engine/anim/Particles.h"
#include "engine/anim/Skeleton.h"
#include "harness/Harness.h"

using namespace engine::anim;

namespace {

class AnimTest : public kastel::test::EngineTest {
 protected:
  std::shared_ptr<SkeletonData> Data() {
    auto d = std::make_shared<SkeletonData>(
        nlohmann::json::parse(
            R"({"name": "hero", "animations": {"idle": 1.0, "jump": 0.5}, "skins": ["default", "red"]})")
            .get<SkeletonData>());
    return d;
  }
};

TEST_F(AnimTest, SkeletonKeepsSkinTracksAndTime) {
  auto* go = engine::GameObject::Create("hero", true);
  auto* view = go->AddComponent<SkeletonUIView>();
  EXPECT_FALSE(view->IsValid());
  view->skeletonDataAsset = Data();
  view->initialSkinName = "red";
  view->startingAnimation = "idle";
  view->Initialize(true);
  ASSERT_TRUE(view->IsValid());
  EXPECT_EQ(view->skeleton()->skinName(), "red");
  ASSERT_NE(view->animationState()->GetCurrent(0), nullptr);
  EXPECT_EQ(view->animationState()->GetCurrent(0)->animationName, "idle");

  int completes = 0;
  auto sub = view->animationState()->complete().Add([&](TrackEntry&) { ++completes; });
  view->animationState()->SetAnimation(0, "jump", false);
  view->animationState()->AddAnimation(0, "idle", true);
  // Jump lasts 0.5 s, so after 0.6 s it has completed once and idle is about 0.1 s in. Another
  // 2.05 s brings the 1 s idle to about 2.15 s: two more loops, three completions in all.
  Advance(0.6, 0.1);
  EXPECT_EQ(view->animationState()->GetCurrent(0)->animationName, "idle") << "the queued animation follows";
  EXPECT_EQ(completes, 1);
  Advance(2.05, 0.1);
  EXPECT_EQ(completes, 3) << "a looping animation completes every loop";

  view->freeze = true;
  float t = view->animationState()->GetCurrent(0)->trackTime;
  Advance(0.5, 0.1);
  EXPECT_FLOAT_EQ(view->animationState()->GetCurrent(0)->trackTime, t);
  view->freeze = false;
  view->timeScale = 2;
  // Half a second at double speed adds 1.0 to the track time. The frozen half second before it
  // adds nothing.
  Advance(0.5, 0.1);
  EXPECT_NEAR(view->animationState()->GetCurrent(0)->trackTime, t + 1.0f, 1e-3f);

  EXPECT_FALSE(view->skeleton()->SetSkin("blue"));
  EXPECT_EQ(view->skeleton()->skinName(), "red") << "an unknown skin keeps the current one";
  // This clears the track as well as returning null, so it has to come after the checks that read
  // the current track.
  EXPECT_EQ(view->animationState()->SetAnimation(0, "fly", true), nullptr);
  EXPECT_FALSE(view->animationState()->HasAnyTrack()) << "an unknown animation leaves an empty track";
  view->skeleton()->SetToSetupPose();
  EXPECT_EQ(view->skeleton()->setupPoseCount(), 1);

  // The original's track is empty by now, so the idle found on the copy can only come from the
  // starting animation setting, not from copied playback.
  auto* copy = engine::GameObject::Instantiate(*go);
  auto* copyView = copy->GetComponent<SkeletonUIView>();
  ASSERT_NE(copyView, nullptr);
  EXPECT_EQ(copyView->initialSkinName, "red");
  ASSERT_TRUE(copyView->IsValid()) << "a copy starts afresh from its settings";
  EXPECT_EQ(copyView->animationState()->GetCurrent(0)->animationName, "idle");
}

TEST_F(AnimTest, ParticlesPlayStopPauseAndClear) {
  auto* root = engine::GameObject::Create("fx", true);
  auto* ps = root->AddComponent<ParticleSystem>();
  auto* child = engine::GameObject::CreateChild(root->transform(), "sparks", true)->AddComponent<ParticleSystem>();
  // Turned off before the first frame, otherwise both systems would already be playing when the
  // stopped state is checked.
  ps->playOnAwake = child->playOnAwake = false;
  RunFrames(1);
  EXPECT_TRUE(ps->isStopped());
  ps->Play();
  EXPECT_TRUE(child->isPlaying()) << "play reaches the children";
  Advance(2.0, 0.1);
  EXPECT_EQ(ps->particleCount(), 10) << "emission rate x lifetime";
  ps->Pause();
  Advance(0.5, 0.1);
  EXPECT_TRUE(ps->isPaused());
  EXPECT_EQ(ps->particleCount(), 10);
  // The earlier pause reached the child too. Stopping without children leaves it paused, while
  // this system's last particles live out their time during the next 1.1 s.
  ps->Stop(false);
  EXPECT_FALSE(ps->isPlaying());
  EXPECT_TRUE(child->isPaused()) << "without children only this one stops";
  Advance(1.1, 0.1);
  EXPECT_EQ(ps->particleCount(), 0) << "particles die off after a stop";
  child->Clear();
  EXPECT_EQ(child->particleCount(), 0);

  auto* once = engine::GameObject::Create("burst", true)->AddComponent<ParticleSystem>();
  once->loop = false;
  once->duration = 0.5f;
  RunFrames(1);
  EXPECT_TRUE(once->isPlaying()) << "plays on awake";
  Advance(2.0, 0.1);
  EXPECT_TRUE(once->isStopped()) << "a non-looping effect ends after its particles die";
}

TEST_F(AnimTest, BodyMovesWithDragGravityAndBounds) {
  auto* go = engine::GameObject::Create("bubble", true);
  auto* body = go->AddComponent<Body2D>();
  body->gravityScale = 0;
  body->velocity = {1000, 0};
  body->bounciness = 0.5f;
  body->SetBounds({0, 0, 50, 50});
  // At 1000 a second, 0.1 s would carry the body to 100, past the edge at 50. It is put back on
  // the edge and its speed becomes -1000 x 0.5 = -500.
  body->Step(0.1f);
  EXPECT_FLOAT_EQ(body->position().x, 50.0f);
  EXPECT_FLOAT_EQ(body->velocity.x, -500.0f) << "a wall turns the body and keeps half its speed";

  body->ClearBounds();
  body->drag = 1;
  body->velocity = {100, 0};
  // The expected 50 fits 100 / (1 + drag x time) = 100 / 2. Taking off drag x time as a plain
  // share would leave 0.
  body->Step(1.0f);
  EXPECT_FLOAT_EQ(body->velocity.x, 50.0f);

  body->drag = 0;
  body->velocity = {};
  body->gravityScale = 1;
  body->SetBounds({-100, 0, 200, 100});
  go->transform()->set_localPosition({0, 50, 0});
  // Frames drive the body here instead of direct steps. It still bounces, so the checks give a
  // range for its height rather than a resting place.
  Advance(1.0);
  EXPECT_GE(body->position().y, 0.0f) << "gravity pulls it down onto the floor, never through";
  EXPECT_LT(body->position().y, 50.0f);
}

}  // namespace
