// What saving the boards costs: the full main board (56 items) and every board in one frame, each
// written through the typed store and the bridge to the stand-in, which commits once per frame in one
// SQLite transaction. Every saved frame first changes the data (an item's counters and dates on each
// board), so the store writes new text as in play. Frames are reported as min / median / max CPU
// time: the spikes are what a player feels. The budget for every board in one frame is 2 ms.
#include <algorithm>
#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <benchmark/benchmark.h>
#include <time.h>

#include "BenchSupport.h"
#include "board/model/BoardServices.h"
#include "board/model/LootTable.h"
#include "board/model/MapDefinition.h"
#include "board/model/MergeItemData.h"
#include "board/model/MergeItemDefinition.h"
#include "board/model/MergeLevelManager.h"
#include "board/model/MergeMapData.h"
#include "core/CustomJSON.h"
#include "engine/Component.h"
#include "engine/GameObject.h"
#include "engine/Runtime.h"
#include "engine/Singletons.h"
#include "game/ConfigSO.h"
#include "game/GameConfig.h"
#include "native/StandIn.h"
#include "sdk/NuvaSdkBase.h"

namespace {

// A headless runtime on a scratch profile, the facade started, the shipped boards loaded and every
// cell of every board filled with a producer-like item (counters and dates set).
struct Game : kastel::bench::ScratchRuntime {
  Game() : ScratchRuntime("board") {
    kastel::bench::StartNativeAndFacade(*this);
    auto so = std::make_shared<ConfigSO>();
    std::string error;
    so->LoadFolder(std::string(KASTEL_ASSETS) + "/config", error);
    GameConfig::configSO() = so;
    MergeItemDefinition::LoadDefinition();
    MapDefinition::Init();
    LootTable::Init();
    const char* kinds[] = {"Blender_5", "Desserts_3", "Flower_6", "Chest_2", "GardenTool_4"};
    int k = 0;
    for (auto& [name, map] : MergeLevelManager::Instance().totalMapDataDict)
      for (auto& [pos, cell] : map->gridDataDict) {
        std::string kind = kinds[k++ % 5];
        auto item = MergeItemData::Create(kind, pos, MergeItemDefinition::Find(kind));
        item->totalChargedCount = 1;
        item->chargeRemainUseTimes = 3;
        item->ChargeFinishDate = BoardServices::UtcNow().AddSeconds(300);
        item->spawnCount = 7;
        item->IsLocked = (k % 7) == 0;
        map->itemDataDict[pos] = item;
      }
    Main().storePackList.push_back(MergeItemData::Create("Candy_2", {0, 0}, MergeItemDefinition::Find("Candy_2")));
  }
  ~Game() {
    native::Uninstall();
    runtime.reset();
    engine::SingletonRegistry::ResetAll();
  }
  static MergeMapData& Main() { return *MergeLevelManager::Instance().GetMapData("MergeMapConfig"); }
  // A few items of the board change, as a merge or a tap would.
  static void Touch(MergeMapData& m, int frame) {
    int n = 0;
    for (auto& [pos, item] : m.itemDataDict) {
      if (!item || (n++ + frame) % 8 != 0) continue;
      item->spawnCount = frame % 97;
      item->chargeRemainUseTimes = frame % 5;
      item->ChargeFinishDate = BoardServices::UtcNow().AddSeconds(300 + frame % 600);
    }
  }
  static void SaveAll(MergeMapData& m) {
    m.SaveLevelData();
    m.SaveLevelStorePackData();
    m.SaveLevelTopStorePackData();
    m.SaveBubbleData();
  }
};

// The main board's text as the savers write it, without the store.
void BM_MainBoard56_WriteText(benchmark::State& state) {
  Game g;
  for (auto _ : state) {
    std::string text = "[";
    for (auto& [pos, r] : Game::Main().itemDataDict) {
      if (text.size() > 1) text += ',';
      MergeItemData::AppendJson(r.get(), text);
    }
    text += ']';
    benchmark::DoNotOptimize(text);
  }
}
BENCHMARK(BM_MainBoard56_WriteText)->Unit(benchmark::kMicrosecond);

// The same text through the record maps and the general JSON writer (the cloud export's path).
void BM_MainBoard56_Serialize(benchmark::State& state) {
  Game g;
  for (auto _ : state)
    benchmark::DoNotOptimize(Sorvex::Utils::CustomJSON::Serialize(Game::Main().ItemDatasToList(), false));
  state.counters["items"] = static_cast<double>(Game::Main().itemDataDict.size());
}
BENCHMARK(BM_MainBoard56_Serialize)->Unit(benchmark::kMicrosecond);

// The main board's four keys and the frame's commit.
void BM_MainBoard56_SaveAndCommit(benchmark::State& state) {
  Game g;
  auto* s = native::StandIn::Current();
  kastel::bench::Samples frames;
  int frame = 0;
  for (auto _ : state) {
    Game::Touch(Game::Main(), ++frame);
    frames.Measure([&] {
      Game::SaveAll(Game::Main());
      s->EndFrame();
    });
  }
  frames.Report(state);
}
BENCHMARK(BM_MainBoard56_SaveAndCommit)->Unit(benchmark::kMicrosecond);

// Reading the main board back: the text from the store, parsed into records.
void BM_MainBoard56_Load(benchmark::State& state) {
  Game g;
  Game::SaveAll(Game::Main());
  native::StandIn::Current()->EndFrame();
  for (auto _ : state) {
    auto& m = Game::Main();
    m.LoadLevelData();
    m.LoadLevelStorePackData();
    m.LoadTopLevelStorePackData();
    m.LoadBubbleData();
  }
  state.counters["items"] = static_cast<double>(Game::Main().itemDataDict.size());
}
BENCHMARK(BM_MainBoard56_Load)->Unit(benchmark::kMicrosecond);

// Every board (25, every cell filled) saved in one frame, committed once. Budget: 2 ms.
void BM_EveryBoard_SaveInOneFrame(benchmark::State& state) {
  Game g;
  auto* s = native::StandIn::Current();
  size_t items = 0;
  for (auto& [name, map] : MergeLevelManager::Instance().totalMapDataDict) items += map->itemDataDict.size();
  kastel::bench::Samples frames;
  int frame = 0;
  for (auto _ : state) {
    ++frame;
    for (auto& [name, map] : MergeLevelManager::Instance().totalMapDataDict) Game::Touch(*map, frame);
    frames.Measure([&] {
      for (auto& [name, map] : MergeLevelManager::Instance().totalMapDataDict) Game::SaveAll(*map);
      s->EndFrame();
    });
  }
  frames.Report(state);
  state.counters["boards"] = static_cast<double>(MergeLevelManager::Instance().totalMapDataDict.size());
  state.counters["items"] = static_cast<double>(items);
}
BENCHMARK(BM_EveryBoard_SaveInOneFrame)->Unit(benchmark::kMicrosecond);

// Every board loaded, as at start.
void BM_EveryBoard_Load(benchmark::State& state) {
  Game g;
  for (auto& [name, map] : MergeLevelManager::Instance().totalMapDataDict) Game::SaveAll(*map);
  native::StandIn::Current()->EndFrame();
  for (auto _ : state)
    for (auto& [name, map] : MergeLevelManager::Instance().totalMapDataDict) {
      map->LoadLevelData();
      map->LoadLevelStorePackData();
      map->LoadTopLevelStorePackData();
      map->LoadBubbleData();
    }
}
BENCHMARK(BM_EveryBoard_Load)->Unit(benchmark::kMicrosecond);

// Every board saved in every frame at 60 frames a second for ten seconds, as a long session of
// steady play would: the write-ahead log is checkpointed and started over many times meanwhile.
// Wall and CPU time of each frame (the main thread's own CPU), min / median / p99 / max: the worst
// frame is what a player feels. Budget: 2 ms CPU and 4 ms wall.
void BM_EveryBoard_SaveFrameSpread(benchmark::State& state) {
  constexpr int kFrames = 600;
  const auto kFrame = std::chrono::microseconds(16667);
  for (auto _ : state) {
    Game g;
    auto* s = native::StandIn::Current();
    std::vector<double> wall, cpu;
    auto next = std::chrono::steady_clock::now();
    for (int f = 1; f <= kFrames; ++f) {
      for (auto& [name, map] : MergeLevelManager::Instance().totalMapDataDict) Game::Touch(*map, f);
      next += kFrame;
      std::this_thread::sleep_until(next);
      auto w0 = std::chrono::steady_clock::now();
      double c0 = kastel::bench::CpuSeconds();
      for (auto& [name, map] : MergeLevelManager::Instance().totalMapDataDict) Game::SaveAll(*map);
      s->EndFrame();
      cpu.push_back((kastel::bench::CpuSeconds() - c0) * 1e3);
      wall.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - w0).count());
    }
    auto report = [&](std::vector<double>& v, const std::string& what) {
      std::sort(v.begin(), v.end());
      state.counters[what + "_min_ms"] = v.front();
      state.counters[what + "_median_ms"] = v[v.size() / 2];
      state.counters[what + "_p99_ms"] = v[v.size() * 99 / 100];
      state.counters[what + "_max_ms"] = v.back();
    };
    report(wall, "wall");
    report(cpu, "cpu");
  }
}
BENCHMARK(BM_EveryBoard_SaveFrameSpread)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
