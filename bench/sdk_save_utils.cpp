// What the game pays per saved value: the typed store's calls through the facade and the bridge to
// the stand-in's store (a read is a contains test plus the typed read), and a frame of 100 saves.
#include <benchmark/benchmark.h>

#include "BenchSupport.h"

#include <filesystem>
#include <memory>
#include <string>

#include "engine/Component.h"
#include "engine/GameObject.h"
#include "engine/Runtime.h"
#include "native/StandIn.h"
#include "sdk/NuvaSdkBase.h"
#include "sdk/SaveUtils.h"

namespace {

// A headless runtime on a scratch profile with the stand-in installed and the facade started.
struct Game : kastel::bench::ScratchRuntime {
  Game() : ScratchRuntime("sdk") { kastel::bench::StartNativeAndFacade(*this); }
  ~Game() { native::Uninstall(); }
};

void BM_GetIntOfASavedKey(benchmark::State& state) {
  Game g;
  SaveUtils::SetInt("coins", 5);
  for (auto _ : state) benchmark::DoNotOptimize(SaveUtils::GetInt("coins"));
}
BENCHMARK(BM_GetIntOfASavedKey)->Unit(benchmark::kMicrosecond);

void BM_SetBoardText(benchmark::State& state) {
  Game g;
  const std::string board(600, 'x');
  for (auto _ : state) SaveUtils::SetString("board", board);
}
BENCHMARK(BM_SetBoardText)->Unit(benchmark::kMicrosecond);

// 100 saves and the frame's end, where the stand-in commits them in one transaction.
void BM_FrameOf100Saves(benchmark::State& state) {
  Game g;
  const std::string board(600, 'x');
  int32_t round = 0;
  for (auto _ : state) {
    for (int i = 0; i < 100; ++i) {
      std::string key = "k" + std::to_string(i);
      if (i % 2) SaveUtils::SetInt(key, round);
      else SaveUtils::SetString(key, board);
    }
    g.runtime->Step(1.0 / 60.0);
    ++round;
  }
}
BENCHMARK(BM_FrameOf100Saves)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
