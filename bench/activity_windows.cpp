// One second of the gift-card chains' checks as the play page makes them, with every chain configured
// to start five years back and repeat every day, so each window search walks the most occurrences it
// will meet: the window of each dated chain (game chain, chain 2, the jigsaw's notice form) and each
// chain's open test (both repeating chains, the message chain, the cross-promotion). Reported as
// min / median / max CPU time per second's checks and heap allocations (the target is none).
#include <benchmark/benchmark.h>

#define KASTEL_BENCH_COUNT_ALLOCATIONS
#include <string>

#include "BenchSupport.h"
#include "core/TimerSystem.h"
#include "engine/Singletons.h"
#include "events/ActivitySystem.h"
#include "events/ActivityUtils.h"
#include "events/Activity_CrossPromotion.h"
#include "events/Activity_CycleGift.h"
#include "events/CycleGiftChain.h"
#include "events/EventsSetup.h"
#include "sdk/RemoteConfigSystem.h"

namespace {

using namespace Torvel::Activity;
using engine::DateTimeOffset;

std::string Chain(const DateTimeOffset& start) {
  return "{\"notice\":\"" + start.ToString() + "\",\"start\":\"" + start.AddDays(0.1).ToString() + "\",\"end\":\"" +
         start.AddDays(0.9).ToString() +
         "\",\"cycle\":1,\"packages\":[{\"type\":\"free\",\"rewards\":[{\"name\":\"coins\",\"num\":1}]}]}";
}

struct World : kastel::bench::ScratchRuntime {
  DateTimeOffset start;
  World() : ScratchRuntime("activity-windows") {
    kastel::bench::StartNativeAndFacade(*this);
    start = Torvel::Timer::TimerSystem::ServerUtcNow().AddDays(-5 * 365 - 0.05);
    auto& cache = Torvel::RemoteConfig::RemoteConfigSystem::remoteConfigCacheDict();
    cache["activity_cyclegift2"] = Chain(start);
    cache["activity_cross_promotion"] = std::string("{\"duration\":600,\"app_info\":[{\"android\":\"a.b\"}]}");
    ActivitySystemOpenConfig list;
    ActivitySystem::Instance()->InitSystemAsync(&list, nullptr, nullptr);
    for (int i = 0; i < 600 && ActivitySystem::Instance()->InitState != ActivityModuleState::Success; ++i)
      runtime->Step(1.0 / 60.0);
    Activity_CycleGift3::Instance()->InitActivity(Chain(start));
    Activity_CrossPromotion::Instance()->SaveNewPromotion("a.b");
  }
  ~World() {
    runtime.reset();
    native::Uninstall();
    engine::SingletonRegistry::ResetAll();
  }
};

void BM_ActivityChecksPerSecond(benchmark::State& state) {
  World w;
  kastel::bench::Samples checks;
  CycleGiftChain* chains[] = {Activity_CycleGift3::Instance(), Activity_CycleGift2::Instance()};
  const DateTimeOffset notice = w.start, begin = w.start.AddDays(0.1), end = w.start.AddDays(0.9);
  int open = 0;
  for (auto _ : state) {
    open = 0;
    checks.Measure([&] {
      const DateTimeOffset now = Torvel::Timer::TimerSystem::ServerUtcNow();
      for (CycleGiftChain* c : chains) {
        DateTimeOffset n, s, e;
        open += ActivityUtils::TryCalculateActivityDate(now, notice, begin, end, c->ActivityConfig->Cycle, n, s, e);
        open += c->HasCycleGift();
      }
      DateTimeOffset n, s, e;
      open += ActivityUtils::TryCalculateActivityDate(now, notice, begin, end, 1, n, s, e);  // the jigsaw's form
      open += Activity_CycleGift::Instance()->HasCycleGift();
      open += Activity_CrossPromotion::Instance()->HasPromotion();
    });
  }
  checks.Report(state, "", true);
  state.counters["open"] = open;
  state.counters["chains_success"] = (chains[0]->InitState() == ActivityModuleState::Success) +
                                     (chains[1]->InitState() == ActivityModuleState::Success);
}
BENCHMARK(BM_ActivityChecksPerSecond)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
