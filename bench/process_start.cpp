// What the kastel process costs around the game itself, each pair of sides run in turn in one run:
//   BM_ProcessEnding   a fresh profile to its first board frame (frame 107, saved as a PNG), ended
//                      at once after the last save (KASTEL_EXIT=quick, the release way) against the
//                      full teardown (KASTEL_EXIT=teardown: the scene, pictures and statics freed)
//   BM_ProcessAgainst  the same run against another build named by KASTEL_BENCH_BEFORE (a kept
//                      binary from before a change); skipped without it
//   BM_ProcessLoading  `kastel --help`: the system loading the program and its libraries, against
//                      an empty program (/bin/true)
// Each side: the child's user + system CPU time (min / median / max), its minor page faults
// (median) and peak resident memory (largest).
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include <benchmark/benchmark.h>

#include "BenchSupport.h"

namespace {

struct Side {
  std::string label, program;
  std::vector<std::string> args, env;  // args after the program; env: extra NAME=VALUE
  kastel::bench::Samples cpu;
  std::vector<double> faults;
  double peakKb = 0;
  Side(std::string l, std::string p, std::vector<std::string> a, std::vector<std::string> e)
      : label(std::move(l)), program(std::move(p)), args(std::move(a)), env(std::move(e)) {}

  // One run on a fresh profile (@P in an argument is replaced by it); false when it failed.
  bool Run() {
    const std::string profile = kastel::bench::BootedGame::Profile("process-" + label);
    std::vector<std::string> a = {program};
    for (std::string s : args) {
      for (size_t p; (p = s.find("@P")) != std::string::npos;) s.replace(p, 2, profile);
      a.push_back(s);
    }
    const auto run = kastel::bench::RunChild(a, env);
    std::filesystem::remove_all(profile);
    cpu.us.push_back(run.us);
    faults.push_back(run.minorFaults);
    peakKb = std::max(peakKb, run.peakKb);
    return run.ok;
  }
  void Report(benchmark::State& state) {
    cpu.Report(state, label + "_");
    std::sort(faults.begin(), faults.end());
    if (!faults.empty()) state.counters[label + "_faults_median"] = faults[faults.size() / 2];
    state.counters[label + "_peak_MB"] = peakKb / 1024;
  }
};

// The sides in turn, once per iteration, then each one's figures.
void InTurn(benchmark::State& state, std::vector<Side>& sides) {
  for (auto _ : state) {
    for (Side& s : sides)
      if (!s.Run()) {
        state.SkipWithError(("the run '" + s.label + "' failed").c_str());
        return;
      }
  }
  for (Side& s : sides) s.Report(state);
  if (sides.size() == 2 && sides[1].cpu.Median() > 0)
    state.counters[sides[0].label + "/" + sides[1].label] = sides[0].cpu.Median() / sides[1].cpu.Median();
}

const std::vector<std::string> kToFirstBoard = {"--profile", "@P",  "--headless",   "--virtual-time",
                                                "--frames",  "107", "--screenshot", "@P/last.png"};

void BM_ProcessEnding(benchmark::State& state) {
  std::vector<Side> sides = {{"quick", KASTEL_EXE, kToFirstBoard, {"KASTEL_EXIT=quick"}},
                             {"teardown", KASTEL_EXE, kToFirstBoard, {"KASTEL_EXIT=teardown"}}};
  InTurn(state, sides);
}
BENCHMARK(BM_ProcessEnding)->Unit(benchmark::kMillisecond)->Iterations(9);

void BM_ProcessAgainst(benchmark::State& state) {
  const char* before = std::getenv("KASTEL_BENCH_BEFORE");
  if (!before || !*before) {
    state.SkipWithError("set KASTEL_BENCH_BEFORE to a kastel binary to compare with");
    return;
  }
  std::vector<Side> sides = {{"this", KASTEL_EXE, kToFirstBoard, {}}, {"before", before, kToFirstBoard, {}}};
  InTurn(state, sides);
}
BENCHMARK(BM_ProcessAgainst)->Unit(benchmark::kMillisecond)->Iterations(9);

void BM_ProcessLoading(benchmark::State& state) {
  std::vector<Side> sides = {{"help", KASTEL_EXE, {"--help"}, {}}, {"empty", "/bin/true", {}, {}}};
  InTurn(state, sides);
}
BENCHMARK(BM_ProcessLoading)->Unit(benchmark::kMillisecond)->Iterations(20);

}  // namespace

BENCHMARK_MAIN();
