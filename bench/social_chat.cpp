// The team room as the chat view meets it: the history burst of 100 (and of 5000) messages stored
// and ordered, listed once as the view lists it; and one new message after that.
#include <string>
#include <vector>

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>

#include "social/ChatSystem.h"

namespace {

std::vector<Torvel::Chat::ChatMsgPtr> Burst(int n) {
  std::vector<Torvel::Chat::ChatMsgPtr> out;
  Torvel::Chat::ChatModule_Public parser;
  for (int i = 0; i < n; ++i) {
    // Arrival order is not time order: the room sorts.
    nlohmann::json row = {{"type", i % 7 ? "text" : "helps"},
                          {"_id", "-m" + std::to_string(1000 + (i * 37) % n)},
                          {"timestamp", std::to_string(1798000000000LL + (i * 37) % n * 1000)},
                          {"uid", "u" + std::to_string(i % 5)},
                          {"name", "Player"},
                          {"content", "a line of team chat number " + std::to_string(i)},
                          {"need_helps", 5}};
    Torvel::Chat::ChatMsgPtr msg;
    parser.ParseOneChatMessage(row, msg);
    out.push_back(msg);
  }
  return out;
}

void BM_HistoryBurst(benchmark::State& state) {
  auto burst = Burst(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    Torvel::Chat::ChatMsgData room;
    for (auto& m : burst) room.TryAddChatMessage(m);
    std::vector<Torvel::Chat::ChatMsgPtr> listed(room.ChatMessage_InOrder->begin(), room.ChatMessage_InOrder->end());
    benchmark::DoNotOptimize(listed.data());
  }
}
// A burst fifty times longer costs about fifty times as much: the room keeps its latest messages.
BENCHMARK(BM_HistoryBurst)->Arg(100)->Arg(5000)->Unit(benchmark::kMillisecond);

void BM_OneNewMessage(benchmark::State& state) {
  auto burst = Burst(static_cast<int>(state.range(0)) + 1);
  Torvel::Chat::ChatMsgData room;
  for (size_t i = 0; i + 1 < burst.size(); ++i) room.TryAddChatMessage(burst[i]);
  for (auto _ : state) {
    room.TryAddChatMessage(burst.back());
    state.PauseTiming();
    room.TryRemoveChatMessage(burst.back());
    state.ResumeTiming();
  }
}
BENCHMARK(BM_OneNewMessage)->Arg(100)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
