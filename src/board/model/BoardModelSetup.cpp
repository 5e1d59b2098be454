/*
 * Connects the board model to the rest of the game by storing closures in shared registries:
 * configuration loaders, push notification sources, start-up steps and board hooks. Install hands
 * over closures, and each one looks up its manager or table when it is called, not when it is
 * stored. Enum values cross the hooks as plain int32_t and are cast on the board side, so hook
 * callers need no board types.
 */
#include "board/model/BoardModelSetup.h"

#include "board/model/BoardServices.h"
#include "board/model/LootTable.h"
#include "board/model/MapDefinition.h"
#include "board/model/MergeItemDefinition.h"
#include "board/model/MergeLevelManager.h"
#include "board/model/MergeMapData.h"
#include "board/model/RewardBoxManager.h"
#include "board/model/StoreManager.h"
#include "core/AssetSystem.h"
#include "core/AudioHooks.h"
#include "core/StartupSteps.h"
#include "game/BoardHooks.h"
#include "game/EventsHooks.h"
#include "game/GameConfig.h"
#include "game/GameManager.h"
#include "game/ProgressHooks.h"
#include "game/TimeManager.h"
#include "game/TutorialHooks.h"
#include "sdk/AnalyticsUtils.h"
#include "sdk/PushNotificationSystem.h"
#include "sdk/SDKHelper.h"
#include "sdk/SaveUtils.h"

void BoardModelSetup::Install() {
  GameConfig::SetLoader(1, "MergeItemDefinition.LoadDefinition", [] { MergeItemDefinition::LoadDefinition(); });
  GameConfig::SetLoader(1, "MapDefinition.Init", [] { MapDefinition::Init(); });
  // The lambda selects the overload without parameters, which fetches its own table through
  // BoardServices::GetConfig.
  GameConfig::SetLoader(1, "LootTable.Init", [] { LootTable::Init(); });
  GameConfig::SetLoader(2, "StorageDefinition.Init", [] { StorageDefinition::Init(); });
  GameConfig::SetLoader(2, "RandomItemPondConfig.LoadDefinitions", [] { RandomItemPondConfig::LoadDefinitions(); });

  auto& push = PushNotificationSystem::sources();
  push.chargeOverSeconds = [] { return MergeLevelManager::Instance().ReturnCurrentChargeOverTime(); };
  push.boxOpenSeconds = [] { return MergeLevelManager::Instance().ReturnCurrentBoxOpenTime(); };

  auto& steps = core::StartupSteps::Get().steps;
  steps["RewardBoxManager.LoadData"] = [] { RewardBoxManager::Instance().LoadData(); };
  steps["StoreManager.LoadData"] = [] { StoreManager::Instance().LoadData(); };
  BoardHooks& g = BoardHooks::Get();
  // Returns false with nothing saved when no map is current; true means all four save calls were
  // made.
  g.saveCurrentMap = [] {
    MergeMapData* map = MergeLevelManager::Instance().CurrentMapData;
    if (!map) return false;
    map->SaveLevelData();
    map->SaveLevelStorePackData();
    map->SaveLevelTopStorePackData();
    map->SaveBubbleData();
    return true;
  };
  // The cast does not check levelType, so callers must pass a number that is a MergeLevelType
  // value.
  g.addRewardItem = [](int32_t levelType, const std::string& name, int32_t num, const std::string& source) {
    RewardBoxManager::Instance().AddRewardItem(static_cast<MergeLevelType>(levelType),
                                               MergeRewardItem(name, num, source), true);
  };
  g.isBoardItem = [](const std::string& name) { return MergeItemDefinition::Find(name) != nullptr; };
  g.currentLevelType = [] { return static_cast<int32_t>(MergeLevelManager::Instance().CurrentLevelType); };
  g.isDailyActive = [](int32_t t) { return MergeLevelManager::IsDailyActive(static_cast<MergeLevelType>(t)); };
  // Reads the stored text under the main map's key, not the map in memory, so unsaved board
  // changes do not show.
  g.savedMainBoard = [] {
    return SaveUtils::GetString(MergeMapData::LevelDataKey(MergeLevelManager::MapName_Main()), "");
  };
}
