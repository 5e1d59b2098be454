#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "board/model/MergeLevelManager.h"
#include "core/MergeRewardItem.h"
#include "game/CurrencyID.h"

// One purchasable line of shop stock.
struct ShopPackData {
  std::string saveID;
  std::vector<MergeRewardItem> rewardItem;
  int32_t countLimit = 0;
  int32_t cost = 0;
  CurrencyID currencyID = CurrencyID::NONE;
  std::string OriginalPrice;
  int64_t refreshTime = 0;  // Unix seconds; personal gem bags only
  std::string sameKind;
  int32_t todayBuyCount = 0;
  MergeLevelType MergeLevel = MergeLevelType::none;

  ShopPackData() = default;
  ShopPackData(std::string id, std::vector<MergeRewardItem> rewards, int32_t limit, int32_t price, CurrencyID currency,
               std::string originalPrice = "", int64_t refresh = 0, std::string kind = "")
      : saveID(std::move(id)),
        rewardItem(std::move(rewards)),
        countLimit(limit),
        cost(price),
        currencyID(currency),
        OriginalPrice(std::move(originalPrice)),
        refreshTime(refresh),
        sameKind(std::move(kind)) {}

  bool IsSoldOut() const { return todayBuyCount >= countLimit; }

  nlohmann::ordered_json ToJson() const;
  static ShopPackData FromJson(const nlohmann::json& j);
  static std::string ListToJson(const std::vector<ShopPackData>& list);
  // False (and `out` untouched) when the text is not a JSON array of pack objects.
  static bool ListFromJson(const std::string& text, std::vector<ShopPackData>& out);
};
