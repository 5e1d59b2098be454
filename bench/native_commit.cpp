// Cost of one frame's commit of 100 key-value writes (one SQLite transaction in WAL mode), with the
// bridge calls that make them, against committing each write on its own.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

#include "engine/NativeBridge.h"
#include "native/KeyValueStore.h"
#include "native/StandIn.h"

namespace {

struct Profile {
  std::string dir;
  Profile() {
    dir = (std::filesystem::temp_directory_path() / "kastel-bench-native").string();
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
  }
  ~Profile() { std::filesystem::remove_all(dir); }
};

const std::string kBoard(600, 'x');  // about the size of one saved board

// 100 bridge writes (ints and board-sized texts) and the end-of-frame commit.
void BM_FrameOf100WritesAndCommit(benchmark::State& state) {
  Profile p;
  native::Install(p.dir);
  auto* s = native::StandIn::Current();
  int64_t round = 0;
  for (auto _ : state) {
    for (int i = 0; i < 100; ++i) {
      std::string key = "k" + std::to_string(i);
      if (i % 2) engine::NativeBridge::Call("mmSetIntValue", {key, static_cast<int32_t>(round)});
      else engine::NativeBridge::Call("mmSetStringValue", {key, kBoard + std::to_string(round)});
    }
    s->EndFrame();
    ++round;
  }
  native::Uninstall();
}
BENCHMARK(BM_FrameOf100WritesAndCommit)->Unit(benchmark::kMicrosecond);

// The commit alone.
void BM_CommitOf100Writes(benchmark::State& state) {
  Profile p;
  native::KeyValueStore kv;
  kv.Open(p.dir + "/native.db");
  int64_t round = 0;
  for (auto _ : state) {
    state.PauseTiming();
    for (int i = 0; i < 100; ++i) kv.SetString("", "k" + std::to_string(i), kBoard + std::to_string(round));
    state.ResumeTiming();
    kv.Commit();
    ++round;
  }
}
BENCHMARK(BM_CommitOf100Writes)->Unit(benchmark::kMicrosecond);

// The same 100 writes, each in a transaction of its own (what a write-through store would pay).
void BM_100WritesEachCommitted(benchmark::State& state) {
  Profile p;
  native::KeyValueStore kv;
  kv.Open(p.dir + "/native.db");
  int64_t round = 0;
  for (auto _ : state) {
    for (int i = 0; i < 100; ++i) {
      kv.SetString("", "k" + std::to_string(i), kBoard + std::to_string(round));
      kv.Commit();
    }
    ++round;
  }
}
BENCHMARK(BM_100WritesEachCommitted)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
