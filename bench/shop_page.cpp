// What a rebuild of the shop page costs on the booted game, with the shipped tables' stock:
//   BM_ShopPageRebuild  the container's rebuild run to its end (the sections filled from the stock,
//                       the price batch asked of billing, the layout rebuilt), in the two frames it
//                       spans; `frames_us` is what two frames cost without a rebuild, so the rebuild's
//                       own share is the difference
//   BM_ShopRegenerateAndRebuild  the day's regeneration of the whole stock followed by the rebuild
//   BM_ShopPageFirstBuild  the first build of the page on a freshly booted game (its sections are
//                       made when the player first comes to the shop, not at start-up)
// Each reports min / median / max over its runs (budget: regeneration and rebuild under 2 ms of CPU).
#include <filesystem>
#include <memory>
#include <string>

#include <benchmark/benchmark.h>

#include "BenchSupport.h"
#include "core/SystemMonoEvent.h"
#include "engine/Debug.h"
#include "engine/Runtime.h"
#include "engine/Singletons.h"
#include "engine/ui/UI.h"
#include "game/GameLoader.h"
#include "game/TimeManager.h"
#include "native/StandIn.h"
#include "shop/ShopSystem.h"
#include "shop/page/Page_Shop.h"
#include "shop/page/UI_ShopContainer.h"
#include "startup/GameBoot.h"

namespace {

struct Game {
  std::string dir;
  std::unique_ptr<engine::Runtime> rt;
  Game() {
    dir = (std::filesystem::temp_directory_path() / "kastel-bench-shop-page").string();
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    engine::SingletonRegistry::ResetAll();
    engine::RuntimeOptions o;
    o.profileDir = dir;
    o.assetsDir = KASTEL_ASSETS;
    o.virtualClock = true;
    o.headless = true;
    o.logToFile = false;
    rt = std::make_unique<engine::Runtime>(o);
    engine::Debug::SetEchoLevel(engine::LogType::Error);
    engine::UI::Attach(*rt);
    native::Install(dir);
    GameBoot::Start();
    for (int i = 0; i < 3600 && !GameLoader::IsLoadingFinish; ++i) rt->Step();
    for (int i = 0; i < 120; ++i) rt->Step();
  }
  ~Game() {
    rt->Quit();
    native::Uninstall();
    engine::UI::Detach();
    rt.reset();
    engine::SingletonRegistry::ResetAll();
    std::filesystem::remove_all(dir);
  }
  // Starts the page's rebuild and steps until it has ended.
  void Rebuild(UI_ShopContainer* c) {
    int32_t before = c->RebuildCount();
    // On the shared host, as the page does: the page may be out of view (the game opens on a board).
    Torvel::Common::SystemMonoEvent::Instance()->StartCoroutine(c->RefreshShopUI(0));
    for (int i = 0; i < 10 && c->RebuildCount() == before; ++i) rt->Step();
  }
};

void BM_ShopPageRebuild(benchmark::State& state) {
  Game g;
  Page_Shop* page = Page_Shop::Instance();
  if (!GameLoader::IsLoadingFinish || !page || !page->uI_ShopContainer) {
    state.SkipWithError("the shop page was not built");
    return;
  }
  UI_ShopContainer* c = page->uI_ShopContainer;
  g.Rebuild(c);  // sections made once; every later rebuild reuses them
  kastel::bench::Samples rebuilds, frames;
  for (auto _ : state) {
    rebuilds.Measure([&] { g.Rebuild(c); });
    frames.Measure([&] {
      g.rt->Step();
      g.rt->Step();
    });
  }
  rebuilds.Report(state);
  frames.Report(state, "frames_");
}
BENCHMARK(BM_ShopPageRebuild)->Unit(benchmark::kMillisecond)->Iterations(50);

void BM_ShopPageFirstBuild(benchmark::State& state) {
  kastel::bench::Samples builds;
  for (auto _ : state) {
    state.PauseTiming();
    auto g = std::make_unique<Game>();
    Page_Shop* page = Page_Shop::Instance();
    state.ResumeTiming();
    if (!GameLoader::IsLoadingFinish || !page || !page->uI_ShopContainer) {
      state.SkipWithError("the shop page is missing");
      return;
    }
    UI_ShopContainer* c = page->uI_ShopContainer;
    builds.Measure([&] { g->Rebuild(c); });
    state.PauseTiming();
    g.reset();
    state.ResumeTiming();
  }
  builds.Report(state);
}
BENCHMARK(BM_ShopPageFirstBuild)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_ShopRegenerateAndRebuild(benchmark::State& state) {
  Game g;
  Page_Shop* page = Page_Shop::Instance();
  if (!GameLoader::IsLoadingFinish || !page || !page->uI_ShopContainer) {
    state.SkipWithError("the shop page was not built");
    return;
  }
  UI_ShopContainer* c = page->uI_ShopContainer;
  g.Rebuild(c);
  ShopSystem& shop = ShopSystem::Instance();
  kastel::bench::Samples runs;
  for (auto _ : state) {
    // The stored date a day back makes the next regeneration due.
    shop.lastRefreshDateTime = TimeManager::ServerUtcNow().AddDays(-1);
    runs.Measure([&] {
      shop.TryRefreshAllData();
      g.Rebuild(c);
    });
  }
  runs.Report(state);
}
BENCHMARK(BM_ShopRegenerateAndRebuild)->Unit(benchmark::kMillisecond)->Iterations(50);

}  // namespace

BENCHMARK_MAIN();
