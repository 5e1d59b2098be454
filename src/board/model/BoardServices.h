#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "core/CustomJSONObject.h"
#include "core/Slots.h"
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

// The board model's doors upward (orders, the board panel and view, the shell): slots their owners
// fill at start-up. Its calls downward (tables, clock, battle pass, tutorial, discovery, analytics,
// haptics, texts, assets) are plain calls, gathered here as static functions.
struct BoardServices {
#define KASTEL_BOARD_SERVICES(SLOT)                                                                              \
  /* The main-line order level. */                                                                               \
  SLOT(curOrderLevel, int32_t(), "progress", 1)                                                                  \
  /* Opens the board panel "UIPanel_Merge" on the normal layer with both callbacks. */                           \
  SLOT(showMergePanel, void(std::function<void()> start, std::function<void()> end), "board/panels", void())     \
  SLOT(setMainViewAnimation, void(bool on), "shell/menu", void())                                                \
  /* The board view's item view of a catalogue item, shown under a parent for display only (no */                \
  /* ticks, no taps); null when the name is no item or its art cannot be made. */                                \
  SLOT(buildItemView, engine::GameObject*(const std::string& itemName, engine::Transform* parent), "board/view", \
       nullptr)                                                                                                  \
  /* The current board controller, or null. */                                                                   \
  SLOT(currentController, MergeControllerLink*(), "board/play", nullptr)
  KASTEL_SLOTS(BoardServices, KASTEL_BOARD_SERVICES)

  static BoardServices& Get();

  // The game clock's UTC now.
  static engine::DateTimeOffset UtcNow();
  // The battle pass is bought.
  static bool IsPay();
  static int32_t CurLevelIndex();
  static bool IsTutorialRunning();
  // A configuration table parsed; null when the table is missing.
  static Sorvex::Utils::JSONNode GetConfig(const std::string& tableName);
  static std::string RemoteConfigString(const std::string& key);
  // Running app version (the SDK configuration value 9).
  static std::string AppVersion();
  static MergeControllerLink* CurrentController();
  // Localised text of a term.
  static std::string Localize(const std::string& term);
  // The collection book's state of an item (MergeItemDiscoveryState); Undiscovered for a name it
  // does not know.
  static int32_t DiscoveryState(const std::string& prefabName);
  // Achievement counters by board number; only the warehouse size has a counter.
  static void UpdateAchievement(int32_t achievementType, int32_t value);
  // The bus's order: the parameter, then the group.
  static void InvokeRefreshEvent(const std::string& invokeParameter, const std::string& targetEventGroupName);
  static void TrackEvent(const std::string& eventType, const std::string& param);
  static void TrackEngagementTime();
  static void TryNewDiscoveryItem(const std::string& prefabName);
  // Haptic pulse: false selection, true success.
  static void Haptic(bool success);
  // Instantiates an addressable asset under a parent (the asset system); null when it fails.
  static engine::GameObject* InstantiateAsset(const std::string& key, engine::Transform* parent);

  // A table source over a folder of "<TableName>.json" files (the shipped assets/config), for
  // tools, tests and benchmarks until the configuration asset loader is in place.
  static std::function<Sorvex::Utils::JSONNode(const std::string&)> FolderTables(const std::string& dir);
};
