// What the drawn pictures cost: the booted game's board drawn whole offscreen at 1080x1920 (the
// shipped layouts and art, every picture painted and cached, as each frame after the first pays):
//   BM_BoardArtFrame/guide    the first board a new player sees, the guide's dim and hand over it
//   BM_BoardArtFrame/starter  the same board of a player past the tutorials (no guide)
//   BM_BoardArtFrame/full     that player's board with all 56 cells filled (every state widget)
//   BM_FirstRasteriseAllItems every item of the art table's chains painted once from cold caches
// Frames report CPU time per frame as min / median / max (target: 3 ms).
#include <algorithm>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "BenchSupport.h"
#include "engine/Application.h"
#include "engine/render/ArtBook.h"
#include "engine/render/EmojiGlyphs.h"
#include "engine/render/Renderer.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/UI.h"
#include "engine/ui/UIRenderer.h"

namespace {

std::vector<std::string> ItemKeys() {
  std::vector<std::string> keys;
  for (auto& [chain, levels] : engine::ArtBook::Chains())
    for (int l = 1; l <= levels; ++l) keys.push_back("Items[" + chain + "_" + std::to_string(l) + "]");
  return keys;
}

enum Scene { kGuide, kStarter, kFull };

void BM_BoardArtFrame(benchmark::State& state) {
  const auto scene = static_cast<Scene>(state.range(0));
  using kastel::bench::BootedGame;
  BootedGame g(scene == kGuide ? BootedGame::Profile("art-guide") : kastel::bench::PastTheTutorials("art-board"));
  if (!g.Boot() || !MergeController::Current() || !MergeController::Current()->gameObject()->activeInHierarchy()) {
    state.SkipWithError("the first start did not show the board");
    return;
  }
  if (scene == kFull && !kastel::bench::FillShownBoard()) {
    state.SkipWithError("the board could not be filled");
    return;
  }
  g.Frames(600);  // pop-ins, the guide's steps and the first hints done
  auto r = engine::Renderer::CreateOffscreen(1080, 1920);
  auto draw = [&] { engine::UIRenderer::DrawAll(*r, engine::Color::black()); };
  for (int i = 0; i < 3; ++i) draw();  // pictures painted, glyphs and uploads settle
  // KASTEL_BENCH_SHOT=dir keeps a picture of each scene for looking at.
  static const char* names[] = {"guide", "starter", "full"};
  if (const char* dir = std::getenv("KASTEL_BENCH_SHOT"))
    r->SavePng(std::string(dir) + "/board_art_" + names[scene] + ".png");
  kastel::bench::Samples frames;
  // The game moves on a frame between draws (the guide's items pulse), so each draw lays what a
  // player sees next rather than the very same picture again.
  for (auto _ : state) {
    g.Frames(1);
    frames.Measure(draw);
  }
  frames.Report(state);
  state.counters["items"] = static_cast<double>(MergeController::Map()->itemDataDict.size());
}
BENCHMARK(BM_BoardArtFrame)->Arg(kGuide)->Arg(kStarter)->Arg(kFull)->Unit(benchmark::kMicrosecond)->Iterations(300);

void BM_FirstRasteriseAllItems(benchmark::State& state) {
  kastel::bench::ScratchRuntime scratch("art-raster");
  auto keys = ItemKeys();
  for (auto _ : state) {
    state.PauseTiming();
    engine::ArtBook::ClearCache();
    engine::EmojiGlyphs::ClearCache();
    state.ResumeTiming();
    // Pictures are painted when first used: reading the pixels paints them.
    for (auto& k : keys) benchmark::DoNotOptimize(engine::ArtBook::Picture(k)->texture->pixels().data());
  }
  state.counters["items"] = static_cast<double>(keys.size());
}
BENCHMARK(BM_FirstRasteriseAllItems)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
