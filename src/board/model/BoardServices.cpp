/*
 * Passes the board model's requests on to the game, SDK, asset and UI layers. The order level and
 * the current controller come from slots in the one object that Get returns, so those answers
 * depend on what their owners have filled in. The other forwarding functions call their target
 * system directly and keep no state here. FolderTables stands apart and builds a table reader over
 * files on disk.
 */
#include "board/model/BoardServices.h"

#include <fstream>
#include <sstream>

#include "board/model/StoreManager.h"
#include "core/AssetSystem.h"
#include "core/AudioHooks.h"
#include "core/CustomJSON.h"
#include "core/GameTerms.h"
#include "core/Resettable.h"
#include "game/BoardHooks.h"
#include "game/EventsHooks.h"
#include "game/GameConfig.h"
#include "game/GameManager.h"
#include "game/ProgressHooks.h"
#include "game/TimeManager.h"
#include "game/TutorialHooks.h"
#include "sdk/AnalyticsUtils.h"
#include "sdk/NuvaSdk.h"
#include "sdk/NuvaSdkBase.h"
#include "sdk/SDKHelper.h"
#include "ui/UI_Manager.h"

using Sorvex::Utils::CustomJSON;
using Sorvex::Utils::JSONNode;

// The reset assigns a fresh object in place: references from earlier calls stay valid, but the
// slots return to their defaults and their owners must fill them again.
BoardServices& BoardServices::Get() {
  static BoardServices s;
  static bool registered = false;
  core::EnsureReset(&s, registered, [] { s = BoardServices{}; });
  return s;
}

engine::DateTimeOffset BoardServices::UtcNow() {
  return TimeManager::UtcNow();
}
bool BoardServices::IsPay() {
  return EventsHooks::Get().isBattlePassPaid();
}
int32_t BoardServices::CurLevelIndex() {
  return Get().curOrderLevel();
}
bool BoardServices::IsTutorialRunning() {
  return TutorialHooks::Get().isTutoring();
}
JSONNode BoardServices::GetConfig(const std::string& tableName) {
  return GameConfig::GetConfig(tableName);
}
std::string BoardServices::RemoteConfigString(const std::string& key) {
  return Torvel::NuvaSdk::Instance()->GetRemoteConfigString(key);
}
std::string BoardServices::AppVersion() {
  return Torvel::NuvaSdk::Instance()->GetConfig(9);
}
MergeControllerLink* BoardServices::CurrentController() {
  return Get().currentController();
}
std::string BoardServices::Localize(const std::string& term) {
  return GameTerms::Get(term);
}
// A negative hook answer becomes 1 and other values pass unchanged: -1 gives 1, while 0 stays 0.
int32_t BoardServices::DiscoveryState(const std::string& prefabName) {
  int32_t v = BoardHooks::Get().discoveryState(prefabName);
  return v < 0 ? 1 : v;
}
// The board's number is turned into the text key the progress hook takes; other achievement types
// are dropped without a message.
void BoardServices::UpdateAchievement(int32_t achievementType, int32_t value) {
  if (achievementType == StoreManager::kAchievementWarehouse)
    ProgressHooks::Get().updateAchievement("warehouse", value);
}
void BoardServices::InvokeRefreshEvent(const std::string& invokeParameter, const std::string& targetEventGroupName) {
  UI_Manager::InvokeRefreshEvent(invokeParameter, targetEventGroupName);
}
void BoardServices::TrackEvent(const std::string& eventType, const std::string& param) {
  AnalyticsUtil::TrackEvent(eventType, param);
}
void BoardServices::TrackEngagementTime() {
  Torvel::SDKHelper::Instance()->TrackEngagementTime();
}
// Without a game manager the discovery is skipped, not kept for later.
void BoardServices::TryNewDiscoveryItem(const std::string& prefabName) {
  if (auto* gm = GameManager::Instance()) gm->TryNewDiscoveryItem(prefabName);
}
void BoardServices::Haptic(bool success) {
  core::AudioHooks::Get().haptic(success);
}
engine::GameObject* BoardServices::InstantiateAsset(const std::string& key, engine::Transform* parent) {
  return AssetSystem::Instance()->Instantiate(key, parent);
}

std::function<JSONNode(const std::string&)> BoardServices::FolderTables(const std::string& dir) {
  // dir is captured by copy, so the returned function can outlive the argument. Each call reads
  // the file again: "assets/config" and "LootTable" open "assets/config/LootTable.json".
  return [dir](const std::string& name) -> JSONNode {
    std::ifstream in(dir + "/" + name + ".json", std::ios::binary);
    // A file that cannot be opened gives null, the same answer as GetConfig for a missing table.
    if (!in) return nullptr;
    std::stringstream ss;
    ss << in.rdbuf();
    return CustomJSON::Deserialize(ss.str(), true);
  };
}
