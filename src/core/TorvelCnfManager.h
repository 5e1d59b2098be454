/*
 * Holds the shop, level award and chapter tables and hands them to the rest of the program.
 * from_json builds a TorvelCnfData, Awake stores it in mConfigData, and the getters return copies
 * of its lists, so a caller can change its result without touching the shared data. While nothing
 * is loaded the getters return empty lists.
 */
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/SingletonMono.h"

namespace TorvelCore {

// The JSON's type number is cast straight to this enum, so renumbering an entry changes what
// existing assets mean.
enum class CnfPropType : int32_t { None = 0, Stripe = 1, Square = 2, ColorBomb = 3, Spoon = 4, Count = 5 };

struct ShopCnf {
  int32_t count = 0;
  float cost = 0;
  int32_t off = 0;
};

struct LevelAward {
  int32_t level = 0;
  CnfPropType type = CnfPropType::None;
  int32_t propCount = 0;
  int32_t coinCount = 0;
};

// The older framework's configuration asset.
class TorvelCnfData {
 public:
  std::vector<ShopCnf> cnfShop;
  std::vector<LevelAward> cnfLevelAwards;
  std::vector<int32_t> cnfLevelChapter;
};

void from_json(const nlohmann::json& j, TorvelCnfData& d);

// Loads TorvelCnfData from the built-in resources, then from the asset loader when it has it.
class TorvelCnfManager : public SingletonMono<TorvelCnfManager> {
 public:
  static constexpr const char* DataFilePath = "Resources_moved/TORVELData";
  static constexpr const char* DataFileName = "TorvelCnfData.asset";
  // "TORVELData/TorvelCnfData.asset"
  static std::string DataKey();

  // Null until a load delivers, which is why the getters test it.
  std::shared_ptr<TorvelCnfData> mConfigData;

  void Awake() override;
  std::vector<ShopCnf> getShopGoldData() const { return mConfigData ? mConfigData->cnfShop : std::vector<ShopCnf>{}; }
  std::vector<LevelAward> getLevelAwards() const {
    return mConfigData ? mConfigData->cnfLevelAwards : std::vector<LevelAward>{};
  }
  std::vector<int32_t> getLevelChapter() const {
    return mConfigData ? mConfigData->cnfLevelChapter : std::vector<int32_t>{};
  }
};

}  // namespace TorvelCore
