// The game's JSON reader against nlohmann-json on the same generated 1 MB configuration table
// (one root entry mapping row keys to row objects of texts and numbers), with the ratio.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <nlohmann/json.hpp>
#include <string>

#include "core/CustomJSON.h"

namespace {

std::string MakeTable(size_t targetBytes) {
  std::string t = "{\"ItemConfig\":{";
  for (int row = 0; t.size() < targetBytes; ++row) {
    if (row) t += ',';
    std::string id = std::to_string(10000 + row);
    t += "\"" + id + "\":{\"ID\":" + id + ",\"Name\":\"Item_" + id + "\",\"Chain\":\"Chain_" +
         std::to_string(row % 37) + "\",\"Level\":" + std::to_string(row % 12 + 1) +
         ",\"Price\":" + std::to_string(row % 50) + ".99,\"Reward\":\"Coins," + std::to_string(row % 90 + 10) +
         "\",\"Output\":\"10001,3;10002,5;10003,1\",\"Sell\":\"" + std::to_string(row % 7) +
         "\",\"Weight\":0.25,\"Desc\":\"desc_item_" + id + "\",\"Unlock\":true}";
  }
  t += "}}";
  return t;
}

const std::string& Table() {
  static const std::string t = MakeTable(1 << 20);
  return t;
}

void BM_GameJson(benchmark::State& state) {
  const std::string& t = Table();
  for (auto _ : state) {
    auto root = Sorvex::Utils::CustomJSON::Deserialize(t, true);
    benchmark::DoNotOptimize(root);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * t.size()));
}
BENCHMARK(BM_GameJson)->Unit(benchmark::kMillisecond);

void BM_Nlohmann(benchmark::State& state) {
  const std::string& t = Table();
  for (auto _ : state) {
    auto root = nlohmann::json::parse(t);
    benchmark::DoNotOptimize(root);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * t.size()));
}
BENCHMARK(BM_Nlohmann)->Unit(benchmark::kMillisecond);

double SecondsPerParse(void (*parse)(const std::string&)) {
  const std::string& t = Table();
  parse(t);
  int n = 0;
  auto start = std::chrono::steady_clock::now();
  double elapsed = 0;
  do {
    parse(t);
    ++n;
    elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  } while (elapsed < 1.0);
  return elapsed / n;
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  double game = SecondsPerParse([](const std::string& t) {
    auto r = Sorvex::Utils::CustomJSON::Deserialize(t, true);
    benchmark::DoNotOptimize(r);
  });
  double nl = SecondsPerParse([](const std::string& t) {
    auto r = nlohmann::json::parse(t);
    benchmark::DoNotOptimize(r);
  });
  std::printf("table %zu bytes: game reader %.2f ms, nlohmann-json %.2f ms, game reader is %.2fx faster\n",
              Table().size(), game * 1000, nl * 1000, nl / game);
  return 0;
}
