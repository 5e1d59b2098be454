#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/CustomJSONObject.h"
#include "core/MergeRewardItem.h"
#include "core/OrderedDict.h"
#include "shop/BillingRecords.h"

// A real-money pack: a row of "MergeShopPayConfig" or one built in code by an offer.
class PayPackDefinition : public BillingDataBase {
 public:
  static inline const std::string k_DataResourceFileName = "MergeShopPayConfig";

  std::string UnityID;
  std::vector<MergeRewardItem> RewardItems;
  std::string GooglePlayProductID, AppleProductID;
  int32_t SubscriptionDays = 0;
  bool LimitToOne = false;
  std::string iconPrefab, ParticleOnBuy, AnalyticsName, OutlineType, locKey_Tips;
  std::string prePrice;
  int64_t refreshTime = 0;  // Unix seconds
  std::string sameKind, tag, payType;

  PayPackDefinition() = default;
  // Built in code: registered under its save id unless that id is registered already.
  PayPackDefinition(std::string saveId, std::string payIdText, std::vector<MergeRewardItem> rewards, float price,
                    std::string prePriceText, int64_t refreshTimeUnix, std::string kindKey);
  // Same as the constructor, answering the shared pack (the registered one is this very pack when
  // its id was new).
  static std::shared_ptr<PayPackDefinition> Create(std::string saveId, std::string payIdText,
                                                   std::vector<MergeRewardItem> rewards, float price,
                                                   std::string prePriceText = "", int64_t refreshTimeUnix = 0,
                                                   std::string kindKey = "");

  std::string PayIdText() const override { return UnityID; }

  // The table's packs in table order; every registered pack by save id in registration order.
  static std::vector<std::shared_ptr<PayPackDefinition>>& Definitions();
  static OrderedDict<std::shared_ptr<PayPackDefinition>>& DefinitionMap();
  static std::shared_ptr<PayPackDefinition> Find(const std::string& saveId);
  // Registers the pack unless its save id is taken; true when it was added.
  static bool Register(const std::shared_ptr<PayPackDefinition>& pack);

  static void Init();
  static void Init(const Sorvex::Utils::JSONNode& table);

  // The form in which the shop stores its lists of real-money packs.
  nlohmann::ordered_json ToJson() const;
  static std::shared_ptr<PayPackDefinition> FromJson(const nlohmann::json& j);
  static std::string ListToJson(const std::vector<std::shared_ptr<PayPackDefinition>>& list);
  // False (and `out` untouched) when the text is not a JSON array.
  static bool ListFromJson(const std::string& text, std::vector<std::shared_ptr<PayPackDefinition>>& out);
};
