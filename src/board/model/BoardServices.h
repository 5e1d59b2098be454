#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "core/CustomJSONObject.h"
#include "engine/DateTime.h"
#include "engine/Math.h"

namespace engine {
class GameObject;
class Transform;
}  // namespace engine

class MergeItemData;
class MergeItemBase;

// What the board asks of the board controller that is set up last (the controller fills it).
class MergeControllerLink {
 public:
  virtual ~MergeControllerLink() = default;
  virtual MergeItemData* selectedItemData() { return nullptr; }
  virtual void ClearSelectItem() {}
  // Hands an item view back to the pools (the asset system's unspawn with recycling).
  virtual void UnspawnMergeItem(MergeItemBase* view) { (void)view; }
  virtual engine::Vector3 storeWorldPosition() { return engine::Vector3::zero(); }
  virtual void RemoveItemFromStore(const std::shared_ptr<MergeItemData>& record) { (void)record; }
  virtual void RefreshRewardBox() {}
};

// The board model's doors to the layers around it: the game core (tables, clock, orders, battle
// pass, discovery), the SDK (remote values, analytics) and the board view. Each layer fills its
// hooks when it starts; an unset hook answers with the neutral value noted beside it.
struct BoardServices {
  // A configuration table parsed (GameConfig.GetConfig); unset or null: the table is missing.
  std::function<Sorvex::Utils::JSONNode(const std::string& tableName)> getConfig;
  // The game clock's UTC now; unset: the engine clock.
  std::function<engine::DateTimeOffset()> utcNow;
  // The battle pass is bought; unset: false.
  std::function<bool()> isBattlePassPaid;
  // The main-line order level; unset: 1.
  std::function<int32_t()> curOrderLevel;
  // A tutorial is running; unset: false.
  std::function<bool()> isTutorialRunning;
  // The collection book's state of an item (MergeItemDiscoveryState); unset: Undiscovered.
  std::function<int32_t(const std::string& prefabName)> discoveryState;
  std::function<void(int32_t achievementType, int32_t value)> updateAchievement;
  std::function<void(const std::string& group, const std::string& param)> invokeRefreshEvent;
  std::function<void(const std::string& eventType, const std::string& param)> trackEvent;
  std::function<void()> trackEngagementTime;
  // Opens the board panel "UIPanel_Merge" on the normal layer with both callbacks.
  std::function<void(std::function<void()> start, std::function<void()> end)> showMergePanel;
  std::function<void(bool on)> setMainViewAnimation;
  std::function<void(const std::string& prefabName)> tryNewDiscoveryItem;
  // Haptic pulse: false selection, true success.
  std::function<void(bool success)> haptic;
  // Remote configuration text; unset: the SDK facade's remote value.
  std::function<std::string(const std::string& key)> remoteConfigString;
  // Running app version; unset: the SDK configuration value 9.
  std::function<std::string()> appVersion;
  // Localised text of a term; unset: the term itself.
  std::function<std::string(const std::string& term)> localize;
  // Instantiates an addressable asset under a parent (the asset system); null when it fails.
  std::function<engine::GameObject*(const std::string& key, engine::Transform* parent)> instantiateAsset;
  // The board view's item view of a catalogue item, shown under a parent for display only (no
  // ticks, no taps); null when the name is no item or its art cannot be made.
  std::function<engine::GameObject*(const std::string& itemName, engine::Transform* parent)> buildItemView;
  // The current board controller, or null.
  std::function<MergeControllerLink*()> currentController;

  static BoardServices& Get();

  static engine::DateTimeOffset UtcNow();
  static bool IsPay();
  static int32_t CurLevelIndex();
  static bool IsTutorialRunning();
  static Sorvex::Utils::JSONNode GetConfig(const std::string& tableName);
  static std::string RemoteConfigString(const std::string& key);
  static std::string AppVersion();
  static MergeControllerLink* CurrentController();
  static std::string Localize(const std::string& term);

  // A table source over a folder of "<TableName>.json" files (the shipped assets/config), for
  // tools, tests and benchmarks until the configuration asset loader is in place.
  static std::function<Sorvex::Utils::JSONNode(const std::string&)> FolderTables(const std::string& dir);
};
