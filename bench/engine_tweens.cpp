// The tween stage with a board's worth of running tweens against a hand-written loop doing the same
// animation: per item a scale bob to 1.1 (1 s, InOutSine, yoyo forever) and a looping sequence that
// moves local y to 20 (1 s, InQuad), then to -20 (1 s, OutQuad), then calls back. The hand loop does
// the stage's work item by item (its own clocks, both curves evaluated, both values written, its own
// callback), so the ratio is the stage's overhead. Both sides advance the same frames in turn within
// one run, so they see the same machine; min, median and max per frame and the ratio of the medians
// are reported.
#include <cmath>
#include <functional>
#include <vector>

#include <benchmark/benchmark.h>

#include "BenchSupport.h"
#include "engine/GameObject.h"
#include "engine/Runtime.h"
#include "engine/tween/Ease.h"
#include "engine/tween/Targets.h"
#include "engine/tween/Tween.h"

namespace {

namespace tw = engine::tween;

constexpr int kItems = 200;  // a full board's item views, each with two tweens
constexpr float kDelta = 1.0f / 60.0f;

struct World : kastel::bench::ScratchRuntime {
  std::vector<engine::Transform*> tweened, byHand;
  World() : ScratchRuntime("tweens") {
    for (int i = 0; i < kItems; ++i) {
      tweened.push_back(engine::GameObject::Create("tweened")->transform());
      byHand.push_back(engine::GameObject::Create("by-hand")->transform());
    }
  }
  ~World() { tw::KillAll(); }
};

// The same animation by hand, with the same work per item as the stage: each item keeps its own
// two clocks (the bob and the sequence), advances them, evaluates both curves and writes both
// values, and calls its own callback when its sequence wraps.
struct HandAnimation {
  struct Item {
    float bob = 0, seq = 0;
    std::function<void()> onLoop = [] {};
  };
  std::vector<Item> items;
  explicit HandAnimation(size_t n) : items(n) {}
  void Step(const std::vector<engine::Transform*>& targets) {
    for (size_t i = 0; i < targets.size(); ++i) {
      Item& it = items[i];
      it.bob = std::fmod(it.bob + kDelta, 2.0f);
      float before = it.seq;
      it.seq = std::fmod(it.seq + kDelta, 3.0f);
      float phase = it.bob < 1 ? it.bob : 2 - it.bob;
      float s = 1 + 0.1f * tw::Evaluate(tw::Ease::InOutSine, phase);
      float y = it.seq < 1 ? 20 * tw::Evaluate(tw::Ease::InQuad, it.seq)
                           : (it.seq < 2 ? 20 - 40 * tw::Evaluate(tw::Ease::OutQuad, it.seq - 1) : -20.0f);
      engine::Transform* t = targets[i];
      t->set_localScale({s, s, s});
      engine::Vector3 p = t->localPosition();
      p.y = y;
      t->set_localPosition(p);
      if (it.seq < before) it.onLoop();
    }
  }
};

void BM_TweensAgainstHandLoop(benchmark::State& state) {
  World w;
  for (auto* t : w.tweened) {
    tw::Scale(t, 1.1f, 1.0f).SetLoops(-1, tw::LoopType::Yoyo).SetEase(tw::Ease::InOutSine);
    auto seq = tw::NewSequence();
    seq.Append(tw::MoveLocalY(t, 20, 1.0f).SetEase(tw::Ease::InQuad))
        .Append(tw::MoveLocalY(t, -20, 1.0f).SetEase(tw::Ease::OutQuad))
        .AppendInterval(1.0f)
        .AppendCallback([] {})
        .SetLoops(-1);
  }
  HandAnimation hand(w.byHand.size());
  kastel::bench::Paired(
      state, "tweens", [&] { tw::Update(kDelta, kDelta); }, "hand",
      [&] {
        hand.Step(w.byHand);
        benchmark::ClobberMemory();
      });
  state.counters["tweens"] = kItems * 2;
}
BENCHMARK(BM_TweensAgainstHandLoop)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
