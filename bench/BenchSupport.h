#pragma once
// What several benchmarks set up the same way: a scratch runtime, the stand-in with the facade
// started, and a count of heap allocations. Each benchmark is one program, so the allocation
// counter's replacement operators are defined only where KASTEL_BENCH_COUNT_ALLOCATIONS is set.
#include <benchmark/benchmark.h>
#include <time.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "engine/Component.h"
#include "engine/GameObject.h"
#include "engine/Routine.h"
#include "engine/Runtime.h"
#include "native/StandIn.h"
#include "sdk/NuvaSdkBase.h"

namespace kastel::bench {

// A headless runtime on a virtual clock and an empty profile folder, removed afterwards.
struct ScratchRuntime {
  std::string dir;
  std::unique_ptr<engine::Runtime> runtime;
  explicit ScratchRuntime(const std::string& name) {
    dir = (std::filesystem::temp_directory_path() / ("kastel-bench-" + name)).string();
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    engine::RuntimeOptions o;
    o.profileDir = dir;
    o.virtualClock = true;
    o.headless = true;
    o.logToFile = false;
    runtime = std::make_unique<engine::Runtime>(o);
  }
  ~ScratchRuntime() {
    runtime.reset();
    std::filesystem::remove_all(dir);
  }
};

// The stand-in on the runtime's profile and the facade's start-up run to its end.
inline void StartNativeAndFacade(ScratchRuntime& s) {
  native::Install(s.dir);
  auto* host = engine::GameObject::Create("bench-host")->AddComponent<engine::MonoBehaviour>();
  engine::Coroutine c = host->StartCoroutine(Torvel::NuvaSdk::Instance()->InitAsync());
  for (int i = 0; i < 2000 && c.running(); ++i) s.runtime->Step(1.0 / 60.0);
}

inline std::atomic<long>& Allocations() {
  static std::atomic<long> n{0};
  return n;
}

// CPU time of this thread (what a frame costs, whatever else the machine is doing).
inline double CpuSeconds() {
  timespec ts;
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

// Times of single runs, reported as min / median / max: a mean hides the spikes that matter.
struct Samples {
  std::vector<double> us;
  long allocations = 0;
  template <class F>
  double Measure(F&& f) {
    long a = Allocations().load(std::memory_order_relaxed);
    double t = CpuSeconds();
    f();
    double spent = (CpuSeconds() - t) * 1e6;
    allocations += Allocations().load(std::memory_order_relaxed) - a;
    us.push_back(spent);
    return spent;
  }
  double Median() {
    if (us.empty()) return 0;
    std::sort(us.begin(), us.end());
    return us[us.size() / 2];
  }
  // Counters `<prefix>min_us`, `<prefix>median_us`, `<prefix>max_us` (and allocations per run).
  void Report(benchmark::State& state, const std::string& prefix = "", bool withMax = true, bool withAllocs = false) {
    if (us.empty()) return;
    double median = Median();
    state.counters[prefix + "min_us"] = us.front();
    state.counters[prefix + "median_us"] = median;
    if (withMax) state.counters[prefix + "max_us"] = us.back();
    if (withAllocs) state.counters[prefix + "allocs_per_run"] = static_cast<double>(allocations) / us.size();
  }
};

// Two ways of doing the same work, run in turn within one benchmark so both see the same machine;
// reports each side's min and median and the ratio of the medians (a over b).
template <class A, class B>
void Paired(benchmark::State& state, const std::string& a, A&& runA, const std::string& b, B&& runB) {
  Samples sa, sb;
  for (auto _ : state) {
    sa.Measure(runA);
    sb.Measure(runB);
  }
  sa.Report(state, a + "_", false);
  sb.Report(state, b + "_", false);
  double mb = sb.Median();
  if (mb > 0) state.counters[a + "/" + b] = sa.Median() / mb;
}

}  // namespace kastel::bench

#ifdef KASTEL_BENCH_COUNT_ALLOCATIONS
void* operator new(std::size_t n) {
  kastel::bench::Allocations().fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(n ? n : 1)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
#endif
