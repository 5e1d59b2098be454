#pragma once
#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "core/CustomJSONObject.h"
#include "core/OrderedDict.h"

class MergeItemData;

// Coin prices of the storage cells: cell number (coin-bought cells after the purchase) to price.
class StorageDefinition {
 public:
  static std::map<int32_t, int32_t>& TotalDefinitionsDict();
  static int32_t& MaxGridNum();
  static void Init();
};

// Storage capacity (one number for all boards), top-storage eligibility and its red-dot hint.
class StoreManager {
 public:
  static StoreManager& Instance();

  int32_t maxFreeStoreGridCount = 5;
  int32_t buyGridByGemIndex = 0;
  int32_t buyBattlePassBouns = 2;
  int32_t addGridNumByGemOnce = 5;
  int32_t _openLV = 0;
  int32_t lastOpenLv = 0;

  // Item asset name to the order level from which it may go to the top storage.
  static OrderedDict<int32_t>& TopStoreInfoData();

  int32_t curGridNumWithoutBP() const;
  int32_t curMaxStoreGridCount() const;
  void UnlockStoreGridByCoin();
  void UnlockStoreGridByGem();
  void LoadData();
  void SaveData();
  int32_t TopOpenLV();
  bool CanMoveInTopStore(const std::string& itemName) const;
  bool IsItemInTopStore(const std::string& itemName) const;
  std::shared_ptr<MergeItemData> GetTopItemData(const std::string& itemName) const;
  bool IsTipsTopStore() const;
  void RefreshTips();
  Sorvex::Utils::JSONNode GetSaveDataToFirestore() const;
  void SetSaveDataFromFirestore(const Sorvex::Utils::JSONNode& map);

  static constexpr int32_t kMinFreeGrids = 5;
  static constexpr int32_t kAchievementWarehouse = 10;
};
