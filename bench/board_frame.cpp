// What the board in play costs: one frame of the full main board (56 item views with their state
// widgets, a drag in progress, the hint scan run in that frame), a frame in which nothing changes
// (with its heap allocations), one merge from drop to saved record (tweens not run), and the hint
// scan of a full board. No drawing. Budgets: frame 1 ms, merge 0.2 ms, hint scan 50 us.
#define KASTEL_BENCH_COUNT_ALLOCATIONS
#include <benchmark/benchmark.h>

#include "BenchSupport.h"

#include <memory>
#include <string>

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
#include "engine/ui/RectTransformUtility.h"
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
  void Fill() {
    const char* kinds[] = {"Blender_5", "Desserts_3", "Flower_6", "Chest_2", "GardenTool_4", "Desserts_1", "Candy_2"};
    int k = 0;
    map->itemDataDict.clear();
    for (auto& [pos, cell] : map->gridDataDict) {
      std::string kind = kinds[k % 7];
      auto item = MergeItemData::Create(kind, pos, MergeItemDefinition::Find(kind));
      if (item->Category() == MergeItemCategoryType::container) {
        item->totalChargedCount = 1;
        item->ChargeFinishDate = BoardServices::UtcNow().AddSeconds(300);
      }
      item->IsLocked = k % 9 == 4;
      item->IsInBox = k % 11 == 7;
      map->itemDataDict[pos] = item;
      ++k;
    }
  }
  MergeItem* View(Vector2Int c) { return dynamic_cast<MergeItem*>(map->itemDataDict[c]->ItemGO.get()); }
  engine::Vector2 Screen(Vector2Int c) {
    return engine::RectTransformUtility::WorldToScreenPoint(nullptr, ctrl->FloorOf(c)->transform()->position());
  }
};

void BM_FullBoardFrameWithDragAndHint(benchmark::State& state) {
  Board b;
  // A free, movable item is lifted and carried back and forth across the board.
  Vector2Int from{1, 8};
  MergeItem* v = b.View(from);
  engine::PointerEventData e;
  e.position = b.Screen(from);
  v->OnBeginDrag(e);
  Samples frame;
  int i = 0;
  for (auto _ : state) {
    e.position = b.Screen(Vector2Int{1 + (i % 7), 4 + (i / 7) % 4});
    ++i;
    frame.Measure([&] {
      v->OnDrag(e);
      b.ctrl->HintScan();
      b.runtime->Step(1.0 / 60.0);
    });
  }
  frame.Report(state, "frame_", true, true);
  v->OnEndDrag(e);
}
BENCHMARK(BM_FullBoardFrameWithDragAndHint)->Iterations(600)->Unit(benchmark::kMicrosecond);

// Nothing is done to the board, but its own animations still start now and then (a boxed item's
// jump every 2 s, the merge hint every 3 s). Each view builds such a tween once and replays it
// afterwards, so after the first ten seconds (measured apart, as first_10s_*) a frame allocates
// nothing. quiet_frames is the share of measured frames that allocated nothing.
// Measured (Debug build, 1800 frames): with the tweens rebuilt each time 0.97 allocations per frame
// and 2.2 % of frames allocating (every jump and hint; 11 frames of the first 600); with the replay
// 0 per frame and every frame quiet (1 frame of the first 600: the first hint builds its bounce).
void BM_FullBoardFrameNothingChanges(benchmark::State& state) {
  Board b;
  auto allocations = [] { return kastel::bench::Allocations().load(std::memory_order_relaxed); };
  long first = allocations(), firstFrames = 0;
  for (int i = 0; i < 600; ++i) {
    long before = allocations();
    b.runtime->Step(1.0 / 60.0);
    firstFrames += allocations() != before;
  }
  first = allocations() - first;
  Samples frame;
  frame.us.reserve(static_cast<size_t>(state.max_iterations));
  long quiet = 0;
  for (auto _ : state) {
    long before = allocations();
    frame.Measure([&] { b.runtime->Step(1.0 / 60.0); });
    quiet += allocations() == before;
  }
  frame.Report(state, "frame_", true, true);
  if (!frame.us.empty()) state.counters["quiet_frames"] = static_cast<double>(quiet) / frame.us.size();
  state.counters["first_10s_allocs_per_frame"] = static_cast<double>(first) / 600;
  state.counters["first_10s_allocating_frames"] = static_cast<double>(firstFrames);
}
BENCHMARK(BM_FullBoardFrameNothingChanges)->Iterations(1800)->Unit(benchmark::kMicrosecond);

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
