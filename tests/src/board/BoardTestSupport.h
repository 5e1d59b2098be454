#pragma once
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "board/model/BoardServices.h"
#include "board/model/LootTable.h"
#include "board/model/MapDefinition.h"
#include "board/model/MergeItemChain.h"
#include "board/model/MergeItemData.h"
#include "board/model/MergeItemDefinition.h"
#include "board/model/MergeLevelManager.h"
#include "board/model/MergeMapData.h"
#include "board/model/StoreManager.h"
#include "core/CustomJSON.h"
#include "engine/Component.h"
#include "engine/Debug.h"
#include "engine/GameObject.h"
#include "game/ConfigSO.h"
#include "game/EventsHooks.h"
#include "game/GameConfig.h"
#include "game/TutorialHooks.h"
#include "harness/NativeTest.h"
#include "sdk/NuvaSdk.h"
#include "sdk/NuvaSdkBase.h"

namespace kastel::test {

inline std::string ShippedConfigDir() {
  return std::string(KASTEL_TESTS_DIR) + "/../assets/config";
}

// Error lines written while it lives.
class ErrorLog {
 public:
  ErrorLog() {
    sub_ = engine::Debug::logMessageReceived().Add([this](engine::LogType t, const std::string& m) {
      if (t == engine::LogType::Error || t == engine::LogType::Exception) lines.push_back(m);
    });
  }
  int Count(const std::string& part) const {
    int n = 0;
    for (auto& l : lines) n += l.find(part) != std::string::npos;
    return n;
  }
  std::vector<std::string> lines;

 private:
  engine::Subscription sub_;
};

inline Sorvex::Utils::JSONNode Json(const std::string& text) {
  return Sorvex::Utils::CustomJSON::Deserialize(text, false);
}

// The board as saved, cell by cell, with every record's fields: equal before and after a step
// that should change nothing.
inline std::string BoardSnapshot(const MergeMapData& map) {
  std::string out;
  for (auto& [cell, r] : map.itemDataDict) {
    out += cell.ToString() + "=";
    MergeItemData::AppendJson(r.get(), out);
    out += "\n";
  }
  return out;
}

// A board-model test on the real native stand-in (saves reach SQLite) and the virtual clock.
class BoardTest : public NativeTest {
 protected:
  void SetUp() override {
    NativeTest::SetUp();
    ASSERT_TRUE(StartSdk());
    // Whole seconds, as the saved dates are.
    clock().SetUtcNow(engine::DateTime(2024, 3, 14, 12, 0, 0, engine::DateTimeKind::Utc));
    InstallServices();
  }
  // The SDK facade's start-up, after which saves go through the bridge to the stand-in.
  bool StartSdk() {
    auto* host = engine::GameObject::Create("routine-host")->AddComponent<engine::MonoBehaviour>();
    engine::Coroutine c = host->StartCoroutine(Torvel::NuvaSdk::Instance()->InitAsync());
    return RunUntil([&] { return !c.running(); }, 30.0);
  }
  // The hooks a test controls; called again after Restart(), which forgets every registry.
  void InstallServices() {
    // The battle pass and the tutorial are not built yet: the test stands in for their owners.
    EventsHooks::Get().isBattlePassPaid = [this] { return battlePass; };
    TutorialHooks::Get().isTutoring = [this] { return tutorial; };
    BoardServices::Get().curOrderLevel = [this] { return orderLevel; };
  }
  // The shipped data set: catalogue, layouts with the registry, loot tables, ponds, storage.
  void LoadShipped() {
    UseShippedTables();
    MergeItemDefinition::LoadDefinition();
    MapDefinition::Init();
    LootTable::Init();
    StorageDefinition::Init();
    RandomItemPondConfig::LoadDefinitions();
  }
  // The game's configuration asset read from the shipped folder of tables.
  static void UseShippedTables() {
    auto so = std::make_shared<ConfigSO>();
    std::string error;
    EXPECT_TRUE(so->LoadFolder(ShippedConfigDir(), error)) << error;
    GameConfig::configSO() = so;
  }
  void RestartAndReload() {
    Restart();
    EXPECT_TRUE(StartSdk());
    InstallServices();
    LoadShipped();
  }
  // Items from catalogue rows given as one JSON object of rows.
  void LoadCatalogue(const std::string& rowsJson) {
    MergeItemDefinition::LoadDefinition(Json("{\"MergeObjectConfig\":" + rowsJson + "}"));
  }
  static void ClearCatalogue() {
    MergeItemDefinition::TotalDefinitionsDict().Clear();
    MergeItemDefinition::TotalCategoryObjects().clear();
    MergeItemChain::TotalChainsDict().Clear();
  }
  static engine::DateTimeOffset Now() { return BoardServices::UtcNow(); }
  static std::shared_ptr<MergeItemDefinition> Def(const std::string& name) { return MergeItemDefinition::Find(name); }
  static std::shared_ptr<MergeItemData> Item(const std::string& name, Vector2Int pos = {1, 1}) {
    return MergeItemData::Create(name, pos, Def(name));
  }
  // A board of w x h cells, made the board in play.
  MergeMapData* PlayBoard(int w = 7, int h = 8, const std::string& name = "MergeMapConfig") {
    auto layout = std::make_shared<MapDefinition>();
    layout->LevelName = name;
    for (int y = 1; y <= h; ++y)
      for (int x = 1; x <= w; ++x) layout->gridDataDict[{x, y}] = std::make_shared<MergeGridData>(Vector2Int{x, y});
    MapDefinition::TotalDefinitionsDict().Set(name, layout);
    auto& reg = MergeLevelManager::Instance();
    reg.totalMapDataDict.Set(name, std::make_shared<MergeMapData>(name, layout->gridDataDict, layout->itemDataDict));
    reg.CurrentMapData = reg.totalMapDataDict.Find(name)->get();
    reg.CurrentLevelType = MergeLevelType::mainLine;
    return reg.CurrentMapData;
  }

  std::string appVersion = "2.3.1";
  bool battlePass = false;
  int32_t orderLevel = 1;
  bool tutorial = false;
};

}  // namespace kastel::test
