/*
 * Checks the tween engine by advancing the game clock in fixed steps and comparing object values
 * with ones worked out by hand. The ease curves are tested as plain functions; the remaining tests
 * use a fixture with one target object and a log for callback order. They cover single tweens,
 * sequences, loops, killing and replaying, targets that are destroyed, and coroutines that wait on
 * a tween. Tweens run from a shared active set, so a tween left running can still call into
 * captured variables on later frames.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/GameObject.h"
#include "engine/Time.h"
#include "engine/tween/Targets.h"
#include "engine/tween/Tween.h"
#include "engine/tween/UiTargets.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "harness/Harness.h"

namespace tw = engine::tween;
using engine::Vector3;

namespace {

struct EaseCase {
  tw::Ease ease;
  float t;
  float expected;
};

TEST(EaseTest, CurvesMatchTheirFormulas) {
  // Sample points where the formula is easy to work out. OutQuad at 0.5 is 1 - 0.5 * 0.5 = 0.75,
  // and InOutQuad at 0.25 is 2 * 0.0625 = 0.125. The Back curves leave the 0 to 1 range on
  // purpose, so callers must not assume clamped results.
  const EaseCase cases[] = {
      {tw::Ease::Linear, 0.25f, 0.25f},       {tw::Ease::InQuad, 0.5f, 0.25f},
      {tw::Ease::OutQuad, 0.5f, 0.75f},       {tw::Ease::InOutQuad, 0.25f, 0.125f},
      {tw::Ease::InOutQuad, 0.75f, 0.875f},   {tw::Ease::InQuart, 0.5f, 0.0625f},
      {tw::Ease::InSine, 0.5f, 0.29289f},     {tw::Ease::OutSine, 0.5f, 0.70711f},
      {tw::Ease::InOutSine, 0.25f, 0.14645f}, {tw::Ease::InBack, 0.5f, -0.0876975f},
      {tw::Ease::OutBack, 0.5f, 1.0876975f},  {tw::Ease::OutBounce, 0.5f, 0.765625f},
      {tw::Ease::InCubic, 0.5f, 0.125f},      {tw::Ease::OutQuad, 0.0f, 0.0f},
      {tw::Ease::OutBack, 1.0f, 1.0f},        {tw::Ease::InElastic, 1.0f, 1.0f},
  };
  for (const auto& c : cases)
    EXPECT_NEAR(tw::Evaluate(c.ease, c.t), c.expected, 1e-4f) << "ease " << static_cast<int>(c.ease) << " t " << c.t;
  EXPECT_EQ(tw::kDefaultEase, tw::Ease::OutQuad);
}

class TweenTest : public kastel::test::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    go = engine::GameObject::Create("target");
  }
  // Frames of 0.1 s make the expected values exact.
  void Run(double seconds) { Advance(seconds, 0.1); }
  engine::GameObject* go = nullptr;
  std::vector<std::string> log;
};

// Linear from 0 to 10 over 1 s: 0.5 s gives 5, then 0.4 s at half speed adds 2. The last 0.4 s
// would pass the end, and the value must stop at exactly 10.
TEST_F(TweenTest, MoveFollowsTheEaseOnTheScaledClock) {
  auto t = tw::MoveLocal(go->transform(), {10, 0, 0}, 1.0f).SetEase(tw::Ease::Linear);
  Run(0.5);
  EXPECT_NEAR(go->transform()->localPosition().x, 5.0f, 1e-4f);
  engine::Time::timeScale = 0.5f;
  Run(0.4);  // 0.2 s of game time
  EXPECT_NEAR(go->transform()->localPosition().x, 7.0f, 1e-4f);
  engine::Time::timeScale = 1;
  Run(0.4);
  EXPECT_FLOAT_EQ(go->transform()->localPosition().x, 10.0f);
  EXPECT_FALSE(t.IsActive()) << "auto-kill frees a finished tween";
}

TEST_F(TweenTest, DefaultEaseIsOutQuadAndUnscaledIgnoresTimeScale) {
  float v = 0;
  // Sets no ease, so the default applies and half time gives 0.75, not 0.5. With the time scale at
  // 0, the value would stay at 0 if the tween followed the scaled clock.
  tw::To([&] { return v; }, [&](float x) { v = x; }, 1.0f, 1.0f).SetIgnoreTimeScale();
  engine::Time::timeScale = 0;
  Run(0.5);
  EXPECT_NEAR(v, 0.75f, 1e-4f);
}

// The start value is read when the delay ends, not when the tween is made. From y = 2 with a
// relative 5, the target is 7, and halfway through it stands at 4.5. Reading it at creation would
// give 2.5 and 5.
TEST_F(TweenTest, DelayAndRelativeStartFromTheValueAtStart) {
  auto* tr = go->transform();
  tw::MoveLocalY(tr, 5, 1.0f).SetRelative().SetDelay(0.5f).SetEase(tw::Ease::Linear);
  Run(0.3);
  tr->set_localPosition({0, 2, 0});  // moved before the delay ends: the tween starts from here
  Run(0.2);
  Run(0.5);
  EXPECT_NEAR(tr->localPosition().y, 4.5f, 1e-4f);
  Run(0.6);
  EXPECT_NEAR(tr->localPosition().y, 7.0f, 1e-4f);
}

TEST_F(TweenTest, SequenceRunsStepsAndCallbacksInTimelineOrder) {
  auto* tr = go->transform();
  auto seq = tw::NewSequence();
  seq.Append(tw::MoveLocalX(tr, 1, 1.0f).SetEase(tw::Ease::Linear).OnComplete([&] { log.push_back("a done"); }))
      .AppendCallback([&] { log.push_back("cb"); })
      .AppendInterval(0.5f)
      .Append(tw::MoveLocalX(tr, 3, 1.0f).SetEase(tw::Ease::Linear))
      .Join(tw::Scale(tr, 2.0f, 0.5f).SetEase(tw::Ease::Linear))
      .InsertCallback(0.2f, [&] { log.push_back("insert"); })
      .OnComplete([&] { log.push_back("seq done"); });
  // The length is 1 + 0.5 + 1 = 2.5. The joined scale starts with the step appended before it, at
  // 1.5, and ends at 2.0, so it does not lengthen the sequence.
  EXPECT_FLOAT_EQ(seq.Duration(), 2.5f);
  Run(0.5);
  EXPECT_EQ(log, (std::vector<std::string>{"insert"}));
  EXPECT_NEAR(tr->localPosition().x, 0.5f, 1e-4f);
  Run(1.0);  // t = 1.5: in the interval
  EXPECT_EQ(log, (std::vector<std::string>{"insert", "a done", "cb"}));
  EXPECT_NEAR(tr->localPosition().x, 1.0f, 1e-4f);
  EXPECT_FLOAT_EQ(tr->localScale().x, 1.0f) << "the joined tween waits for its slot";
  Run(0.3);  // t = 1.8
  // The second move is 0.3 into its slot and began from the 1 that the first step left: 1 + 0.3 *
  // 2 = 1.6. The scale is 0.3 into 0.5 s, so 1 + 0.6 = 1.6 as well.
  EXPECT_NEAR(tr->localPosition().x, 1.6f, 1e-4f);
  EXPECT_NEAR(tr->localScale().x, 1.6f, 1e-4f);
  Run(0.8);
  EXPECT_NEAR(tr->localPosition().x, 3.0f, 1e-4f);
  EXPECT_NEAR(tr->localScale().x, 2.0f, 1e-4f);
  EXPECT_EQ(log.back(), "seq done");
  EXPECT_EQ(log.size(), 4u);
}

TEST_F(TweenTest, SequencesNestInsideSequences) {
  auto* tr = go->transform();
  auto inner = tw::NewSequence();
  inner.Append(tw::MoveLocalX(tr, 1, 1.0f).SetEase(tw::Ease::Linear)).AppendCallback([&] { log.push_back("inner"); });
  auto outer = tw::NewSequence();
  outer.Append(inner).Append(tw::MoveLocalX(tr, 3, 1.0f).SetEase(tw::Ease::Linear)).OnComplete([&] {
    log.push_back("outer");
  });
  EXPECT_EQ(tw::ActiveCount(), 1) << "the inner sequence no longer runs on its own";
  // Half a second past the inner sequence's 1 s slot: its callback has fired, and the second move
  // is halfway from 1 to 3, at 2.
  Run(1.5);
  EXPECT_NEAR(tr->localPosition().x, 2.0f, 1e-4f);
  EXPECT_EQ(log, (std::vector<std::string>{"inner"}));
  Run(0.6);
  EXPECT_EQ(log, (std::vector<std::string>{"inner", "outer"}));
  EXPECT_NEAR(tr->localPosition().x, 3.0f, 1e-4f);
}

TEST_F(TweenTest, LoopKinds) {
  struct Case {
    tw::LoopType type;
    int loops;
    double run;
    float expected;
    bool active;
  };
  // Each loop lasts 1 s and goes from 0 to 10. For the incremental case, 2.5 s means two full
  // loops worth 20 plus half of a third, so 25. The loop count -1 runs without end, and 10.3 s is
  // 0.3 into a loop.
  const Case cases[] = {
      {tw::LoopType::Restart, 2, 1.5, 5.0f, true},       // second loop, halfway
      {tw::LoopType::Yoyo, 2, 1.5, 5.0f, true},          // coming back
      {tw::LoopType::Yoyo, 2, 2.5, 0.0f, false},         // ends where it began
      {tw::LoopType::Incremental, 3, 2.5, 25.0f, true},  // third loop adds on top
      {tw::LoopType::Restart, -1, 10.3, 3.0f, true},     // forever
  };
  for (const auto& c : cases) {
    float v = 0;
    auto t = tw::To([&] { return v; }, [&](float x) { v = x; }, 10.0f, 1.0f)
                 .SetEase(tw::Ease::Linear)
                 .SetLoops(c.loops, c.type);
    Run(c.run);
    EXPECT_NEAR(v, c.expected, 1e-3f) << static_cast<int>(c.type) << " x" << c.loops;
    EXPECT_EQ(t.IsActive(), c.active);
    // Both lambdas hold references to this pass's v, so a tween still running has to be killed
    // before v goes out of scope.
    t.Kill();
  }
}

TEST_F(TweenTest, RestartLoopsOfASequenceReplayFromTheStart) {
  auto* tr = go->transform();
  int calls = 0;
  auto seq = tw::NewSequence();
  seq.Append(tw::MoveLocalY(tr, -20, 1.0f).SetEase(tw::Ease::Linear))
      .Append(tw::MoveLocalY(tr, 20, 1.0f).SetEase(tw::Ease::Linear))
      .AppendCallback([&] { ++calls; })
      .SetLoops(-1);
  Run(2.5);
  // One round takes 2 s, so 2.5 s is halfway through the first step again. The result of -10 shows
  // that the step restarts from 0; starting from the 20 where the round ended would give 0.
  EXPECT_NEAR(tr->localPosition().y, -10.0f, 1e-3f);
  Run(2.0);
  EXPECT_NEAR(tr->localPosition().y, -10.0f, 1e-3f);
  // The callback sits at the end of a round, so it has fired at 2 s and 4 s.
  EXPECT_EQ(calls, 2);
  EXPECT_TRUE(seq.IsPlaying());
}

// Kill(false) leaves x at the halfway 5 and skips OnComplete, while Kill(true) moves it to 10 and
// calls OnComplete. OnKill runs in both cases.
TEST_F(TweenTest, KillStopsWhereItStandsAndCompleteJumpsToTheEnd) {
  auto* tr = go->transform();
  for (bool complete : {false, true}) {
    tr->set_localPosition({});
    bool completed = false, killed = false;
    auto t = tw::MoveLocalX(tr, 10, 1.0f).SetEase(tw::Ease::Linear).OnComplete([&] { completed = true; }).OnKill([&] {
      killed = true;
    });
    Run(0.5);
    t.Kill(complete);
    EXPECT_NEAR(tr->localPosition().x, complete ? 10.0f : 5.0f, 1e-4f);
    EXPECT_EQ(completed, complete);
    EXPECT_TRUE(killed);
    EXPECT_FALSE(t.IsActive());
    Run(0.5);
    EXPECT_NEAR(tr->localPosition().x, complete ? 10.0f : 5.0f, 1e-4f) << "a killed tween stays still";
  }
}

TEST_F(TweenTest, KillByTargetAndAutoKillOff) {
  auto* other = engine::GameObject::Create("other");
  auto a = tw::Scale(go->transform(), 2.0f, 1.0f);
  auto b = tw::MoveLocalX(go->transform(), 2.0f, 1.0f);
  auto c = tw::Scale(other->transform(), 2.0f, 1.0f).SetAutoKill(false).SetEase(tw::Ease::Linear);
  Run(0.2);
  EXPECT_TRUE(tw::IsTweening(go->transform()));
  // Returns how many tweens it stopped: the scale and the move on this transform. The tween on the
  // other object is left running.
  EXPECT_EQ(tw::Kill(go->transform()), 2);
  EXPECT_FALSE(a.IsActive());
  EXPECT_FALSE(b.IsActive());
  EXPECT_FALSE(tw::IsTweening(go->transform()));
  Run(1.0);
  EXPECT_TRUE(c.IsActive()) << "auto-kill off keeps a finished tween";
  EXPECT_TRUE(c.IsComplete());
  // Restart writes the start value back at once, before a frame runs, so the scale reads 1 again.
  c.Restart();
  EXPECT_FLOAT_EQ(other->transform()->localScale().x, 1.0f);
  Run(0.5);
  EXPECT_NEAR(other->transform()->localScale().x, 1.5f, 1e-4f);
}

// A tween kept for replay (auto-kill off) runs its completion every time it ends; a completion
// that installs another or kills its own tween has the last word.
TEST_F(TweenTest, AKeptTweenCompletesOnEveryReplay) {
  std::vector<std::string> calls;
  auto kept = tw::MoveLocalX(go->transform(), 4.0f, 0.5f).SetAutoKill(false);
  kept.OnComplete([&] { calls.push_back("kept"); });
  auto swapping = tw::Delay(0.5f).SetAutoKill(false);
  // The lambda captures its own handle by value, so it can still use the tween inside the
  // callback. It needs mutable because the captured copy would otherwise be const.
  swapping.OnComplete([&, swapping]() mutable {
    calls.push_back("first");
    swapping.OnComplete([&] { calls.push_back("second"); });
  });
  auto killing = tw::Delay(0.5f).SetAutoKill(false);
  killing.OnComplete([&, killing]() mutable {
    calls.push_back("killing");
    killing.Kill();
  });
  for (int round = 0; round < 2; ++round) {
    Run(0.6);
    kept.Restart();
    swapping.Restart();
    killing.Restart();
  }
  Run(0.6);
  // The first run logs kept, first and killing. In the two later runs "second" has replaced
  // "first", and the killed tween stays silent despite the Restart call.
  EXPECT_EQ(calls, (std::vector<std::string>{"kept", "first", "killing", "kept", "second", "kept", "second"}));
  EXPECT_TRUE(kept.IsActive());
  EXPECT_FALSE(killing.IsActive());
  EXPECT_NEAR(go->transform()->localPosition().x, 4.0f, 1e-4f);
}

// Tweens are made and dropped all the time (a pulse at every hover of a drag, a fade at every turn
// of a banner) and the blocks of dropped ones are handed out again. Each new tween starts from its
// own settings and calls only its own callbacks, and a handle still held to an old tween keeps
// reading that tween.
TEST_F(TweenTest, TweensMadeAfterOthersWereDroppedStartClean) {
  auto* group = go->AddComponent<engine::CanvasGroup>();
  auto* tr = go->transform();
  tw::Tween held;
  for (int round = 0; round < 40; ++round) {
    SCOPED_TRACE(round);
    const float end = 1.5f + 0.1f * static_cast<float>(round);
    const bool replaced = round % 2 == 1;  // killed halfway, as a hover that moves on
    int completed = 0, killed = 0;
    tr->set_localScale({1, 1, 1});
    group->set_alpha(1);
    auto seq = tw::NewSequence();
    seq.Append(tw::Scale(tr, end, 0.2f).SetEase(tw::Ease::Linear));
    seq.Join(tw::Fade(group, 0.5f, 0.2f).SetEase(tw::Ease::Linear));
    seq.OnComplete([&completed] { ++completed; }).OnKill([&killed] { ++killed; });
    // Round 3 is one of those killed halfway. Its handle is kept through 36 later rounds to show
    // that reuse of dropped tweens does not change what it reports.
    if (round == 3) held = seq.SetId("kept");
    // Shorter than one 0.1 s frame, so it ends within either run. The checks on id, loops and
    // duration show that it has not inherited settings from a dropped tween.
    auto timer = tw::Delay(0.05f);
    EXPECT_TRUE(timer.id().empty());
    EXPECT_EQ(timer.CompletedLoops(), 0);
    EXPECT_FLOAT_EQ(timer.Duration(), 0.05f);
    Run(replaced ? 0.1 : 0.3);
    if (replaced) seq.Kill();
    // A replaced tween stops after 0.1 of its 0.2 s. In round 1 the end is 1.6, so the scale
    // stands at 1.3 and alpha at 0.75.
    EXPECT_NEAR(tr->localScale().x, replaced ? 1 + (end - 1) / 2 : end, 1e-4f);
    EXPECT_NEAR(group->alpha(), replaced ? 0.75f : 0.5f, 1e-4f);
    EXPECT_EQ(completed, replaced ? 0 : 1);
    EXPECT_EQ(killed, 1);
    EXPECT_FALSE(seq.IsActive());
    EXPECT_FALSE(timer.IsActive());
    Run(0.2);
    EXPECT_NEAR(tr->localScale().x, replaced ? 1 + (end - 1) / 2 : end, 1e-4f) << "a dropped tween moved";
  }
  EXPECT_EQ(held.id(), "kept");
  EXPECT_FALSE(held.IsActive());
  EXPECT_FLOAT_EQ(held.Duration(), 0.2f);
}

// Two cases: a lone tween whose target dies is dropped without its completion, while a sequence
// keeps its timeline and completes although its step has nothing left to move.
TEST_F(TweenTest, ATweenOnADestroyedTargetNeverTouchesIt) {
  bool completed = false;
  auto seqHost = engine::GameObject::Create("host");
  auto t = tw::MoveLocalX(go->transform(), 10, 1.0f).OnComplete([&] { completed = true; });
  auto seq = tw::NewSequence();
  bool seqDone = false;
  seq.Append(tw::Scale(seqHost->transform(), 3.0f, 0.5f)).OnComplete([&] { seqDone = true; });
  Run(0.2);
  engine::Object::Destroy(go);
  engine::Object::Destroy(seqHost);
  Run(0.2);
  EXPECT_FALSE(t.IsActive());
  t.Kill(true);  // completing a dead target's tween must not write to it either
  Run(1.0);
  EXPECT_FALSE(completed);
  EXPECT_TRUE(seqDone) << "the sequence skips the dead step and still ends";
}

TEST_F(TweenTest, PunchAndShakeEndWhereTheyBegan) {
  auto* tr = go->transform();
  tw::PunchScale(tr, {0.2f, 0.2f, 0}, 0.5f, 4, 1);
  Run(0.1);
  EXPECT_NE(tr->localScale().x, 1.0f);
  Run(0.5);
  EXPECT_FLOAT_EQ(tr->localScale().x, 1.0f);
  tw::ShakeScale(tr, 0.6f, 0.15f, 5, 0, true);
  float biggest = 0;
  // Samples the scale after every frame, because the shake returns to its start and a single check
  // at the end would not show the largest swing. The swing must be visible yet stay within the
  // strength of 0.15.
  for (int i = 0; i < 6; ++i) {
    RunFrames(1, 0.1);
    biggest = std::max(biggest, std::fabs(tr->localScale().x - 1));
  }
  Run(0.2);
  EXPECT_GT(biggest, 0.01f);
  EXPECT_LE(biggest, 0.15f + 1e-4f);
  EXPECT_FLOAT_EQ(tr->localScale().x, 1.0f);
}

class Waiter : public engine::MonoBehaviour {
 public:
  std::vector<std::string>* log = nullptr;
  // Takes the tween by value, so the coroutine frame holds its own handle while suspended. log has
  // to be set before the routine starts, as it is used without a null check.
  engine::Routine Run(tw::Tween t) {
    co_await t.Finished();
    log->push_back("resumed");
  }
};

TEST_F(TweenTest, RoutinesCanWaitForATween) {
  auto* w = go->AddComponent<Waiter>();
  w->log = &log;
  auto t = tw::Scale(go->transform(), 2.0f, 0.5f).OnComplete([&] { log.push_back("complete"); });
  w->StartCoroutine(w->Run(t));
  Run(0.3);
  EXPECT_TRUE(log.empty());
  Run(0.4);
  // The tween's own completion callback runs before the waiting routine resumes.
  EXPECT_EQ(log, (std::vector<std::string>{"complete", "resumed"}));
}

TEST_F(TweenTest, CallbacksMayKillAndCreateTweens) {
  float v = 0, w = 0;
  auto a = tw::To([&] { return v; }, [&](float x) { v = x; }, 1.0f, 0.2f);
  // Kills all tweens from inside one tween's completion, then starts another. The new one comes
  // after KillAll, so it must survive and bring w to 1 in the second run.
  a.OnComplete([&] {
    tw::KillAll();
    tw::To([&] { return w; }, [&](float x) { w = x; }, 1.0f, 0.2f);
  });
  Run(0.3);
  Run(0.3);
  EXPECT_FLOAT_EQ(v, 1.0f);
  EXPECT_FLOAT_EQ(w, 1.0f);
  EXPECT_EQ(tw::ActiveCount(), 0);
}

}  // namespace

namespace {

TEST_F(TweenTest, WidgetTweensFadeAndTint) {
  auto* ui = engine::GameObject::Create("panel", true);
  auto* group = ui->AddComponent<engine::CanvasGroup>();
  auto* image = ui->AddComponent<engine::Image>();
  tw::Fade(group, 0.0f, 1.0f).SetEase(tw::Ease::Linear);
  // The image starts white, so after half the time red has fallen from 1 to 0.5, while blue is 1
  // at both ends and does not move.
  tw::Colour(image, engine::Color(0, 0, 1, 1), 1.0f).SetEase(tw::Ease::Linear);
  Run(0.5);
  EXPECT_NEAR(group->alpha(), 0.5f, 1e-4f);
  EXPECT_NEAR(image->color.r, 0.5f, 1e-4f);
  EXPECT_NEAR(image->color.b, 1.0f, 1e-4f);
  // The target is the image component, not its object, so just the tint stops. The fade on the
  // same object's group carries on to 0, and red stays at 0.5.
  EXPECT_EQ(tw::Kill(image), 1);
  Run(0.6);
  EXPECT_FLOAT_EQ(group->alpha(), 0.0f);
  EXPECT_NEAR(image->color.r, 0.5f, 1e-4f);
}

}  // namespace
