#pragma once
// What several benchmarks set up the same way: a scratch runtime, the stand-in with the facade
// started, and a count of heap allocations. Each benchmark is one program, so the allocation
// counter's malloc is defined only where KASTEL_BENCH_COUNT_ALLOCATIONS is set.
#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sqlite3.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>

#include "board/model/BoardServices.h"
#include "board/model/MergeItemData.h"
#include "board/model/MergeItemDefinition.h"
#include "board/model/MergeMapData.h"
#include "board/view/MergeController.h"
#include "board/view/UIMergeBase.h"
#include "engine/Component.h"
#include "engine/Debug.h"
#include "engine/GameObject.h"
#include "engine/Routine.h"
#include "engine/Runtime.h"
#include "engine/Singletons.h"
#include "engine/Time.h"
#include "engine/render/Renderer.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/UI.h"
#include "engine/ui/UIRenderer.h"
#include "game/GameLoader.h"
#include "native/StandIn.h"
#include "sdk/NuvaSdkBase.h"
#include "startup/GameBoot.h"
#include "ui/UISystem.h"

extern char** environ;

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

// The whole game as the program runs it: the runtime on a virtual clock, the UI (offscreen, or in
// a window when asked for and a display exists), the stand-in on a profile folder and the start-up
// loader, run until loading has finished. A fresh profile ends on the first board; a profile that
// was played before ends on the main menu.
struct BootedGame {
  std::string dir;
  std::unique_ptr<engine::Runtime> runtime;
  bool windowed = false;
  long bootFrames = 0;  // frames until loading finished

  // A fresh folder of that name under the temporary folder, or a copy of `seed` when given.
  static std::string Profile(const std::string& name, const std::string& seed = {}) {
    std::string d = (std::filesystem::temp_directory_path() / ("kastel-bench-" + name)).string();
    std::filesystem::remove_all(d);
    if (seed.empty())
      std::filesystem::create_directories(d);
    else
      std::filesystem::copy(seed, d, std::filesystem::copy_options::recursive);
    std::filesystem::remove(d + "/profile.lock");
    return d;
  }

  // `startUtcTicks`: the device clock's start, as --date gives it (0: the virtual clock's own).
  explicit BootedGame(std::string profile, bool window = false, int64_t startUtcTicks = 0) : dir(std::move(profile)) {
    engine::SingletonRegistry::ResetAll();
    engine::RuntimeOptions o;
    o.profileDir = dir;
    o.startUtcTicks = startUtcTicks;
    o.virtualClock = true;
    o.headless = !window;
    o.logToFile = false;
    runtime = std::make_unique<engine::Runtime>(o);
    engine::Debug::SetEchoLevel(engine::LogType::Error);
    engine::UIOptions ui;
    ui.window = window;
    windowed = engine::UI::Attach(*runtime, ui) && window;
    native::Install(dir);
    GameBoot::Start();
  }
  bool Boot(int maxFrames = 7200) {
    for (int i = 0; i < maxFrames && !GameLoader::IsLoadingFinish; ++i) runtime->Step();
    bootFrames = engine::Time::frameCount;
    return GameLoader::IsLoadingFinish;
  }
  void Frames(int n) {
    for (int i = 0; i < n; ++i) runtime->Step();
  }
  ~BootedGame() {
    runtime->Quit();
    native::Uninstall();
    engine::UI::Detach();
    runtime.reset();
    engine::SingletonRegistry::ResetAll();
  }
};

// Whether some graphic of the tree under `root` reaches the picture: active, enabled and not made
// transparent by its colour or a canvas group above it.
inline bool DrawsSomething(engine::GameObject* root) {
  if (!root || !root->activeInHierarchy()) return false;
  for (engine::Graphic* g : root->GetComponentsInChildren<engine::Graphic>()) {
    if (!g->enabled() || g->color.get().a <= 0) continue;
    float alpha = 1;
    for (engine::Transform* t = g->transform(); t && alpha > 0; t = t->parent())
      if (auto* cg = t->gameObject()->GetComponent<engine::CanvasGroup>(); cg && cg->enabled()) alpha *= cg->alpha();
    if (alpha > 0) return true;
  }
  return false;
}

// What the frame just drawn shows: the board (its item views), the main menu, or neither (the
// loading screen is still in the picture, or nothing of the game is drawn yet).
enum class Shown { Nothing, Board, Menu };
inline Shown ShownNow() {
  UISystem* ui = UISystem::Instance();
  if (!ui) return Shown::Nothing;
  // The loading screen (and whatever else the loading layer holds) covers everything below it.
  if (engine::Transform* loading = ui->loadingRootTran(); !loading || DrawsSomething(loading->gameObject()))
    return Shown::Nothing;
  if (MergeController* c = MergeController::Current(); c && DrawsSomething(c->gameObject())) return Shown::Board;
  if (DrawsSomething(ui->uiMainMenu())) return Shown::Menu;
  return Shown::Nothing;
}

// The number of the first frame whose drawn picture shows `want`, each frame drawn offscreen as
// the program draws its last one; 0 when none does within `maxFrames`.
inline long FirstFrameShowing(BootedGame& g, Shown want, int maxFrames = 7200) {
  auto r = engine::Renderer::CreateOffscreen(1080, 1920);
  if (!r) return 0;
  for (int i = 0; i < maxFrames; ++i) {
    g.runtime->Step();
    engine::UIRenderer::DrawAll(*r, engine::Color::black());
    if (ShownNow() == want) return engine::Time::frameCount;
  }
  return 0;
}

// A profile played once to its first board and a little beyond, then quit: its next start shows
// the main menu. Made once per program.
inline const std::string& PlayedProfile() {
  static std::string seed = [] {
    std::string d = BootedGame::Profile("played");
    BootedGame g(d);
    g.Boot();
    g.Frames(120);
    return d;
  }();
  return seed;
}

// A fresh profile whose once-only tutorials are marked seen, as a player past them: its first
// board has no guide.
inline std::string PastTheTutorials(const std::string& name) {
  std::string d = BootedGame::Profile(name);
  { BootedGame made(d); }  // the stand-in makes its store
  sqlite3* db = nullptr;
  if (sqlite3_open((d + "/native.db").c_str(), &db) != SQLITE_OK) return d;
  for (const char* key : {"Tutorial_KivGuide", "Tutorial_KivTask", "Tutorial_KivGetReward", "Tutorial_KivBackPack",
                          "Tutorial_KivEndLevel", "Tutorial_KivEndLevel2", "Tutorial_KivLevelReward1",
                          "Tutorial_KivLevelChest1", "Tutorial_KivStarChest1", "Tutorial_GetEnergy",
                          "Tutorial_KivAdventure1", "Tutorial_KivLeagueGuide", "Tutorial_MergeOpenTopStore"}) {
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(
            db, "INSERT OR REPLACE INTO kv (collection, key, type, number, text) VALUES ('', ?1, 3, 1, NULL)", -1, &st,
            nullptr) == SQLITE_OK) {
      sqlite3_bind_text(st, 1, key, -1, SQLITE_STATIC);
      sqlite3_step(st);
    }
    sqlite3_finalize(st);
  }
  sqlite3_close(db);
  return d;
}

// Every cell of `map` given an item: producers (charging), plain, locked and boxed items, so every
// state widget a board shows exists.
inline void FillBoard(MergeMapData& map) {
  const char* kinds[] = {"Blender_5", "Desserts_3", "Flower_6", "Chest_2", "GardenTool_4", "Desserts_1", "Candy_2"};
  int k = 0;
  map.itemDataDict.clear();
  for (auto& [pos, cell] : map.gridDataDict) {
    std::string kind = kinds[k % 7];
    auto item = MergeItemData::Create(kind, pos, MergeItemDefinition::Find(kind));
    if (item->Category() == MergeItemCategoryType::container) {
      item->totalChargedCount = 1;
      item->ChargeFinishDate = BoardServices::UtcNow().AddSeconds(300);
    }
    item->IsLocked = k % 9 == 4;
    item->IsInBox = k % 11 == 7;
    map.itemDataDict[pos] = item;
    ++k;
  }
}

// The board in play of a booted game made full (FillBoard) and its views made again, as the board
// panel makes them; false when no board is shown.
inline bool FillShownBoard() {
  MergeController* c = MergeController::Current();
  MergeMapData* map = MergeController::Map();
  UIPanelBase* p = nullptr;
  if (!c || !map || !UISystem::Instance()->TryGetUIOnlyOpen("UIPanel_Merge", p)) return false;
  auto* panel = dynamic_cast<UIMergeBase*>(p);
  if (!panel) return false;
  c->CleanMap();
  FillBoard(*map);
  c->InitMapInfo(panel);
  return map->itemDataDict.size() == map->gridDataDict.size();
}

inline std::atomic<long>& Allocations() {
  static std::atomic<long> n{0};
  return n;
}

// True while a measured run is going: with KASTEL_BENCH_ALLOC_TRACE=N set, the first N allocations
// made then print their call stacks to stderr, to find what a frame allocates.
inline std::atomic<bool>& Measuring() {
  static std::atomic<bool> on{false};
  return on;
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
    Measuring().store(true, std::memory_order_relaxed);
    f();
    Measuring().store(false, std::memory_order_relaxed);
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
  double Percentile(double p) {
    if (us.empty()) return 0;
    std::sort(us.begin(), us.end());
    return us[std::min(us.size() - 1, static_cast<size_t>(p * us.size()))];
  }
  // Counters `<prefix>min_us`, `<prefix>median_us`, `<prefix>p99_us`, `<prefix>max_us` (and
  // allocations per run).
  void Report(benchmark::State& state, const std::string& prefix = "", bool withAllocs = false) {
    if (us.empty()) return;
    double median = Median();
    state.counters[prefix + "min_us"] = us.front();
    state.counters[prefix + "median_us"] = median;
    if (us.size() >= 100) state.counters[prefix + "p99_us"] = Percentile(0.99);
    state.counters[prefix + "max_us"] = us.back();
    if (withAllocs) state.counters[prefix + "allocs_per_run"] = static_cast<double>(allocations) / us.size();
  }
};

// Two ways of doing the same work, run in turn within one benchmark so both see the same machine;
// reports each side's min, median and max and the ratio of the medians (a over b).
template <class A, class B>
void Paired(benchmark::State& state, const std::string& a, A&& runA, const std::string& b, B&& runB) {
  Samples sa, sb;
  for (auto _ : state) {
    sa.Measure(runA);
    sb.Measure(runB);
  }
  sa.Report(state, a + "_");
  sb.Report(state, b + "_");
  double mb = sb.Median();
  if (mb > 0) state.counters[a + "/" + b] = sa.Median() / mb;
}

// One run of another program (its output dropped): the child's user + system CPU time, its minor
// page faults and peak resident memory. `args` starts with the program; `env` adds NAME=VALUE
// entries before this process's own.
struct ChildRun {
  bool ok = false;  // started and exited with 0
  double us = 0, minorFaults = 0, peakKb = 0;
};
inline ChildRun RunChild(const std::vector<std::string>& args, const std::vector<std::string>& env = {}) {
  ChildRun out;
  if (args.empty()) return out;
  std::vector<std::string> a = args, e = env;
  for (char** p = environ; *p; ++p) e.push_back(*p);
  std::vector<char*> argv, envp;
  for (auto& s : a) argv.push_back(s.data());
  argv.push_back(nullptr);
  for (auto& s : e) envp.push_back(s.data());
  envp.push_back(nullptr);
  // The program's log would drown the table.
  posix_spawn_file_actions_t quiet;
  posix_spawn_file_actions_init(&quiet);
  posix_spawn_file_actions_addopen(&quiet, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&quiet, 2, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  const int rc = posix_spawn(&pid, argv[0], &quiet, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&quiet);
  if (rc != 0) return out;
  int status = 0;
  rusage use{};
  wait4(pid, &status, 0, &use);
  out.us = (use.ru_utime.tv_sec + use.ru_stime.tv_sec) * 1e6 + use.ru_utime.tv_usec + use.ru_stime.tv_usec;
  out.minorFaults = static_cast<double>(use.ru_minflt);
  out.peakKb = static_cast<double>(use.ru_maxrss);
  out.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
  return out;
}

}  // namespace kastel::bench

#ifdef KASTEL_BENCH_COUNT_ALLOCATIONS
#include <execinfo.h>
#include <unistd.h>
// Counted at malloc itself, so every thread and every library (SDL, FreeType, SQLite, the C++
// runtime's operator new) is seen. glibc's own entry points do the work.
extern "C" {
void* __libc_malloc(size_t);
void* __libc_calloc(size_t, size_t);
void* __libc_realloc(void*, size_t);
void* __libc_memalign(size_t, size_t);
void __libc_free(void*);
}

namespace kastel::bench {
inline void TraceAllocation() {
  static const long limit = [] {
    const char* v = std::getenv("KASTEL_BENCH_ALLOC_TRACE");
    return v ? std::atol(v) : 0L;
  }();
  static std::atomic<long> traced{0};
  thread_local bool inside = false;
  if (!limit || inside || !Measuring().load(std::memory_order_relaxed)) return;
  if (traced.fetch_add(1) >= limit) return;
  inside = true;
  void* frames[32];
  int n = backtrace(frames, 32);
  static const char line[] = "--- allocation in a measured run\n";
  (void)!write(2, line, sizeof line - 1);
  backtrace_symbols_fd(frames, n, 2);
  inside = false;
}
}  // namespace kastel::bench

extern "C" {
void* malloc(size_t n) {
  kastel::bench::Allocations().fetch_add(1, std::memory_order_relaxed);
  kastel::bench::TraceAllocation();
  return __libc_malloc(n);
}
void* calloc(size_t n, size_t size) {
  kastel::bench::Allocations().fetch_add(1, std::memory_order_relaxed);
  return __libc_calloc(n, size);
}
void* realloc(void* p, size_t n) {
  kastel::bench::Allocations().fetch_add(1, std::memory_order_relaxed);
  return __libc_realloc(p, n);
}
void* memalign(size_t align, size_t n) {
  kastel::bench::Allocations().fetch_add(1, std::memory_order_relaxed);
  return __libc_memalign(align, n);
}
void* aligned_alloc(size_t align, size_t n) {
  return memalign(align, n);
}
int posix_memalign(void** out, size_t align, size_t n) {
  void* p = memalign(align, n);
  if (!p) return 12;  // ENOMEM
  *out = p;
  return 0;
}
void free(void* p) {
  __libc_free(p);
}
}
#endif
