// The timer system's per-frame work with 200 running timers and per-second listeners: its time per
// frame and its heap allocations per frame (expected 0).
#include <benchmark/benchmark.h>

#define KASTEL_BENCH_COUNT_ALLOCATIONS
#include "BenchSupport.h"

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <new>
#include <vector>

#include "core/TimerSystem.h"
#include "engine/Runtime.h"
#include "engine/Singletons.h"

namespace {
std::atomic<long>& gAllocations = kastel::bench::Allocations();
}  // namespace


namespace {

using Torvel::Timer::TimerSystem;

struct World {
  std::string dir;
  std::unique_ptr<engine::Runtime> rt;
  std::vector<engine::Subscription> subs;
  World() {
    dir = (std::filesystem::temp_directory_path() / "kastel-bench-timer").string();
    std::filesystem::create_directories(dir);
    engine::RuntimeOptions o;
    o.profileDir = dir;
    o.virtualClock = true;
    o.logToFile = false;
    rt = std::make_unique<engine::Runtime>(o);
    auto* ts = TimerSystem::Instance();
    ts->InitSystem();
    for (int i = 0; i < 100; ++i) {
      TimerSystem::AddTimer(1e9f, [] {});
      TimerSystem::AddTimer(TimerSystem::UtcNow().AddDays(30), [] {});
    }
    subs.push_back(ts->OnUpdatePerSecond.Add([] {}));
    subs.push_back(ts->OnLateUpdatePerSecond.Add([] {}));
    rt->Step();
    rt->Step();
  }
  ~World() {
    subs.clear();
    rt.reset();
    engine::SingletonRegistry::ResetAll();  // the next run starts from a fresh timer system
    std::filesystem::remove_all(dir);
  }
};

void BM_TimerSystemFrame(benchmark::State& state) {
  World w;
  auto* ts = TimerSystem::Instance();
  long total = 0, frames = 0;
  for (auto _ : state) {
    long before = gAllocations.load();
    ts->Update();
    ts->AfterUpdate(1.0f / 60.0f);
    total += gAllocations.load() - before;
    ++frames;
  }
  state.counters["timers"] = static_cast<double>(TimerSystem::activeTimerCount());
  state.counters["allocs_per_frame"] = frames ? static_cast<double>(total) / frames : 0;
}
BENCHMARK(BM_TimerSystemFrame)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
