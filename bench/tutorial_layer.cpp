// What the tutorial layer adds to a frame: the first board of a fresh profile with its guide on the
// drag step (dim, hole images, dialog, the hand's loop) against the same board once the guide has
// ended, measured in turn in one run. Each side reports CPU time per frame (min, median, max) and
// allocations; `layer_us` is the difference of the medians.
//   guide/headless   a frame as the headless program runs it (drawn only where it changed)
//   guide/drawn      every frame drawn offscreen at 1080x1920 by the software renderer
#include <benchmark/benchmark.h>

#define KASTEL_BENCH_COUNT_ALLOCATIONS
#include <cstdlib>
#include <string>

#include "BenchSupport.h"
#include "engine/render/Renderer.h"
#include "engine/ui/UI.h"
#include "engine/ui/UIRenderer.h"
#include "tutorial/UI_TutorManager.h"

namespace {

using kastel::bench::Samples;
using TorvelCore::UI_TutorManager;

int FrameCount() {
  const char* v = std::getenv("KASTEL_BENCH_FRAMES");
  return v && std::atoi(v) > 0 ? std::atoi(v) : 900;
}

void Frames(kastel::bench::BootedGame& g, Samples& s, int n, bool draw) {
  for (int i = 0; i < n; ++i)
    s.Measure([&] {
      g.runtime->Step();
      if (draw)
        if (engine::Renderer* r = engine::UI::renderer()) engine::UIRenderer::DrawAll(*r, engine::Color(0, 0, 0, 1));
    });
}

void GuideFrames(benchmark::State& state, bool draw) {
  kastel::bench::BootedGame g(kastel::bench::BootedGame::Profile("tutorial-layer"));
  if (!g.Boot()) {
    state.SkipWithError("loading did not finish");
    return;
  }
  UI_TutorManager* m = UI_TutorManager::Instance();
  for (int i = 0; i < 600 && m->GetCurrentRunningDataIndex() < 2; ++i) g.Frames(1);
  if (!m->IsTutoring() || m->GetCurrentRunningDataIndex() != 2) {
    state.SkipWithError("the first board's guide did not reach its drag step");
    return;
  }
  Samples with, without;
  for (auto _ : state) Frames(g, with, FrameCount(), draw);
  m->ForceEndTutor();
  g.Frames(60);
  for (int i = 0; i < static_cast<int>(state.iterations()); ++i) Frames(g, without, FrameCount(), draw);
  double layer = with.Median() - without.Median();
  with.Report(state, "guide_", true);
  without.Report(state, "plain_", true);
  state.counters["layer_us"] = layer;
}

void BM_GuideHeadless(benchmark::State& state) {
  GuideFrames(state, false);
}
void BM_GuideDrawn(benchmark::State& state) {
  GuideFrames(state, true);
}

}  // namespace

BENCHMARK(BM_GuideHeadless)->Name("guide/headless")->Iterations(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_GuideDrawn)->Name("guide/drawn")->Iterations(1)->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
