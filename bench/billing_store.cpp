// The consumed-order store is written whole after every purchase and never shrinks: reading it and
// writing it with 1,000 tokens (the text, and the save to the local key with the cloud copy).
#include <benchmark/benchmark.h>

#include "BenchSupport.h"

#include <string>

#include "native/StandIn.h"
#include "sdk/SaveData/SaveUtils.h"
#include "shop/Billing.h"
#include "shop/BillingRecords.h"

namespace {

Torvel::Purchase::ConsumeOrderStore Tokens(int n) {
  Torvel::Purchase::ConsumeOrderStore store;
  for (int i = 0; i < n; ++i) {
    BillingInfo r;
    r.payID = 21 + i % 9;
    r.orderID = "GPA.3301-4412-" + std::to_string(1000 + i);
    r.purchaseToken = "tok-" + std::string(40, 'a') + std::to_string(i);
    r.payload = R"({"saveid":"gems_1","payid":"21","cost":0.99,"rewarditems":[{"name":"gems","num":100,"source":null,"IsCurrency":true}]})";
    r.purchaseDate = engine::DateTimeOffset::FromUnixTimeSeconds(1710000000 + i * 60);
    r.consumeDate = r.purchaseDate.AddSeconds(2);
    store.Set(r.purchaseToken, r);
  }
  return store;
}

void BM_WriteStoreText(benchmark::State& state) {
  auto store = Tokens(static_cast<int>(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(Torvel::Purchase::WriteConsumeStore(store));
}
BENCHMARK(BM_WriteStoreText)->Arg(1000)->Unit(benchmark::kMillisecond);

void BM_ReadStoreText(benchmark::State& state) {
  std::string text = Torvel::Purchase::WriteConsumeStore(Tokens(static_cast<int>(state.range(0))));
  for (auto _ : state) {
    Torvel::Purchase::ConsumeOrderStore store;
    Torvel::Purchase::ReadConsumeStore(text, store);
    benchmark::DoNotOptimize(store.size());
  }
}
BENCHMARK(BM_ReadStoreText)->Arg(1000)->Unit(benchmark::kMillisecond);

// Billing's own save after a purchase: the whole store to the key through the bridge (and, signed
// in, the cloud copy), then the frame's commit.
void BM_SaveAfterAPurchase(benchmark::State& state) {
  kastel::bench::ScratchRuntime g("billing");
  kastel::bench::StartNativeAndFacade(g);
  Torvel::SaveData::SaveUtils::SetString(Billing::kConsumeStoreKey,
                                         Torvel::Purchase::WriteConsumeStore(Tokens(static_cast<int>(state.range(0)))));
  Billing::Instance().LoadConsumePurchaseData();
  for (auto _ : state) {
    Billing::Instance().SaveConsumePurchaseData();
    native::StandIn::Current()->EndFrame();
  }
  native::Uninstall();
}
BENCHMARK(BM_SaveAfterAPurchase)->Arg(1000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
