// The timer system's per-frame work with 200 running count-down timers that fire (intervals of
// 0.05-1 s, each re-armed by its own callback, so a few fire every frame), 100 date timers that
// wait, and per-second listeners. Each frame is the system's Update and LateUpdate with the
// frame's delta, as the runtime calls them; reported as min / median / max CPU time per frame,
// timers fired per frame and heap allocations per frame.
#include <benchmark/benchmark.h>

#define KASTEL_BENCH_COUNT_ALLOCATIONS
#include <functional>
#include <memory>
#include <vector>

#include "BenchSupport.h"
#include "core/TimerSystem.h"
#include "engine/Runtime.h"
#include "engine/Singletons.h"
#include "engine/Time.h"

namespace {

using Torvel::Timer::TimerSystem;

struct World : kastel::bench::ScratchRuntime {
  std::vector<engine::Subscription> subs;
  long fired = 0;
  World() : ScratchRuntime("timer") {
    auto* ts = TimerSystem::Instance();
    ts->InitSystem();
    for (int i = 0; i < 200; ++i) Arm(0.05f + 0.95f * static_cast<float>(i) / 199.0f);
    for (int i = 0; i < 100; ++i) TimerSystem::AddTimer(TimerSystem::UtcNow().AddDays(30), [] {});
    subs.push_back(ts->OnUpdatePerSecond.Add([] {}));
    subs.push_back(ts->OnLateUpdatePerSecond.Add([] {}));
    runtime->Step();
    runtime->Step();
  }
  // A timer that counts its firing and starts again with the same interval.
  void Arm(float interval) {
    TimerSystem::AddTimer(interval, [this, interval] {
      ++fired;
      Arm(interval);
    });
  }
  ~World() {
    subs.clear();
    runtime.reset();
    engine::SingletonRegistry::ResetAll();  // the next run starts from a fresh timer system
  }
};

void BM_TimerSystemFrame(benchmark::State& state) {
  World w;
  auto* ts = TimerSystem::Instance();
  kastel::bench::Samples frames;
  long firedBefore = w.fired;
  constexpr float kDelta = 1.0f / 60.0f;
  for (auto _ : state) {
    engine::Time::deltaTime = engine::Time::unscaledDeltaTime = kDelta;
    frames.Measure([&] {
      ts->Update();
      ts->AfterUpdate(kDelta);
    });
  }
  frames.Report(state, "", true);
  state.counters["fired_per_frame"] =
      frames.us.empty() ? 0 : static_cast<double>(w.fired - firedBefore) / static_cast<double>(frames.us.size());
  state.counters["timers"] = static_cast<double>(TimerSystem::activeTimerCount());
}
BENCHMARK(BM_TimerSystemFrame)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
