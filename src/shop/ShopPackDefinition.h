#pragma once
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/CustomJSONObject.h"
#include "core/MergeRewardItem.h"
#include "game/CurrencyID.h"

// One offer line of the coin and gem shop ("MergeShopNormal"): the candidates from which the daily
// deals, discounts and box packs are drawn.
class ShopPackDefinition {
 public:
  // Which stock a row (or a generated pack) belongs to; the table assigns only daily, discount and
  // boxpack, the others tag stock the shop builds itself.
  enum class ShopTag : int32_t {
    personal = 0,
    daily = 1,
    discount = 2,
    boxpack = 3,
    dungeon1Func = 4,
    mainLineTask = 5
  };

  static inline const std::string configName = "MergeShopNormal";

  std::string SaveID;
  std::string PrefabName;
  int32_t PrefabNum = 1;
  CurrencyID currencyID = CurrencyID::NONE;
  int32_t Cost = 0;
  int32_t CostIncrement = 0;
  ShopTag shopTag = ShopTag::personal;
  std::string Initialization;
  std::string ShopType;
  int32_t purchaseLimit = 0;
  int32_t order = 0;
  std::string pondID;
  std::string initItemName;
  int32_t refreshTime = 0;
  int32_t unlock = -1;
  int32_t close = 99999;

  bool IsRandomPool() const { return !pondID.empty(); }
  // Against the main-line level index of order progress.
  bool Isunlock() const;
  bool IsClose() const;
  bool Isunlock(int32_t levelIndex) const { return levelIndex >= unlock; }
  bool IsClose(int32_t levelIndex) const { return levelIndex >= close; }

  // Every loaded row in sheet order; Save ID to row; tag to its rows sorted by `order`.
  static std::vector<std::shared_ptr<ShopPackDefinition>>& Definitions();
  static std::map<std::string, std::shared_ptr<ShopPackDefinition>>& DefinitionMap();
  static std::map<ShopTag, std::vector<std::shared_ptr<ShopPackDefinition>>>& ShopDefinitionDict();
  // The rows of one tag (empty when none).
  static const std::vector<std::shared_ptr<ShopPackDefinition>>& RowsOf(ShopTag tag);

  // Loads the sheet once (a second call starts from empty registries).
  static void Init();
  static void Init(const Sorvex::Utils::JSONNode& table);
};

using ShopTag = ShopPackDefinition::ShopTag;
