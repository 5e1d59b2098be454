// The consumed-order store is written whole after every purchase and never shrinks: reading it and
// writing it with 1,000 tokens (the text, and the save to the local key with the cloud copy).
//   BM_BootWithUsedPurchases  the game booted (in this process, headless) to the end of loading on
//                             a profile whose store has seen 1,000 purchases, all consumed and
//                             recorded, against the same profile with none; CPU time of the boot,
//                             the sides in turn (target: within 1 ms)
#include <string>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include "BenchSupport.h"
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
    r.payload = R"({"saveid":"gems_1","payid":"21","cost":0.99,"rewarditems":[{"name":"gems","num":100,)"
                R"("source":null,"IsCurrency":true}]})";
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

// A player's profile after a first session, with `used` purchases bought and consumed: the game's
// record of each token and the store's own rows.
std::string PurchasesProfile(const std::string& name, int used) {
  using kastel::bench::BootedGame;
  std::string d = BootedGame::Profile(name, kastel::bench::PlayedProfile());
  if (used == 0) return d;
  {
    BootedGame g(d);
    g.Boot();
    auto store = Tokens(used);
    Torvel::SaveData::SaveUtils::SetString(Billing::kConsumeStoreKey, Torvel::Purchase::WriteConsumeStore(store));
    g.Frames(2);
  }
  sqlite3* db = nullptr;
  if (sqlite3_open((d + "/native.db").c_str(), &db) != SQLITE_OK) return d;
  sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
  for (int i = 0; i < used; ++i) {
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(
            db,
            "INSERT OR REPLACE INTO purchases (order_id, token, pay_id, item_id, payload, consumed, created_ms)"
            " VALUES (?1, ?2, ?3, 'gems_1', '{}', 1, ?4)",
            -1, &st, nullptr) == SQLITE_OK) {
      const std::string order = "GPA.3301-4412-" + std::to_string(1000 + i),
                        token = "tok-" + std::string(40, 'a') + std::to_string(i);
      sqlite3_bind_text(st, 1, order.c_str(), -1, SQLITE_TRANSIENT);
      sqlite3_bind_text(st, 2, token.c_str(), -1, SQLITE_TRANSIENT);
      sqlite3_bind_int(st, 3, 21 + i % 9);
      sqlite3_bind_int64(st, 4, 1710000000000LL + i * 60000LL);
      sqlite3_step(st);
    }
    sqlite3_finalize(st);
  }
  sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
  sqlite3_close(db);
  return d;
}

void BM_BootWithUsedPurchases(benchmark::State& state) {
  using kastel::bench::BootedGame;
  const std::string seeds[2] = {PurchasesProfile("purchases-1000", 1000), PurchasesProfile("purchases-0", 0)};
  kastel::bench::Samples sides[2];
  bool ok = true;
  for (auto _ : state)
    for (int i = 0; i < 2; ++i) {
      const std::string d = BootedGame::Profile(i ? "boot-purchases-0" : "boot-purchases-1000", seeds[i]);
      std::unique_ptr<BootedGame> g;
      sides[i].Measure([&] {
        g = std::make_unique<BootedGame>(d);
        ok &= g->Boot();
      });
      g.reset();
    }
  if (!ok) state.SkipWithError("loading did not finish");
  sides[0].Report(state, "used1000_");
  sides[1].Report(state, "empty_");
  state.counters["used1000-empty_us"] = sides[0].Median() - sides[1].Median();
}
BENCHMARK(BM_BootWithUsedPurchases)->Unit(benchmark::kMillisecond)->Iterations(15);

}  // namespace

BENCHMARK_MAIN();
