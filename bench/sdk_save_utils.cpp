// What the game pays per saved value: the typed store's calls through the facade and the bridge to
// the stand-in's store (a read is a contains test plus the typed read), one changed board text with
// the frame's commit, and a frame of 100 changed saves with its commit.
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "BenchSupport.h"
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

// A board text of 600 characters, different each time (as a played board's is): the round's
// number written into it.
std::string BoardText(int32_t round) {
  std::string board(600, 'x');
  std::string n = std::to_string(round);
  for (size_t at = 0; at + n.size() <= board.size(); at += 97) board.replace(at, n.size(), n);
  return board;
}

// One changed board text saved, and the frame's end, where the stand-in commits it.
void BM_SetBoardTextAndCommit(benchmark::State& state) {
  Game g;
  int32_t round = 0;
  for (auto _ : state) {
    state.PauseTiming();
    std::string board = BoardText(round++);
    state.ResumeTiming();
    SaveUtils::SetString("board", board);
    g.runtime->Step(1.0 / 60.0);
  }
}
BENCHMARK(BM_SetBoardTextAndCommit)->Unit(benchmark::kMicrosecond);

// 100 changed saves and the frame's end, where the stand-in commits them in one transaction.
void BM_FrameOf100Saves(benchmark::State& state) {
  Game g;
  int32_t round = 0;
  std::vector<std::string> keys;
  for (int i = 0; i < 100; ++i) keys.push_back("k" + std::to_string(i));
  for (auto _ : state) {
    state.PauseTiming();
    std::string board = BoardText(round);
    state.ResumeTiming();
    for (int i = 0; i < 100; ++i) {
      if (i % 2)
        SaveUtils::SetInt(keys[i], round);
      else
        SaveUtils::SetString(keys[i], board);
    }
    g.runtime->Step(1.0 / 60.0);
    ++round;
  }
}
BENCHMARK(BM_FrameOf100Saves)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
