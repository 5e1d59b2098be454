// The tween stage with a board's worth of running tweens against a hand-written loop doing the same
// animation: per item a scale bob to 1.1 (1 s, InOutSine, yoyo forever) and a looping sequence that
// moves local y to 20 (1 s, InQuad), then to -20 (1 s, OutQuad), then calls back. Both sides advance
// the same frames in turn within one run, so they see the same machine; min and median per frame
// and the ratio of the medians are reported.
#include <benchmark/benchmark.h>

#include "BenchSupport.h"

#include <cmath>
#include <functional>
#include <vector>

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

// The same curves, evaluated from the elapsed time.
struct HandAnimation {
  float time = 0;
  std::function<void()> onLoop = [] {};
  void Step(const std::vector<engine::Transform*>& items) {
    float before = std::fmod(time, 3.0f);
    time += kDelta;
    float seq = std::fmod(time, 3.0f);
    bool wrapped = seq < before;
    float bob = std::fmod(time, 2.0f);
    float phase = bob < 1 ? bob : 2 - bob;
    float s = 1 + 0.1f * tw::Evaluate(tw::Ease::InOutSine, phase);
    float y = seq < 1 ? 20 * tw::Evaluate(tw::Ease::InQuad, seq)
                      : (seq < 2 ? 20 - 40 * tw::Evaluate(tw::Ease::OutQuad, seq - 1) : -20.0f);
    for (auto* t : items) {
      t->set_localScale({s, s, s});
      engine::Vector3 p = t->localPosition();
      p.y = y;
      t->set_localPosition(p);
      if (wrapped) onLoop();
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
  HandAnimation hand;
  kastel::bench::Paired(
      state, "tweens", [&] { tw::Update(kDelta, kDelta); },
      "hand", [&] {
        hand.Step(w.byHand);
        benchmark::ClobberMemory();
      });
  state.counters["tweens"] = kItems * 2;
}
BENCHMARK(BM_TweensAgainstHandLoop)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
