/*
 * Checks how coroutines, tasks, posted calls and Invoke timers wait, resume and end. Routines are
 * started on the fixture's host component and stepped with RunFrames or Advance, and tests record
 * progress in counters, flags or the fixture's log. Much depends on captures: a coroutine lambda
 * reads them through its closure at every resume, so the closure and the variables it refers to
 * must outlive the waiting routine.
 */
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/Debug.h"
#include "engine/GameObject.h"
#include "engine/MainThread.h"
#include "engine/Routine.h"
#include "engine/Task.h"
#include "engine/Time.h"
#include "harness/Harness.h"

using namespace engine;

namespace {

// Adds nothing of its own: StartCoroutine and Invoke are called on a component, so the tests need
// one to call them on.
class Host : public MonoBehaviour {};

class Routines : public kastel::test::EngineTest {
 protected:
  Host* host = nullptr;
  std::vector<std::string> log;
  void SetUp() override {
    EngineTest::SetUp();
    host = GameObject::Create("host")->AddComponent<Host>();
  }
};

TEST_F(Routines, FirstStepRunsAtStartThenOneStepPerFrame) {
  int steps = 0;
  // Kept in a named variable because the coroutine reaches steps through this closure after each
  // wait. Calling a temporary lambda would leave it with a dead closure by the first frame.
  auto r = [&]() -> Routine {
    steps++;
    co_await NextFrame{};
    steps++;
    co_await NextFrame{};
    steps++;
  };
  Coroutine c = host->StartCoroutine(r());
  EXPECT_EQ(steps, 1);
  EXPECT_TRUE(c.running());
  RunFrames(1);
  EXPECT_EQ(steps, 2);
  RunFrames(1);
  EXPECT_EQ(steps, 3);
  EXPECT_FALSE(c.running());
}

TEST_F(Routines, SecondsAreScaledRealtimeIsNot) {
  bool scaled = false, real = false;
  auto routine0 = [&]() -> Routine {
    co_await WaitForSeconds{1.0f};
    scaled = true;
  };
  host->StartCoroutine(routine0());
  auto routine1 = [&]() -> Routine {
    co_await WaitForSecondsRealtime{1.0f};
    real = true;
  };
  host->StartCoroutine(routine1());
  Time::timeScale = 0.5f;
  // 1.05 real seconds are only 0.525 scaled ones. One more real second brings the scaled total to
  // 1.025, past the wait of 1.
  Advance(1.05);
  EXPECT_TRUE(real);
  EXPECT_FALSE(scaled);
  Advance(1.0);
  EXPECT_TRUE(scaled);
}

TEST_F(Routines, ZeroTimeScaleFreezesScaledWaitsOnly) {
  bool scaled = false;
  auto routine2 = [&]() -> Routine {
    co_await WaitForSeconds{0.1f};
    scaled = true;
  };
  host->StartCoroutine(routine2());
  Time::timeScale = 0;
  Advance(5);
  EXPECT_FALSE(scaled);
  EXPECT_FLOAT_EQ(Time::deltaTime, 0);
  EXPECT_GT(Time::unscaledDeltaTime, 0);
}

TEST_F(Routines, UntilWhileAndNested) {
  bool ready = false;
  auto inner = [&]() -> Routine {
    log.push_back("inner-start");
    co_await WaitUntil{[&] { return ready; }};
    log.push_back("inner-end");
  };
  auto routine3 = [&]() -> Routine {
    log.push_back("outer-start");
    // Starts the inner routine at once and suspends the outer one until it ends, so both start
    // entries are logged before any frame.
    co_await inner();
    log.push_back("outer-after-inner");
    co_await WaitWhile{[&] { return ready; }};
    log.push_back("outer-end");
  };
  host->StartCoroutine(routine3());
  RunFrames(3);
  EXPECT_EQ(log, (std::vector<std::string>{"outer-start", "inner-start"}));
  ready = true;
  // In this single frame the inner routine ends, the outer one carries on and then stops at
  // WaitWhile, because ready is still true.
  RunFrames(1);
  EXPECT_EQ(log.back(), "outer-after-inner");
  ready = false;
  RunFrames(1);
  EXPECT_EQ(log.back(), "outer-end");
}

TEST_F(Routines, NestedRoutineThatFinishesAtOnceContinuesTheParent) {
  auto quick = [&]() -> Routine {
    log.push_back("quick");
    co_return;
  };
  auto routine4 = [&]() -> Routine {
    co_await quick();
    co_await quick();
    log.push_back("done");
  };
  host->StartCoroutine(routine4());
  // No frame is stepped: a nested routine that never waits hands control straight back to its
  // parent.
  EXPECT_EQ(log, (std::vector<std::string>{"quick", "quick", "done"}));
}

TEST_F(Routines, StopByHandleAndOnHostDestroyAndDeactivate) {
  int a = 0, b = 0, c = 0;
  // The frame stores the reference and not a copy, so the counters must outlive the routines. Each
  // counter gets one step at the start and one per frame, hence 3 after two frames.
  auto counter = [](int& n) -> Routine {
    for (;;) {
      n++;
      co_await NextFrame{};
    }
  };
  Coroutine ha = host->StartCoroutine(counter(a));
  auto* other = GameObject::Create("other")->AddComponent<Host>();
  other->StartCoroutine(counter(b));
  auto* third = GameObject::Create("third")->AddComponent<Host>();
  third->StartCoroutine(counter(c));
  RunFrames(2);
  EXPECT_EQ(a, 3);
  host->StopCoroutine(ha);
  Object::Destroy(other->gameObject());
  third->gameObject()->SetActive(false);
  RunFrames(3);
  EXPECT_EQ(a, 3);
  EXPECT_LE(b, 4);  // destroyed at the end of the frame it was asked in
  int bAfter = b;
  RunFrames(2);
  EXPECT_EQ(b, bAfter);
  EXPECT_EQ(c, 3);
  third->gameObject()->SetActive(true);  // reactivating does not bring routines back
  RunFrames(2);
  EXPECT_EQ(c, 3);
}

TEST_F(Routines, RoutineMayStopItsOwnHost) {
  auto routine5 = [&]() -> Routine {
    co_await NextFrame{};
    // Runs while this very routine is executing. A coroutine frame may be destroyed only while
    // suspended, so it has to last until the next co_await; it must not resume after that, and the
    // routine count must drop to 0.
    Object::DestroyImmediate(host->gameObject());
    co_await NextFrame{};
    log.push_back("never");
  };
  host->StartCoroutine(routine5());
  RunFrames(4);
  EXPECT_TRUE(log.empty());
  EXPECT_EQ(runtime().routineCount(), 0u);
}

TEST_F(Routines, ErrorInRoutineIsLoggedAndStopsIt) {
  std::vector<std::string> errors;
  auto sub = Debug::logMessageReceived().Add([&](LogType t, const std::string& m) {
    if (t == LogType::Exception) errors.push_back(m);
  });
  auto bad = []() -> Routine {
    co_await NextFrame{};
    // Thrown in the nested routine after a wait, so it surfaces during a frame. It ends the outer
    // routine too, and is logged once, not once per level.
    throw std::runtime_error("boom");
  };
  auto routine6 = [&]() -> Routine {
    co_await bad();
    log.push_back("after");
  };
  host->StartCoroutine(routine6());
  RunFrames(2);
  EXPECT_EQ(errors, (std::vector<std::string>{"boom"}));
  EXPECT_TRUE(log.empty());
}

TEST_F(Routines, InactiveHostRefusesToStart) {
  host->gameObject()->SetActive(false);
  // The refused start gives back an empty handle. This lambda has no captures, so its coroutine
  // never needs the closure again.
  Coroutine c = host->StartCoroutine([]() -> Routine { co_await NextFrame{}; }());
  EXPECT_FALSE(c);
}

TEST_F(Routines, TaskDelayResumesOnMainThreadAfterClockTime) {
  std::vector<int> order;
  auto work = [&]() -> Task<int> {
    order.push_back(1);
    co_await Delay{100};
    order.push_back(2);
    co_return 7;
  };
  auto outer = [&]() -> Task<> {
    int v = co_await work();
    order.push_back(v);
  };
  // The task runs up to its first wait during the call. Three frames of 20 ms make 60 ms, short of
  // the 100; six make 120, so the delay ends and the 7 returned by work reaches outer.
  Task<> t = outer();
  EXPECT_EQ(order, (std::vector<int>{1}));
  RunFrames(3, 0.02);  // 60 ms
  EXPECT_EQ(order, (std::vector<int>{1}));
  RunFrames(3, 0.02);
  EXPECT_EQ(order, (std::vector<int>{1, 2, 7}));
  EXPECT_TRUE(t.done());
}

TEST_F(Routines, PendingTaskIsFreedWithTheRuntime) {
  // Left waiting on purpose: the sanitizer build fails this test if the frame leaks.
  auto waiter = [&]() -> Task<> {
    co_await Delay{100000};
    log.push_back("never");
  };
  waiter();
  RunFrames(1);
  EXPECT_TRUE(log.empty());
}

TEST_F(Routines, MainThreadPostRunsInOrderOfDueTime) {
  // Posted first but due at 50 ms, so "a" overtakes it. "b" and "c" are due together and keep the
  // order they were posted in.
  MainThread::Post([&] { log.push_back("b"); }, 50);
  MainThread::Post([&] { log.push_back("a"); }, 0);
  MainThread::Post([&] { log.push_back("c"); }, 50);
  RunFrames(1, 0.01);
  EXPECT_EQ(log, (std::vector<std::string>{"a"}));
  RunFrames(5, 0.01);
  EXPECT_EQ(log, (std::vector<std::string>{"a", "b", "c"}));
}

TEST_F(Routines, InvokeAndRepeating) {
  int once = 0, rep = 0;
  host->Invoke([&] { once++; }, 0.5f);
  host->InvokeRepeating([&] { rep++; }, 0.1f, 0.2f);
  // In one second the repeating call fires at 0.1, 0.3, 0.5, 0.7 and 0.9, which is five times; the
  // next would be at 1.1.
  Advance(1.0, 0.05);
  EXPECT_EQ(once, 1);
  EXPECT_EQ(rep, 5);
  host->CancelInvoke();
  Advance(1.0, 0.05);
  EXPECT_EQ(rep, 5);
}

}  // namespace
