// Cost of one frame's commit of 100 key-value writes (one SQLite transaction in WAL mode), with the
// bridge calls that make them, against committing each write on its own.
#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include <benchmark/benchmark.h>
#include <time.h>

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
      if (i % 2)
        engine::NativeBridge::Call("mmSetIntValue", {key, static_cast<int32_t>(round)});
      else
        engine::NativeBridge::Call("mmSetStringValue", {key, kBoard + std::to_string(round)});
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

// Frame after frame of changed saves (100 writes, half of them board-sized texts that differ every
// frame) and the frame's commit, at 60 frames a second as a long session makes them. The mean hides
// the frames where the write-ahead log is folded back into the file; min, median and max of each
// frame show them. CPU is the main thread's own (work on another thread is not the frame's).
void BM_SaveFrameSpread(benchmark::State& state) {
  constexpr int kFrames = 900;
  const auto kFrame = std::chrono::microseconds(16667);
  for (auto _ : state) {
    Profile p;
    native::Install(p.dir);
    auto* s = native::StandIn::Current();
    std::vector<double> wall, cpu;
    wall.reserve(kFrames);
    cpu.reserve(kFrames);
    auto threadCpu = [] {
      timespec t{};
      clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
      return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
    };
    auto next = std::chrono::steady_clock::now();
    for (int f = 0; f < kFrames; ++f) {
      next += kFrame;
      std::this_thread::sleep_until(next);
      auto w0 = std::chrono::steady_clock::now();
      double c0 = threadCpu();
      for (int i = 0; i < 100; ++i) {
        std::string key = "k" + std::to_string(i);
        if (i % 2)
          engine::NativeBridge::Call("mmSetIntValue", {key, static_cast<int32_t>(f)});
        else
          engine::NativeBridge::Call("mmSetStringValue", {key, std::to_string(f) + kBoard});
      }
      s->EndFrame();
      cpu.push_back(threadCpu() - c0);
      wall.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - w0).count());
    }
    std::error_code ec;
    auto wal = std::filesystem::file_size(p.dir + "/native.db-wal", ec);
    state.counters["wal_kib_at_end"] = ec ? 0.0 : static_cast<double>(wal) / 1024.0;
    native::Uninstall();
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
BENCHMARK(BM_SaveFrameSpread)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
