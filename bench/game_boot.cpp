// What start-up costs, from nothing to the first drawn frame, and what one autosave costs.
//   BM_BootInProcess  runtime and UI set-up, the stand-in, the start-up loader run until loading
//                     finished, then the first frame drawn offscreen (1080x1920): CPU time per boot
//   BM_BootProcess    the kastel program itself on a fresh profile (headless, virtual time, until
//                     its first drawn frame is saved): the child's user + system CPU time
//   BM_Autosave       the 600 s duty of a running game plus the save of the main board with changed
//                     items and the frame's commit
// Each reports min / median / max over its runs (budget: start-up under 200 ms of CPU).
#include <benchmark/benchmark.h>

#include "BenchSupport.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "board/model/BoardServices.h"
#include "board/model/MergeItemData.h"
#include "board/model/MergeItemDefinition.h"
#include "board/model/MergeLevelManager.h"
#include "board/model/MergeMapData.h"
#include "engine/Debug.h"
#include "engine/Runtime.h"
#include "engine/Singletons.h"
#include "engine/render/Renderer.h"
#include "engine/ui/UI.h"
#include "engine/ui/UIRenderer.h"
#include "game/GameLoader.h"
#include "game/GameManager.h"
#include "native/StandIn.h"
#include "startup/GameBoot.h"

extern char** environ;

namespace {

std::string FreshDir(const char* name) {
  std::string dir = (std::filesystem::temp_directory_path() / name).string();
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  return dir;
}

struct Game {
  std::string dir;
  std::unique_ptr<engine::Runtime> rt;
  // Everything up to the start-up loader, as the program does it.
  explicit Game(const char* name) : dir(FreshDir(name)) {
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
  }
  // Frames of 1/60 s until loading has finished; false after 60 s of game time.
  bool Boot() {
    for (int i = 0; i < 3600 && !GameLoader::IsLoadingFinish; ++i) rt->Step();
    return GameLoader::IsLoadingFinish;
  }
  ~Game() {
    rt->Quit();
    native::Uninstall();
    engine::UI::Detach();
    rt.reset();
    engine::SingletonRegistry::ResetAll();
    std::filesystem::remove_all(dir);
  }
};

void BM_BootInProcess(benchmark::State& state) {
  kastel::bench::Samples boots;
  for (auto _ : state) {
    std::unique_ptr<Game> g;
    bool ok = false;
    boots.Measure([&] {
      g = std::make_unique<Game>("kastel-bench-boot");
      ok = g->Boot();
      auto r = engine::Renderer::CreateOffscreen(1080, 1920);
      if (r) engine::UIRenderer::DrawAll(*r, engine::Color::black());
    });
    if (!ok) state.SkipWithError("loading did not finish");
    state.PauseTiming();
    g.reset();
    state.ResumeTiming();
  }
  boots.Report(state);
}
BENCHMARK(BM_BootInProcess)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_BootProcess(benchmark::State& state) {
  kastel::bench::Samples boots;
  for (auto _ : state) {
    std::string dir = FreshDir("kastel-bench-process");
    std::string shot = dir + "/first.png";
    std::vector<std::string> args = {KASTEL_EXE, "--profile", dir, "--headless", "--virtual-time",
                                     "--frames", "1", "--screenshot", shot};
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    // The program's log would drown the table.
    posix_spawn_file_actions_t quiet;
    posix_spawn_file_actions_init(&quiet);
    posix_spawn_file_actions_addopen(&quiet, 2, "/dev/null", O_WRONLY, 0);
    int rc = posix_spawn(&pid, KASTEL_EXE, &quiet, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&quiet);
    if (rc != 0) {
      state.SkipWithError("can't start the kastel program");
      break;
    }
    int status = 0;
    rusage use{};
    wait4(pid, &status, 0, &use);
    double us = (use.ru_utime.tv_sec + use.ru_stime.tv_sec) * 1e6 + use.ru_utime.tv_usec + use.ru_stime.tv_usec;
    boots.us.push_back(us);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || !std::filesystem::exists(shot))
      state.SkipWithError("the program failed or drew no frame");
    std::filesystem::remove_all(dir);
  }
  boots.Report(state);
}
BENCHMARK(BM_BootProcess)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_Autosave(benchmark::State& state) {
  Game g("kastel-bench-autosave");
  if (!g.Boot()) {
    state.SkipWithError("loading did not finish");
    return;
  }
  MergeMapData* board = MergeLevelManager::Instance().GetMapData("MergeMapConfig");
  if (!board) {
    state.SkipWithError("no main board");
    return;
  }
  // A full board, so the save writes what a player's would.
  const char* kinds[] = {"Blender_5", "Desserts_3", "Flower_6", "Chest_2", "GardenTool_4"};
  int k = 0;
  for (auto& [pos, cell] : board->gridDataDict) {
    std::string kind = kinds[k++ % 5];
    board->itemDataDict[pos] = MergeItemData::Create(kind, pos, MergeItemDefinition::Find(kind));
  }
  GameManager* gm = GameManager::Instance();
  auto* store = native::StandIn::Current();
  kastel::bench::Samples saves;
  int frame = 0;
  for (auto _ : state) {
    ++frame;
    int n = 0;
    for (auto& [pos, item] : board->itemDataDict)
      if (item && (n++ + frame) % 8 == 0) item->spawnCount = frame % 97;
    saves.Measure([&] {
      gm->countDown = 0;
      gm->LateTick(0);
      board->SaveLevelData();
      board->SaveLevelStorePackData();
      board->SaveLevelTopStorePackData();
      board->SaveBubbleData();
      store->EndFrame();
    });
  }
  saves.Report(state);
  state.counters["items"] = static_cast<double>(board->itemDataDict.size());
}
BENCHMARK(BM_Autosave)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
