#pragma once
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/CustomJSONObject.h"
#include "core/MergeRewardItem.h"
#include "core/OrderedDict.h"

class MergeItemChain;

enum class MergeItemCategoryType : int32_t {
  simple = 0,
  container = 1,
  consumable = 2,
  finiteContainer = 3,
  boxed = 4,
  opened = 5,
  produced = 6,
  wake = 7,
  dualSkills = 8,
  modelSwitch = 9,
  booster = 10,
  timeBoster = 11,
  taskBox = 12,
  universal = 13,
  splitUp = 14,
  used = 15,
  clean = 16,
  swallowC = 17,
  swallowZ = 18,
  swallowT = 19,
  swallowF = 20,
};

enum class MergeItemWindowType : int32_t { universal = 0, count = 1, output = 2, special = 3, rare = 4, showBG = 5 };

enum class ItemRarityType : int32_t { Simple = 0, Star1 = 1, star2 = 2, Star3 = 3, Star4 = 4, Star5 = 5 };

enum class MergeItemDiscoveryState : int32_t { NONE = 0, Undiscovered = 1, Unlock = 2, Discovered = 3 };

// Member name or number of the three table enumerations.
bool TryParseCategory(const std::string& text, MergeItemCategoryType& out);
bool TryParseWindowType(const std::string& text, MergeItemWindowType& out);
const char* CategoryName(MergeItemCategoryType c);

// One item kind of the catalogue "MergeObjectConfig".
class MergeItemDefinition {
 public:
  static constexpr const char* k_DataResourceFileName = "MergeObjectConfig";

  int32_t ItemId = 0;
  std::string PondId;
  std::string PrefabName;
  int32_t ContainerChainLevel = 0;
  int32_t Level = 0;
  ItemRarityType RarityType = ItemRarityType::Simple;
  MergeRewardItem BookUnlockReward;
  MergeItemCategoryType CategoryType = MergeItemCategoryType::simple;
  MergeItemWindowType WindowType = MergeItemWindowType::universal;
  int32_t Hierarchy = 0;
  bool CanSelect = false;
  bool CanMove = false;
  bool CanMerge = false;
  bool NeedEnergy = false;
  int32_t PriceCoins = 0;
  int32_t PriceGems = 0;
  int32_t SellValue = 0;
  int32_t BubbleUnlockCost = 0;
  int32_t UnLockCost = 0;
  std::string MergeOutputPrefab;
  float BubbleEqul = 0;
  int32_t DieTime = 0;
  std::string BubbleDieOutputPrefab;
  int32_t BoxOpenTime = 0;
  std::vector<MergeRewardItem> fixedSpawnList;
  int32_t FinishChargeCost = 0;
  int32_t CanSpawnCountByOneCharge = 0;
  int32_t TotalChargeCount = 0;
  int32_t _chargeLoopCDSecond = 0;
  int32_t CanSpawnCountByOneCharge_Auto = 0;
  int32_t TotalChargeCount_Auto = 0;
  int32_t _chargeLoopCDSecond_Auto = 0;
  std::string autoSpawnPrefab;
  bool NeedShowChargeIcon = false;
  bool NeedShowParticle = false;
  bool NeedShowSpawnEffect = false;
  bool NeedJoinCollection = false;
  std::string DieCreatePrefab;
  std::vector<std::string> swallowPondIdList;
  std::vector<int32_t> swallowCountList;
  std::vector<std::string> originList;
  MergeRewardItem Strength;
  std::string SameKind;
  std::string locKey_Name;
  std::string locKey_Description;
  std::string locKey_Chain;
  std::string locKey_Output;
  int32_t SpeedUpSenconds = 0;
  int32_t ModelSwitchSpawnCount1 = 0;
  int32_t ModelSwitchSpawnCount2 = 0;
  std::string ModelSwitchPondID1;
  std::string ModelSwitchPondID2;
  int32_t ModelSwitchCDTime = 0;
  // Order level to pond id, in table order.
  std::vector<std::pair<int32_t, std::string>> taskBoxPondDict;
  int32_t ChainPosition = -1;
  MergeItemChain* ChainObj = nullptr;
  int32_t ShopRandomBagID = 0;
  int32_t GemsRandomBagID = 0;
  int32_t CoinsRandomBagID = 0;
  std::string KeyGiftName;

  // Halved while the battle pass is bought (integer division).
  int32_t ChargeLoopCDSecond() const;
  int32_t ChargeLoopCDSecond_Auto() const;
  std::string ItemName() const { return locKey_Name; }
  std::string ItemDescription() const;
  std::string ChainID() const { return locKey_Chain; }
  bool HasChain() const { return !locKey_Chain.empty(); }
  std::string ChainName() const { return locKey_Chain; }
  bool IsMaxLevel() const { return MergeOutputPrefab.empty(); }
  bool IsSpawnPrefabWithDie() const { return !DieCreatePrefab.empty(); }
  MergeItemDiscoveryState m_discoveryState() const;

  // The catalogue: asset name to definition, in table order.
  static OrderedDict<std::shared_ptr<MergeItemDefinition>>& TotalDefinitionsDict();
  static std::map<MergeItemCategoryType, std::vector<std::shared_ptr<MergeItemDefinition>>>& TotalCategoryObjects();
  // The definition of an asset name, or null.
  static std::shared_ptr<MergeItemDefinition> Find(const std::string& prefabName);

  // Table rows, then the remote overrides, then the chains.
  static void LoadDefinition();
  static void LoadDefinition(const Sorvex::Utils::JSONNode& table);
  // The item table was read: while it was not (named in the log already), a missing item is no news.
  static bool& TableRead();
  // Reads one table row into a fresh definition.
  static std::shared_ptr<MergeItemDefinition> ReadRow(const Sorvex::Utils::JSONNode& row);
  // The remote value "object_config", read and applied as one pass.
  static void LoadRemoteConfigObject();
  // The same with the value given; false when the pass met an error and changed nothing.
  static bool ApplyRemoteConfigObject(const std::string& text, const std::string& appVersion);

  // Category-dependent columns, shared by the table reader and the overrides.
  void ReadPond(const std::string& text);
  void ReadCreateCount(const std::string& text);
  void ReadLoopTime(const std::string& text);
  void ReadLoopCD(const std::string& text);
  void ReadParameters(const std::string& text);
  // "FixdSpawn" form: name,count pairs separated by ";"; bad parts are logged and skipped.
  static std::vector<MergeRewardItem> ParseFixedSpawn(const std::string& text);
};

// Version texts compared part by part from the left (at most four parts).
bool TryCompareAppVersion(const std::string& a, const std::string& b, int32_t& result);
