#pragma once
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/CustomJSONObject.h"
#include "core/MergeRewardItem.h"
#include "core/OrderedDict.h"

class MergeItemData;

// One weighted entry.
class MergeRewardItemWithWidget {
 public:
  MergeRewardItemWithWidget(MergeRewardItem reward, int32_t w) : rewardItem(std::move(reward)), weight(w) {}
  MergeRewardItem rewardItem;
  int32_t weight = 0;
};

// A weighted pool.
class MergeRewardItemPool {
 public:
  MergeRewardItemPool() = default;
  explicit MergeRewardItemPool(std::string id) : poolID(std::move(id)) {}
  // Parses "Name,weight;Name,weight" into a pool of that id; false for an empty text. A malformed
  // entry is logged and skipped.
  static bool TryParse(const std::string& poolID, const std::string& rewardListStr,
                       MergeRewardItemPool& rewardItemPool);

  std::string poolID;
  std::vector<MergeRewardItemWithWidget> rewardItemsList;
  int32_t totalWeight = 0;

  void TryAddMergeRewardItem(const MergeRewardItemWithWidget* entry);
  bool HasMergeRewardItem() const { return !rewardItemsList.empty(); }
  MergeRewardItem GetRandomRewardItem() const;

  // Loot-table draws nest at most this many times (counter 50 down to 0).
  static constexpr int32_t kDrawCounter = 50;
  static MergeRewardItem GetRandomRewardItemFromPool(const std::string& pondId);
  static MergeRewardItem FindItemFromPool(const std::string& pondId, MergeItemData* producer);
  // The wanted item's asset name, or empty when the draw failed.
  static std::string FindSwallowPrefabFromPool(const std::string& pondId, MergeItemData* swallower);
};

// A named loot table of "LootTable".
class LootTable {
 public:
  std::string id;
  MergeRewardItemPool pool;

  static OrderedDict<std::shared_ptr<LootTable>>& LootTableDic();
  static void Init();
  static void Init(const Sorvex::Utils::JSONNode& table);
};

// One entry of a random item pond.
class RandomItem {
 public:
  int32_t pondID = 0;
  std::string itemPrefabName;
  int32_t itemNum = 0;
  std::string SameKind;
  MergeRewardItem rewardItem;
};

class RandomItemPool {
 public:
  explicit RandomItemPool(int32_t id) : poolID(id) {}
  int32_t poolID = 0;
  std::vector<std::shared_ptr<RandomItem>> rewardItemsList;

  void TryAddMergeRewardItem(const std::shared_ptr<RandomItem>& item) {
    if (item) rewardItemsList.push_back(item);
  }
  bool HasMergeRewardItem() const { return !rewardItemsList.empty(); }
  // Each entry equally likely; the empty reward for an empty pool.
  MergeRewardItem GetRandomRewardItem() const;
};

class RandomItemPondConfig {
 public:
  static constexpr const char* configName = "RandomItemPond";
  static std::map<int32_t, std::shared_ptr<RandomItemPool>>& randomItemDict();
  static void LoadDefinitions();
  static void LoadDefinitions(const Sorvex::Utils::JSONNode& table);
  static std::shared_ptr<RandomItem> LoadPool(const Sorvex::Utils::JSONNode& row);
};

// Pond tables whose loads do nothing (no load step reads them).
class SonPondConfig {
 public:
  static constexpr const char* configName = "SonPond";
  std::string sonPondId;
  MergeRewardItemPool SpawnPool;
  static void Init() {}
  // One row of "Prefab"/"Weight" pairs numbered 1, 2, ...
  void ReadRow(const std::string& id, const Sorvex::Utils::JSONNode& row);
};

class MonthPondConfig {
 public:
  static constexpr const char* configName = "MonthPond";
  std::string sonPondID;
  int32_t min = 0;
  int32_t max = 0;
  std::string advancedID;
  static void Init() {}
  void ReadRow(const Sorvex::Utils::JSONNode& row);
};
