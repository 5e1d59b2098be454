#pragma once
#include <cstdint>
#include <map>
#include <string>

#include "core/CustomJSONObject.h"
#include "core/MergeRewardItem.h"

// One personal random bag row of "RandomBag": a bundle built around an item the open orders need.
struct RandomBagItem {
  int32_t Id = 0;
  int32_t Rareness = 0;
  std::string payIdText;
  std::string OriginalPrice;
  int32_t SellDiamond = 0;
  float SellDollar = 0;
  int32_t RandomReward1 = 0;
  MergeRewardItem RandomReward2;
  MergeRewardItem FixedReward;
  int32_t refreshTime = 0;
};

class RandomBagConfig {
 public:
  static inline const std::string configName = "RandomBag";
  // The column holding a real-money bag's store id.
  static inline const std::string kPayIdColumn = "Unity ID";

  static std::map<int32_t, RandomBagItem>& randomBagDict();
  static void Init();
  static void Init(const Sorvex::Utils::JSONNode& table);
};
