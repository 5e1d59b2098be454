// CPU cost of the start-up from a fresh profile to the end of loading on the virtual clock, and of
// one autosave (the 600 s duty) once the game runs.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <string>

#include "engine/Debug.h"
#include "engine/Runtime.h"
#include "engine/Singletons.h"
#include "game/Currencies.h"
#include "game/GameLoader.h"
#include "game/GameManager.h"
#include "native/StandIn.h"
#include "sdk/NuvaSdk.h"
#include "sdk/NuvaSdkBase.h"
#include "startup/GameBoot.h"

namespace {

struct Game {
  std::string dir;
  std::unique_ptr<engine::Runtime> rt;
  explicit Game(const char* name) {
    dir = (std::filesystem::temp_directory_path() / name).string();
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
    native::Install(dir);
    GameBoot::Start();
  }
  // Frames of 1/60 s until loading has finished; false after 60 s of game time.
  bool Boot() {
    for (int i = 0; i < 3600 && !GameLoader::IsLoadingFinish; ++i) rt->Step();
    return GameLoader::IsLoadingFinish;
  }
  ~Game() {
    rt->Quit();
    native::Uninstall();
    rt.reset();
    engine::SingletonRegistry::ResetAll();
    std::filesystem::remove_all(dir);
  }
};

void BM_BootFreshProfile(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    auto g = std::make_unique<Game>("kastel-bench-boot");
    state.ResumeTiming();
    if (!g->Boot()) state.SkipWithError("loading did not finish");
    state.PauseTiming();
    g.reset();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_BootFreshProfile)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_Autosave(benchmark::State& state) {
  Game g("kastel-bench-autosave");
  if (!g.Boot()) {
    state.SkipWithError("loading did not finish");
    return;
  }
  GameManager* gm = GameManager::Instance();
  for (auto _ : state) {
    // The 600 s duty: saves the board in play (none until the board registry is hooked in), then the
    // cloud and activity uploads.
    gm->countDown = 0;
    gm->LateTick(0);
  }
}
BENCHMARK(BM_Autosave)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
