// What regenerating the shop's whole stock costs: the day's daily deals, main-line task items (from
// the open orders' lacking items), the three daily discount lists, box packs, currency packs,
// dungeon and personal bags, each list saved through the typed store and the frame's commit.
// Reported as min / median / max CPU time of one regeneration. Budget: 2 ms.
#include <string>

#include <benchmark/benchmark.h>

#include "BenchSupport.h"
#include "board/model/BoardServices.h"
#include "board/model/LootTable.h"
#include "board/model/MergeItemDefinition.h"
#include "engine/Singletons.h"
#include "game/ConfigSO.h"
#include "game/GameConfig.h"
#include "native/StandIn.h"
#include "progress/TaskGoalsDefinition.h"
#include "progress/TaskGoalsManager.h"
#include "shop/GiftPackageDefinition.h"
#include "shop/PayPackDefinition.h"
#include "shop/RandomBagConfig.h"
#include "shop/ShopPackDefinition.h"
#include "shop/ShopSystem.h"

namespace {

struct Game : kastel::bench::ScratchRuntime {
  Game() : ScratchRuntime("shop") {
    kastel::bench::StartNativeAndFacade(*this);
    auto tables = BoardServices::FolderTables(std::string(KASTEL_ASSETS) + "/config");
    auto so = std::make_shared<ConfigSO>();
    std::string error;
    so->LoadFolder(std::string(KASTEL_ASSETS) + "/config", error);
    GameConfig::configSO() = so;
    MergeItemDefinition::LoadDefinition();
    LootTable::Init();
    RandomItemPondConfig::LoadDefinitions();
    TaskGoalsDefinition::Init(tables("Goals_Main"));
    ShopPackDefinition::Init(tables("MergeShopNormal"));
    RandomBagConfig::Init(tables("RandomBag"));
    PayPackDefinition::Init(tables("MergeShopPayConfig"));
    // The shipped dungeon gift packages.
    int32_t id = 1101;
    for (auto type : {GiftPackageType::Dungeon1, GiftPackageType::Dungeon2, GiftPackageType::Dungeon3}) {
      GiftPackageDefinition g;
      g.GiftId = id;
      g.GiftType = type;
      g.SaveID = "dungeon_pack_" + std::to_string(id);
      g.UnityID = std::to_string(id - 1051);
      g.ItemRewardList = {{"Energy_3", 1}, {"Chest_2", 1}};
      g.Cost = 2.99f;
      g.OriginalPrice = 6.99f;
      GiftPackageDefinition::GiftDefinitionsDict()[id] = g;
      GiftPackageDefinition::Order().push_back(id++);
    }
    // Four open orders, none met on the board: every need lacks.
    auto& goals = *TaskGoalsManager::Instance();
    goals.curLevelIndex = 2;
    goals.leftTaskIdList = {"1_1", "1_2", "2_1", "2_2"};
  }
  ~Game() {
    native::Uninstall();
    runtime.reset();
    engine::SingletonRegistry::ResetAll();
  }
};

void Regenerate(ShopSystem& s) {
  s.RefreshTodayDailyPack();
  s.RefreshMainLineTaskPack();
  s.RefreshTodayDiscountPack();
  s.RefreshTodayBoxPack();
  s.RefreshPayPack();
  s.RefreshDungeonShopData();
  s.SaveDungeonData();
  s.SaveDailyData();
  s.SaveMainLineTaskData();
  s.SaveDiscountData();
  s.SaveBoxPackData();
  s.ShopRandomBagList.clear();
  s.GemsRandomBagList.clear();
  s.CoinsRandomBagList.clear();
  s.RefreshPersonalShopData();
}

// The whole stock regenerated and saved, with the frame's commit. Budget: 2 ms.
void BM_ShopStock_RegenerateAndSave(benchmark::State& state) {
  Game g;
  auto* native = native::StandIn::Current();
  ShopSystem& s = ShopSystem::Instance();
  kastel::bench::Samples runs;
  for (auto _ : state)
    runs.Measure([&] {
      Regenerate(s);
      native->EndFrame();
    });
  runs.Report(state);
  state.counters["daily"] = static_cast<double>(s.dailyPackDataList.size());
  state.counters["mainLine"] = static_cast<double>(s.mainLineTaskPackDataList.size());
  state.counters["bags"] = static_cast<double>(s.ShopRandomBagList.size() + s.CoinsRandomBagList.size());
}
BENCHMARK(BM_ShopStock_RegenerateAndSave)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
