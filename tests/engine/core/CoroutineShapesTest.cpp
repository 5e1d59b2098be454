// Ordinary coroutine shapes that a compiler has got wrong before (temporaries of a co_await
// destroyed twice, captured strings freed under a waiting routine). Run under ASan, a compiler
// that breaks one of them again fails here with a double free or a use after free.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/GameObject.h"
#include "engine/Routine.h"
#include "engine/Task.h"
#include "harness/Harness.h"

using namespace engine;

namespace {

// Long enough to live on the heap, so a lost or doubled copy shows under ASan.
const std::string kText = "a text long enough to leave the small-string buffer behind";

struct Probe {
  bool ready = false;  // what the waits wait for
  std::shared_ptr<int> token = std::make_shared<int>(7);
  std::vector<std::string> seen;  // what the routine saw after each wait
  bool finished = false;
};

struct Args {
  std::string text;
  std::shared_ptr<int> token;
};

struct Finished : AsyncOperation {
  explicit Finished(Probe& p) : probe(p) {}
  Probe& probe;
  bool isDone() const override { return probe.ready; }
};

std::function<bool()> MakePredicate(std::string text, std::shared_ptr<int> token, const Probe& p) {
  return [text, token, &p] { return p.ready && text == kText && *token == 7; };
}

Routine Child(Args a, Probe& p) {
  co_await NextFrame{};
  co_await WaitUntil{[&p] { return p.ready; }};
  p.seen.push_back(a.text + ":" + std::to_string(*a.token));
}

Task<std::string> DelayedText(Args a) {
  co_await Delay{200};
  co_return a.text;
}

Task<std::shared_ptr<int>> DelayedToken(std::shared_ptr<int> t) {
  co_await Yield{};
  co_return t;
}

Task<> TaskShapes(Probe& p) {
  std::string s = co_await DelayedText({kText, p.token});
  p.seen.push_back(s);
  std::shared_ptr<int> t = co_await DelayedToken(std::make_shared<int>(*p.token));
  p.seen.push_back(std::to_string(*t));
  // A task awaited as a temporary inside a larger expression.
  p.seen.push_back(co_await DelayedText(Args{std::string(kText), nullptr}) + "!");
  p.finished = true;
}

Routine RunTask(Probe& p) {
  Task<> t = TaskShapes(p);
  co_await WaitUntil{[&t] { return t.done(); }};
  t.result();
}

struct Shape {
  const char* name;
  Routine (*body)(Probe&);
  std::vector<std::string> expected;  // what `seen` holds at the end
};

const Shape kShapes[] = {
    {"PredicateCopiesStringAndSharedPtr",
     [](Probe& p) -> Routine {
       co_await WaitUntil{[s = kText, t = p.token, &p] { return p.ready && s == kText && *t == 7; }};
       co_await WaitWhile{[s = kText, t = p.token, &p] { return !p.ready || s != kText || *t != 7; }};
       p.seen.push_back(kText);
       p.finished = true;
     },
     {kText}},
    {"PredicateFromFactory",
     [](Probe& p) -> Routine {
       co_await WaitUntil{MakePredicate(kText, p.token, p)};
       p.seen.push_back("factory");
       p.finished = true;
     },
     {"factory"}},
    {"PredicateThroughStdFunction",
     [](Probe& p) -> Routine {
       std::function<bool()> pred = [s = kText, t = p.token, &p] { return p.ready && s == kText && *t == 7; };
       co_await WaitUntil{pred};
       co_await WaitUntil{std::move(pred)};
       p.seen.push_back("function");
       p.finished = true;
     },
     {"function"}},
    {"BracedAggregateToAwaitedRoutine",
     [](Probe& p) -> Routine {
       co_await Child({kText, p.token}, p);
       co_await Child(Args{kText + "2", std::make_shared<int>(8)}, p);
       p.finished = true;
     },
     {kText + ":7", kText + "2:8"}},
    {"WaitForAsyncOnFreshDerived",
     [](Probe& p) -> Routine {
       co_await WaitForAsync{std::make_shared<Finished>(p)};
       std::shared_ptr<const AsyncOperation> op = std::make_shared<Finished>(p);
       co_await WaitForAsync{op};
       p.seen.push_back("async");
       p.finished = true;
     },
     {"async"}},
    {"TaskValuesAndAggregateArguments", RunTask, {kText, "7", kText + "!"}},
};

class Host : public MonoBehaviour {};

class CoroutineShapes : public kastel::test::EngineTest, public ::testing::WithParamInterface<Shape> {};

TEST_P(CoroutineShapes, KeepTheirValuesAcrossWaits) {
  const Shape& shape = GetParam();
  Probe probe;
  Host* host = GameObject::Create("host")->AddComponent<Host>();
  Coroutine c = host->StartCoroutine(shape.body(probe));
  RunFrames(3);
  EXPECT_FALSE(probe.finished) << "the waits held nothing up";
  probe.ready = true;
  ASSERT_TRUE(RunUntil([&] { return !c.running(); }, 2.0));
  EXPECT_TRUE(probe.finished);
  EXPECT_EQ(probe.seen, shape.expected);
  // Every copy the waits made is gone, none twice.
  EXPECT_EQ(probe.token.use_count(), 1);
}

INSTANTIATE_TEST_SUITE_P(Shapes, CoroutineShapes, ::testing::ValuesIn(kShapes),
                         [](const ::testing::TestParamInfo<Shape>& i) { return std::string(i.param.name); });

}  // namespace
