#pragma once
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "core/CustomJSONObject.h"
#include "core/MergeRewardItem.h"

enum class GiftPackageType : int32_t {
  WeeklyCard = 0,
  MonthlyCard = 1,
  NovicePackage = 2,
  DressUpPackage = 3,
  GourmetPackage = 4,
  General1Package = 5,
  General2Package = 6,
  General3Package = 7,
  General4Package = 8,
  Push1Package = 9,
  CommomPackage = 10,
  SupremePackage = 11,
  Daily = 12,
  Dundaily = 13,
  Dungeon1 = 14,
  Dungeon2 = 15,
  Dungeon3 = 16,
};

// One row of the gift pack sheet: a real-money offer with its rewards and prices.
struct GiftPackageDefinition {
  int32_t GiftId = 0;
  GiftPackageType GiftType = GiftPackageType::WeeklyCard;
  std::string GiftName, GiftViewIcon, MainViewIcon;
  int32_t Unlock = 0;
  std::vector<MergeRewardItem> CoinOrGemRewardList, ItemRewardList;
  std::string SaveID, UnityID, GooglePlayID, AppleID;
  float OriginalPrice = 0, Cost = 0;
  int32_t DisappearTime = 0;

  static inline const std::string kSheet = "MergeGiftBagConfig";
  // Gift id -> row, in sheet order (ids are unique, so key order is kept by `Order`).
  static std::map<int32_t, GiftPackageDefinition>& GiftDefinitionsDict();
  static std::vector<int32_t>& Order();
  static GiftPackageDefinition* Find(int32_t id);
  static GiftPackageType TypeFromText(const std::string& text);
  // Items "name,count" separated by ";"; malformed items are skipped.
  static std::vector<MergeRewardItem> ParseRewards(const std::string& cell);
  static void Init();
  // Replaces the table by that sheet (a fixture's, in tests).
  static void Init(const Sorvex::Utils::JSONNode& table);
};
