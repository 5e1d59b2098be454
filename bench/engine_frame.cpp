// One frame of the runtime with 10,000 live behaviours against a plain loop of virtual calls over the
// same objects, and the heap allocations of an idle frame.
#include <benchmark/benchmark.h>

#define KASTEL_BENCH_COUNT_ALLOCATIONS
#include "BenchSupport.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <new>
#include <vector>

#include "engine/GameObject.h"
#include "engine/Runtime.h"

namespace {

std::atomic<long>& gAllocations = kastel::bench::Allocations();

class Spinner : public engine::MonoBehaviour {
 public:
  float angle = 0;
  void Update() override { angle += 1.0f; }
};

struct World {
  std::string dir;
  std::unique_ptr<engine::Runtime> rt;
  std::vector<Spinner*> spinners;
  explicit World(int n) {
    dir = (std::filesystem::temp_directory_path() / "kastel-bench-frame").string();
    std::filesystem::create_directories(dir);
    engine::RuntimeOptions o;
    o.profileDir = dir;
    o.virtualClock = true;
    o.logToFile = false;
    rt = std::make_unique<engine::Runtime>(o);
    for (int i = 0; i < n; ++i) spinners.push_back(engine::GameObject::Create("s")->AddComponent<Spinner>());
    rt->Step();
  }
  ~World() {
    rt.reset();
    std::filesystem::remove_all(dir);
  }
};

constexpr int kCount = 10000;

void BM_RuntimeFrame(benchmark::State& state) {
  World w(kCount);
  for (auto _ : state) w.rt->Step();
  state.counters["behaviours"] = kCount;
}
BENCHMARK(BM_RuntimeFrame)->Unit(benchmark::kMicrosecond);

void BM_PlainVirtualLoop(benchmark::State& state) {
  World w(kCount);
  std::vector<engine::MonoBehaviour*> list(w.spinners.begin(), w.spinners.end());
  for (auto _ : state) {
    for (auto* b : list) b->Update();
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_PlainVirtualLoop)->Unit(benchmark::kMicrosecond);

void BM_IdleFrameAllocations(benchmark::State& state) {
  World w(kCount);
  long total = 0;
  long frames = 0;
  for (auto _ : state) {
    long before = gAllocations.load();
    w.rt->Step();
    total += gAllocations.load() - before;
    frames++;
  }
  state.counters["allocs_per_frame"] = frames ? static_cast<double>(total) / frames : 0;
}
BENCHMARK(BM_IdleFrameAllocations)->Unit(benchmark::kMicrosecond);

}  // namespace


// Prints the ratio of the two timings after the usual table.
int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  struct Collect : benchmark::ConsoleReporter {
    double runtime = 0, plain = 0;
    void ReportRuns(const std::vector<Run>& runs) override {
      ConsoleReporter::ReportRuns(runs);
      for (auto& r : runs) {
        if (r.benchmark_name().find("BM_RuntimeFrame") == 0) runtime = r.GetAdjustedCPUTime();
        if (r.benchmark_name().find("BM_PlainVirtualLoop") == 0) plain = r.GetAdjustedCPUTime();
      }
    }
  } reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  if (reporter.plain > 0)
    std::printf("runtime frame / plain virtual loop = %.2fx (target: within 3x)\n", reporter.runtime / reporter.plain);
  benchmark::Shutdown();
  return 0;
}
