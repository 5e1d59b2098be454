#include "board/model/BoardModelSetup.h"

#include "board/model/BoardServices.h"
#include "board/model/LootTable.h"
#include "board/model/MapDefinition.h"
#include "board/model/MergeItemDefinition.h"
#include "board/model/MergeLevelManager.h"
#include "board/model/MergeMapData.h"
#include "board/model/RewardBoxManager.h"
#include "board/model/StoreManager.h"
#include "game/GameConfig.h"
#include "game/GameHooks.h"
#include "game/GameManager.h"
#include "game/TimeManager.h"
#include "sdk/SaveUtils.h"

void BoardModelSetup::Install() {
  GameConfig::SetLoader(1, "MergeItemDefinition.LoadDefinition", [] { MergeItemDefinition::LoadDefinition(); });
  GameConfig::SetLoader(1, "MapDefinition.Init", [] { MapDefinition::Init(); });
  GameConfig::SetLoader(1, "LootTable.Init", [] { LootTable::Init(); });
  GameConfig::SetLoader(2, "StorageDefinition.Init", [] { StorageDefinition::Init(); });
  GameConfig::SetLoader(2, "RandomItemPondConfig.LoadDefinitions", [] { RandomItemPondConfig::LoadDefinitions(); });

  // The game's hooks are looked up on each call: later subsystems fill them after this runs.
  auto& s = BoardServices::Get();
  s.getConfig = [](const std::string& name) { return GameConfig::GetConfig(name); };
  s.utcNow = [] { return TimeManager::UtcNow(); };
  s.isBattlePassPaid = [] {
    auto& h = GameHooks::Get();
    return h.isBattlePassPaid ? h.isBattlePassPaid() : false;
  };
  s.isTutorialRunning = [] {
    auto& h = GameHooks::Get();
    return h.isTutoring ? h.isTutoring() : false;
  };
  s.discoveryState = [](const std::string& name) {
    auto& h = GameHooks::Get();
    int32_t v = h.discoveryState ? h.discoveryState(name) : 1;
    return v < 0 ? 1 : v;
  };
  s.haptic = [](bool success) {
    auto& h = GameHooks::Get();
    if (h.haptic) h.haptic(success);
  };
  s.updateAchievement = [](int32_t kind, int32_t value) {
    auto& h = GameHooks::Get();
    if (h.updateAchievement && kind == StoreManager::kAchievementWarehouse) h.updateAchievement("warehouse", value);
  };
  s.tryNewDiscoveryItem = [](const std::string& name) {
    if (auto* gm = GameManager::Instance()) gm->TryNewDiscoveryItem(name);
  };

  auto& g = GameHooks::Get();
  g.steps["RewardBoxManager.LoadData"] = [] { RewardBoxManager::Instance().LoadData(); };
  g.steps["StoreManager.LoadData"] = [] { StoreManager::Instance().LoadData(); };
  g.saveCurrentMap = [] {
    MergeMapData* map = MergeLevelManager::Instance().CurrentMapData;
    if (!map) return false;
    map->SaveLevelData();
    map->SaveLevelStorePackData();
    map->SaveLevelTopStorePackData();
    map->SaveBubbleData();
    return true;
  };
  g.addRewardItem = [](int32_t levelType, const std::string& name, int32_t num, const std::string& source) {
    RewardBoxManager::Instance().AddRewardItem(static_cast<MergeLevelType>(levelType), MergeRewardItem(name, num, source),
                                               true);
  };
  g.currentLevelType = [] { return static_cast<int32_t>(MergeLevelManager::Instance().CurrentLevelType); };
  g.isDailyActive = [](int32_t t) { return MergeLevelManager::IsDailyActive(static_cast<MergeLevelType>(t)); };
  g.savedMainBoard = [] { return SaveUtils::GetString(MergeMapData::LevelDataKey(MergeLevelManager::MapName_Main()), ""); };
}
