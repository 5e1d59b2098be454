// The tween stage with a board's worth of running tweens (looping scale bobs and flight
// sequences) against the same easing maths in a plain loop.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <vector>

#include "engine/GameObject.h"
#include "engine/Runtime.h"
#include "engine/tween/Targets.h"
#include "engine/tween/Tween.h"

namespace {

namespace tw = engine::tween;

struct World {
  std::string dir;
  std::unique_ptr<engine::Runtime> rt;
  std::vector<engine::Transform*> items;
  explicit World(int n) {
    dir = (std::filesystem::temp_directory_path() / "kastel-bench-tweens").string();
    std::filesystem::create_directories(dir);
    engine::RuntimeOptions o;
    o.profileDir = dir;
    o.virtualClock = true;
    o.headless = true;
    o.logToFile = false;
    rt = std::make_unique<engine::Runtime>(o);
    for (int i = 0; i < n; ++i) items.push_back(engine::GameObject::Create("item")->transform());
  }
  ~World() {
    tw::KillAll();
    rt.reset();
    std::filesystem::remove_all(dir);
  }
};

constexpr int kItems = 200;  // a full board's item views, each with two tweens

void BM_TweenStage(benchmark::State& state) {
  World w(kItems);
  for (auto* t : w.items) {
    tw::Scale(t, 1.1f, 1.0f).SetLoops(-1, tw::LoopType::Yoyo).SetEase(tw::Ease::InOutSine);
    auto seq = tw::NewSequence();
    seq.Append(tw::MoveLocalY(t, 20, 1.0f).SetEase(tw::Ease::InQuad))
        .Append(tw::MoveLocalY(t, -20, 1.0f).SetEase(tw::Ease::OutQuad))
        .AppendCallback([] {})
        .SetLoops(-1);
  }
  for (auto _ : state) tw::Update(1.0f / 60, 1.0f / 60);
  state.counters["tweens"] = kItems * 2;
}
BENCHMARK(BM_TweenStage)->Unit(benchmark::kMicrosecond);

void BM_PlainEasingLoop(benchmark::State& state) {
  World w(kItems);
  float t = 0;
  for (auto _ : state) {
    t += 1.0f / 60;
    float f = t - static_cast<int>(t);
    for (auto* tr : w.items) {
      float s = 1 + 0.1f * tw::Evaluate(tw::Ease::InOutSine, f);
      tr->set_localScale({s, s, s});
      auto p = tr->localPosition();
      p.y = 20 * tw::Evaluate(tw::Ease::InQuad, f);
      tr->set_localPosition(p);
    }
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_PlainEasingLoop)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  struct Collect : benchmark::ConsoleReporter {
    double tweens = 0, plain = 0;
    void ReportRuns(const std::vector<Run>& runs) override {
      ConsoleReporter::ReportRuns(runs);
      for (auto& r : runs) {
        if (r.benchmark_name().find("BM_TweenStage") == 0) tweens = r.GetAdjustedCPUTime();
        if (r.benchmark_name().find("BM_PlainEasingLoop") == 0) plain = r.GetAdjustedCPUTime();
      }
    }
  } reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  if (reporter.plain > 0)
    std::printf("tween stage / plain easing loop = %.2fx; tween stage %.1f us per frame (frame budget 1000 us)\n",
                reporter.tweens / reporter.plain, reporter.tweens);
  benchmark::Shutdown();
  return 0;
}
