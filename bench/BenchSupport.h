#pragma once
// What several benchmarks set up the same way: a scratch runtime, the stand-in with the facade
// started, and a count of heap allocations. Each benchmark is one program, so the allocation
// counter's replacement operators are defined only where KASTEL_BENCH_COUNT_ALLOCATIONS is set.
#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <new>
#include <string>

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
