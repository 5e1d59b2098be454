// The festivals and the combination gift on the booted game, started on Christmas Day 2023:
//   BM_FestivalRedeemShow  the Christmas redeem panel shown until its 15 milestone rows are built
//                          (hidden again between runs); `frames_us` is what the same number of
//                          frames costs with no panel shown, so the panel's own share is the
//                          difference (budget: 15 rows in at most 5 ms)
//   BM_PlayPageSecondChecks  what the play page asks each second of the festivals and the offer:
//                          open, end time and time left of the five festivals and the combination
//                          gift (budget: well under 50 us, no allocation)
// Each reports min / median / max over its runs.
#include <benchmark/benchmark.h>

#define KASTEL_BENCH_COUNT_ALLOCATIONS
#include "BenchSupport.h"
#include "engine/DateTime.h"
#include "events/festival/CombinatieGiftManager.h"
#include "events/festival/FestivalSystem.h"
#include "events/festival/UIPanel_FestivalRedeem.h"
#include "ui/UISystem.h"

namespace {

using kastel::bench::BootedGame;

// The game booted with its device clock on Christmas Day 2023.
std::unique_ptr<BootedGame> Boot() {
  engine::SingletonRegistry::ResetAll();
  auto g = std::make_unique<BootedGame>(BootedGame::Profile("festival"), false,
                                        engine::DateTime(2023, 12, 25, 12, 0, 0, engine::DateTimeKind::Utc).Ticks());
  if (!g->Boot()) return nullptr;
  g->Frames(120);
  return g;
}

UIPanel_FestivalRedeem* Shown() {
  UIPanelBase* p = nullptr;
  if (!UISystem::Instance()->TryGetUIOnlyOpen("UIPanel_FestivalRedeem", p)) return nullptr;
  auto* r = dynamic_cast<UIPanel_FestivalRedeem*>(p);
  return r && r->gameObject()->activeInHierarchy() ? r : nullptr;
}

void BM_FestivalRedeemShow(benchmark::State& state) {
  auto g = Boot();
  if (!g || !FestivalSystem::Instance().IsFestivalOpen(MergeLevelType::christmas)) {
    state.SkipWithError("the game did not boot inside the Christmas window");
    return;
  }
  int frames = 0;
  auto show = [&] {
    UISystem::Instance()->ShowUI(std::make_shared<UIPanelData_FestivalRedeem>(MergeLevelType::christmas));
    frames = 0;
    UIPanel_FestivalRedeem* p = nullptr;
    const FestivalRewardItem* before = nullptr;
    while (frames < 30) {
      g->Frames(1);
      ++frames;
      p = Shown();
      if (p && p->rewardDataList.size() == 15 && p->rewardDataList.front().get() != before) break;
    }
  };
  auto hide = [&] {
    if (UIPanel_FestivalRedeem* p = Shown()) UISystem::Instance()->HideUI(p);
    g->Frames(40);
  };
  show();
  hide();
  kastel::bench::Samples shows, idle;
  for (auto _ : state) {
    shows.Measure(show);
    int n = frames;
    hide();
    idle.Measure([&] { g->Frames(n); });
  }
  shows.Report(state);
  idle.Report(state, "frames_");
}
BENCHMARK(BM_FestivalRedeemShow)->Unit(benchmark::kMillisecond)->Iterations(30);

void BM_PlayPageSecondChecks(benchmark::State& state) {
  auto g = Boot();
  if (!g) {
    state.SkipWithError("the game did not boot");
    return;
  }
  const MergeLevelType festivals[] = {MergeLevelType::halloween, MergeLevelType::christmas, MergeLevelType::lover,
                                      MergeLevelType::thanksgiving, MergeLevelType::newYear};
  auto& f = FestivalSystem::Instance();
  auto& combo = CombinatieGiftManager::Instance();
  int64_t sink = 0;
  kastel::bench::Samples runs;
  for (auto _ : state) {
    runs.Measure([&] {
      for (MergeLevelType t : festivals) {
        if (f.IsFestivalOpen(t)) sink += f.GetFestivalEndTime(t).UtcTicks();
      }
      if (combo.IsOpen()) sink += combo.GetLeftTime();
    });
  }
  benchmark::DoNotOptimize(sink);
  runs.Report(state, "", true);
}
BENCHMARK(BM_PlayPageSecondChecks)->Unit(benchmark::kMicrosecond)->Iterations(1000);

}  // namespace

BENCHMARK_MAIN();
