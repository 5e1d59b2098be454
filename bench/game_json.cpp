// The game's JSON reader against nlohmann-json on the shipped configuration texts (every .json
// under assets/config, read once into memory), each side parsing all of them in turn within one
// run so both see the same machine. Reports min and median per pass of all files for each side
// and the ratio of the medians.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>

#include "BenchSupport.h"
#include "core/CustomJSON.h"

namespace {

struct Texts {
  std::vector<std::string> files;
  size_t bytes = 0;
  Texts() {
    std::vector<std::filesystem::path> paths;
    for (auto& e : std::filesystem::directory_iterator(std::string(KASTEL_ASSETS) + "/config"))
      if (e.path().extension() == ".json") paths.push_back(e.path());
    std::sort(paths.begin(), paths.end());
    for (auto& p : paths) {
      std::ifstream f(p, std::ios::binary);
      std::stringstream ss;
      ss << f.rdbuf();
      files.push_back(ss.str());
      bytes += files.back().size();
    }
  }
};

const Texts& Shipped() {
  static const Texts t;
  return t;
}

void BM_ShippedConfig_GameReaderAgainstNlohmann(benchmark::State& state) {
  const Texts& t = Shipped();
  if (t.files.empty()) {
    state.SkipWithError("no configuration texts found");
    return;
  }
  kastel::bench::Paired(
      state, "game",
      [&] {
        for (const std::string& s : t.files) {
          auto root = Sorvex::Utils::CustomJSON::Deserialize(s, true);
          benchmark::DoNotOptimize(root);
        }
      },
      "nlohmann",
      [&] {
        for (const std::string& s : t.files) {
          auto root = nlohmann::json::parse(s, nullptr, false);
          benchmark::DoNotOptimize(root);
        }
      });
  state.counters["files"] = static_cast<double>(t.files.size());
  state.counters["bytes"] = static_cast<double>(t.bytes);
}
BENCHMARK(BM_ShippedConfig_GameReaderAgainstNlohmann)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
