// What the board in play costs.
//   BM_GameBoardIdleFrame   the booted game on its first board, left alone (headless)
//   BM_GameMenuIdleFrame    the booted game's main menu at a second start, left alone (headless)
//   BM_GameFullBoardIdleFrame  a player past the tutorials whose board is full (56 items), left
//                           alone (headless)
//   BM_GameBoardDragFrame   the first board with a free item carried by the pointer, the pointer's
//                           move queued inside the measured frame (headless)
//   BM_GameBoardHintFrame   the first board of a player past the tutorials, left alone: its merge
//                           hints run (a scan every 3 s, a sound with each hint) (headless)
//   BM_Game*Window          the same in a window (the first board with the guide's dim over it) (software renderer;
//   needs a display: xvfb-run -a) BM_MergeDropToSavedRecord, BM_HintScanFullBoard   the board model of a full main
//   board alone
// Frames report CPU time of the main thread (min / median / p99 / max), heap allocations per frame
// counted at malloc on every thread, and the share of frames that allocated nothing.
// Targets: idle menu 0.02 ms, idle board 0.05 ms, both without allocations; drag 0.15 ms with p99
// 0.3 ms; in a window idle board 0.3 ms, idle menu 0.1 ms.
#define KASTEL_BENCH_COUNT_ALLOCATIONS
#include <memory>
#include <string>

#include <benchmark/benchmark.h>

#include "BenchSupport.h"
#include "board/model/BoardServices.h"
#include "board/model/LootTable.h"
#include "board/model/MapDefinition.h"
#include "board/model/MergeItemData.h"
#include "board/model/MergeItemDefinition.h"
#include "board/model/MergeLevelManager.h"
#include "board/model/MergeMapData.h"
#include "board/view/MergeController.h"
#include "board/view/MergeItem.h"
#include "board/view/UIMergeBase.h"
#include "engine/GameObject.h"
#include "engine/Singletons.h"
#include "engine/assets/Assets.h"
#include "engine/prefab/Prefab.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Input.h"
#include "engine/ui/RectTransformUtility.h"
#include "engine/ui/ScriptPlayer.h"
#include "game/ConfigSO.h"
#include "game/GameConfig.h"
#include "native/StandIn.h"
#include "startup/GameBoot.h"

namespace {

using kastel::bench::Samples;

class QuietPanel : public UIMergeBase {
 public:
  void RefreshSelectItemInfo() override {}
  void FixSellItem() override {}
  void RefreshRewardBox() override {}
  void RefreshStoreEffect(bool) override {}
  void RefreshBottomStore(int32_t, bool) override {}
  void ShowNewDiscoveryView(const std::string&) override {}
  void DestroyTaskItemById(const std::string&) override {}
  void SetNeedleNum() override {}
  void TryTweenTaskBack() override {}
};

// The shipped catalogue, the main board filled in every cell (producers, plain, locked and boxed
// items, so every state widget exists), the board scene prefab and its views.
struct Board : kastel::bench::ScratchRuntime {
  MergeController* ctrl = nullptr;
  MergeMapData* map = nullptr;
  QuietPanel* panel = nullptr;

  Board() : ScratchRuntime("board-frame") {
    kastel::bench::StartNativeAndFacade(*this);
    engine::assets::Loader::SetAssetsFolder(KASTEL_ASSETS);
    GameBoot::RegisterScripts();
    auto so = std::make_shared<ConfigSO>();
    std::string error;
    so->LoadFolder(std::string(KASTEL_ASSETS) + "/config", error);
    GameConfig::configSO() = so;
    MergeItemDefinition::LoadDefinition();
    MapDefinition::Init();
    LootTable::Init();
    auto& reg = MergeLevelManager::Instance();
    map = reg.GetMapData("MergeMapConfig");
    reg.CurrentMapData = map;
    reg.CurrentLevelType = MergeLevelType::mainLine;
    auto* canvas = engine::GameObject::Create("Canvas", true);
    canvas->AddComponent<engine::Canvas>();
    ctrl = engine::PrefabLoader::Instantiate("MergeBoard", canvas->transform())->GetComponent<MergeController>();
    panel = engine::GameObject::CreateChild(canvas->transform(), "Panel", true)->AddComponent<QuietPanel>();
    Fill();
    ctrl->InitMapInfo(panel);
    for (int i = 0; i < 120; ++i) runtime->Step(1.0 / 60.0);  // widgets made, pop-ins done
  }
  ~Board() {
    native::Uninstall();
    runtime.reset();
    engine::SingletonRegistry::ResetAll();
  }
  void Fill() { kastel::bench::FillBoard(*map); }
  MergeItem* View(Vector2Int c) { return dynamic_cast<MergeItem*>(map->itemDataDict[c]->ItemGO.get()); }
  engine::Vector2 Screen(Vector2Int c) {
    return engine::RectTransformUtility::WorldToScreenPoint(nullptr, ctrl->FloorOf(c)->transform()->position());
  }
};

// --- The booted game ----------------------------------------------------------------------------
// Frames of the game as the program runs them: input stage and pointer raycasts, the board panel
// and its controller, InputControl, the top bar, the stand-in's end of frame, and (in a window) the
// drawing. Allocations are counted at malloc, on every thread.

struct Quiet {
  long frames = 0, quiet = 0;
};

// Measured frames per case; KASTEL_BENCH_FRAMES=N runs more, for a profiler to see mostly them.
int FrameCount() {
  const char* v = std::getenv("KASTEL_BENCH_FRAMES");
  return v && std::atoi(v) > 0 ? std::atoi(v) : 1800;
}

// `n` frames of `g`, each measured; `before` runs ahead of each frame, inside its measure (what
// the player's input costs, queued as the window's events queue it, is the frame's).
template <class F>
Quiet MeasureFrames(kastel::bench::BootedGame& g, Samples& frame, int n, F&& before) {
  Quiet q;
  frame.us.reserve(frame.us.size() + static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) {
    long a = kastel::bench::Allocations().load(std::memory_order_relaxed);
    frame.Measure([&] {
      before(i);
      g.runtime->Step();
    });
    ++q.frames;
    q.quiet += kastel::bench::Allocations().load(std::memory_order_relaxed) == a;
  }
  return q;
}

void ReportFrames(benchmark::State& state, Samples& frame, const Quiet& q) {
  frame.Report(state, "frame_", true);
  if (q.frames) state.counters["quiet_frames"] = static_cast<double>(q.quiet) / static_cast<double>(q.frames);
}

// The first board past the tutorials, left alone: hints are scanned for every 3 s and each one
// found plays its sound.
void HintFrames(benchmark::State& state) {
  kastel::bench::BootedGame g(kastel::bench::PastTheTutorials("board-hint"));
  if (!g.Boot() || !MergeController::Current() || !MergeController::Current()->gameObject()->activeInHierarchy()) {
    state.SkipWithError("the first start did not show the board");
    return;
  }
  g.Frames(600);
  Samples frame;
  Quiet q;
  for (auto _ : state) q = MeasureFrames(g, frame, FrameCount(), [](int) {});
  ReportFrames(state, frame, q);
}

// Idle: the board or menu left alone after ten seconds (its own animations still run: breathing
// buttons, box jumps, merge hints).
// `full`: a player past the tutorials whose board is full (56 items).
void IdleFrames(benchmark::State& state, bool menu, bool window, bool full = false) {
  std::string profile = full ? kastel::bench::PastTheTutorials("board-full-idle")
                             : kastel::bench::BootedGame::Profile(menu ? "menu-idle" : "board-idle",
                                                                  menu ? kastel::bench::PlayedProfile() : "");
  kastel::bench::BootedGame g(profile, window);
  if (window && !g.windowed) {
    state.SkipWithError("no display (run under xvfb-run -a)");
    return;
  }
  if (!g.Boot()) {
    state.SkipWithError("loading did not finish");
    return;
  }
  bool onBoard = MergeController::Current() && MergeController::Current()->gameObject()->activeInHierarchy();
  if (onBoard == menu) {
    state.SkipWithError(menu ? "the second start did not show the menu" : "the first start did not show the board");
    return;
  }
  if (full && !kastel::bench::FillShownBoard()) {
    state.SkipWithError("the board could not be filled");
    return;
  }
  // The menu's top banner first goes round its thirteen slots once (15 s each, 30 s for one): a
  // slot builds its pictures the first time it shows, once a run, and then only when what it shows
  // changes.
  g.Frames(menu ? 15 * 15 * 60 : 600);
  Samples frame;
  Quiet q;
  for (auto _ : state) q = MeasureFrames(g, frame, FrameCount(), [](int) {});
  ReportFrames(state, frame, q);
}

// A drag: a free item of the first board is pressed and carried round a loop of cells, a new
// pointer position every frame, never released while measured.
void DragFrames(benchmark::State& state, bool window) {
  kastel::bench::BootedGame g(kastel::bench::BootedGame::Profile("board-drag"), window);
  if (window && !g.windowed) {
    state.SkipWithError("no display (run under xvfb-run -a)");
    return;
  }
  if (!g.Boot() || !MergeController::Map()) {
    state.SkipWithError("loading did not finish on a board");
    return;
  }
  g.Frames(600);
  auto* targets = engine::ScriptPlayer::targets();
  Vector2Int from{0, 0};
  for (auto& [pos, item] : MergeController::Map()->itemDataDict)
    if (item && item->IsFree() && item->ItemGO && from.x == 0)
      // One of a pair: the first board's guide lets the player drag only what it asks to merge.
      for (auto& [other, twin] : MergeController::Map()->itemDataDict)
        if (other != pos && twin && twin->IsFree() && twin->ItemGO && twin->ItemGO->name() == item->ItemGO->name())
          from = pos;
  std::string error;
  engine::Vector2 start, a, b;
  if (from.x == 0 || !targets || !targets->CellPoint(from.x, from.y, start, error) ||
      !targets->CellPoint(2, 4, a, error) || !targets->CellPoint(6, 5, b, error)) {
    state.SkipWithError(("no free item to drag: " + error).c_str());
    return;
  }
  engine::Transform* view = MergeController::Map()->itemDataDict[from]->ItemGO->transform();
  engine::Vector3 rest = view->position();
  engine::Input::QueueMouseMove(start);
  engine::Input::QueueMouseButton(0, true);
  g.Frames(2);
  auto at = [&](int i) {
    // Out to one cell, across to another, back: 90 frames a round.
    float t = static_cast<float>(i % 90) / 30.0f;
    engine::Vector2 p = t < 1 ? start + (a - start) * t : (t < 2 ? a + (b - a) * (t - 1) : b + (start - b) * (t - 2));
    engine::Input::QueueMouseMove(p);
  };
  // One round first: the hover effects a drag plays are made once, the first time.
  for (int i = 0; i < 90; ++i) {
    at(i);
    g.Frames(1);
  }
  if ((view->position() - rest).magnitude() < 1) {
    state.SkipWithError("the pressed item did not follow the pointer");
    return;
  }
  Samples frame;
  Quiet q;
  for (auto _ : state) q = MeasureFrames(g, frame, FrameCount(), at);
  ReportFrames(state, frame, q);
  engine::Input::QueueMouseMove(start);
  g.Frames(1);
  engine::Input::QueueMouseButton(0, false);
  g.Frames(2);
}

void BM_GameBoardIdleFrame(benchmark::State& state) {
  IdleFrames(state, false, false);
}
void BM_GameMenuIdleFrame(benchmark::State& state) {
  IdleFrames(state, true, false);
}
void BM_GameFullBoardIdleFrame(benchmark::State& state) {
  IdleFrames(state, false, false, true);
}
void BM_GameBoardDragFrame(benchmark::State& state) {
  DragFrames(state, false);
}
void BM_GameBoardHintFrame(benchmark::State& state) {
  HintFrames(state);
}
void BM_GameBoardIdleWindow(benchmark::State& state) {
  IdleFrames(state, false, true);
}
void BM_GameMenuIdleWindow(benchmark::State& state) {
  IdleFrames(state, true, true);
}
void BM_GameBoardDragWindow(benchmark::State& state) {
  DragFrames(state, true);
}
BENCHMARK(BM_GameBoardIdleFrame)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GameMenuIdleFrame)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GameFullBoardIdleFrame)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GameBoardDragFrame)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GameBoardHintFrame)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GameBoardIdleWindow)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GameMenuIdleWindow)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GameBoardDragWindow)->Iterations(1)->Unit(benchmark::kMillisecond);

// --- The board model alone ---------------------------------------------------------------------

void BM_MergeDropToSavedRecord(benchmark::State& state) {
  Board b;
  Samples merge;
  const Vector2Int O{2, 4}, E{3, 4};
  for (auto _ : state) {
    state.PauseTiming();
    b.ctrl->CleanMap();
    for (Vector2Int c : {O, E})
      b.map->itemDataDict[c] = MergeItemData::Create("Desserts_1", c, MergeItemDefinition::Find("Desserts_1"));
    b.ctrl->InitMapInfo(b.panel);
    b.runtime->Step(1.0 / 60.0);
    MergeItem* d = b.View(O);
    state.ResumeTiming();
    merge.Measure([&] { b.ctrl->TryMergeItem(d, E); });
  }
  merge.Report(state, "merge_");
}
BENCHMARK(BM_MergeDropToSavedRecord)->Iterations(200)->Unit(benchmark::kMicrosecond);

void BM_HintScanFullBoard(benchmark::State& state) {
  Board b;
  Samples scan;
  for (auto _ : state) scan.Measure([&] { b.ctrl->HintScan(); });
  scan.Report(state, "scan_");
}
BENCHMARK(BM_HintScanFullBoard)->Iterations(2000)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
