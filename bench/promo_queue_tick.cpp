// The in-app message queue's once-a-second step with a full wait list and a current pack that is
// shown and still inside its window, so no pack changes: the step only looks. Reported as min /
// median / max CPU time per step and heap allocations per step (the target is none).
#include <benchmark/benchmark.h>

#define KASTEL_BENCH_COUNT_ALLOCATIONS
#include <string>

#include "BenchSupport.h"
#include "engine/Singletons.h"
#include "promo/InAppMessageSystemBase.h"

namespace {

struct Queue : InAppMessageSystemBase {
  bool TryShowPackUIAuto() override { return true; }
};

std::string Offer(const std::string& id) {
  return "{\"id\":\"" + id + "\",\"title\":\"" + id +
         "\",\"action\":\"game://inappmessage?type=free&lt=86400&rewards=gems:5,coins:10\"}";
}

struct World : kastel::bench::ScratchRuntime {
  Queue queue;
  World() : ScratchRuntime("promo-queue") {
    kastel::bench::StartNativeAndFacade(*this);
    queue.InitSystem();
    queue.ParsePackData(Offer("current"));
    queue.TryRefreshCurrentPackData();
    queue.SetPackShow("current");
    for (int i = 0; i < 5; ++i) queue.ParsePackData(Offer("waiting" + std::to_string(i)));
  }
  ~World() {
    runtime.reset();
    native::Uninstall();
    engine::SingletonRegistry::ResetAll();
  }
};

void BM_InAppMessageQueueStep(benchmark::State& state) {
  World w;
  kastel::bench::Samples steps;
  for (auto _ : state) steps.Measure([&] { w.queue.TryRefreshCurrentPackData(); });
  steps.Report(state, "", true);
  state.counters["waiting"] = w.queue.PackDataWaitList() ? static_cast<double>(w.queue.PackDataWaitList()->size()) : 0;
  state.counters["has_current"] = w.queue.CurrentPackData() ? 1 : 0;
}
BENCHMARK(BM_InAppMessageQueueStep)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
