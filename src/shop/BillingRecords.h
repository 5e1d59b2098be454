#pragma once
#include <cstdint>
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "core/OrderedDict.h"
#include "core/RewardPack.h"
#include "engine/DateTime.h"

// The billing records live at the top level, where the callers of every folder name them.
enum class BillingRewardGiveType : int32_t { NormalGive = 0, CallBackGive = 1 };

// A pack as billing sees it: what it is called in the game, what the store calls it, its price.
struct BillingDataBase {
  std::string SaveID;
  int32_t PayID = 0;
  float Cost = 0;  // US dollars; the store's amount once a purchase started
  BillingRewardGiveType GiveType = BillingRewardGiveType::NormalGive;
  // Rewards in the shared reward-pack form; only the base payload form carries them.
  std::shared_ptr<::RewardPackContainer> RewardPackContainer;

  BillingDataBase() = default;
  BillingDataBase(std::string saveId, int32_t payId, float cost, BillingRewardGiveType giveType,
                  std::shared_ptr<::RewardPackContainer> container = nullptr)
      : SaveID(std::move(saveId)),
        PayID(payId),
        Cost(cost),
        GiveType(giveType),
        RewardPackContainer(std::move(container)) {}
  virtual ~BillingDataBase() = default;
  bool IsValid() const;
  // The pay id as the store knows it.
  virtual std::string PayIdText() const { return std::to_string(PayID); }
};

// One paid order: the value of the consumed-order store, keyed by its purchase token.
struct BillingInfo {
  int32_t payID = 0;
  std::string orderID, purchaseToken, payload;
  engine::DateTimeOffset purchaseDate = engine::DateTimeOffset::MinValue();
  engine::DateTimeOffset consumeDate = engine::DateTimeOffset::MinValue();  // min: not confirmed
  int32_t consumeFail = 0;
  std::shared_ptr<BillingDataBase> payPack;  // rebuilt from the payload; never written

  bool IsConsumed() const { return consumeDate != engine::DateTimeOffset::MinValue(); }
  // The stored record form; "consumeDate" and "consumeFail" are left out while unset.
  void WriteJson(std::string& out) const;
  std::string ToJson() const;
  // A JSON null (or anything but an object) gives an all-default record.
  static BillingInfo FromJson(const nlohmann::json& j);
};

// The store's price of one pay id.
struct BillingPriceInfo {
  int32_t PayId = 0;
  std::string Title, Desc;
  std::string Price;  // the store's localised price text, shown on buy buttons
  float UsdCost = 0;
  BillingPriceInfo() = default;
  BillingPriceInfo(int32_t payId, std::string title, std::string desc, std::string price, float usd)
      : PayId(payId), Title(std::move(title)), Desc(std::move(desc)), Price(std::move(price)), UsdCost(usd) {}
  std::string UnityID() const { return std::to_string(PayId); }
  std::string PayIdText() const { return UnityID(); }
};

namespace Torvel::Purchase {

using ::BillingDataBase;
using ::BillingInfo;
using ::BillingPriceInfo;
using ::BillingRewardGiveType;

// The consumed-order store: token -> record, in the order the tokens were first seen.
using ConsumeOrderStore = OrderedDict<BillingInfo>;
std::string WriteConsumeStore(const ConsumeOrderStore& store);
// A float as its shortest text that reads back the same ("0.99", not the double's digits).
std::string FloatText(float f);
// Adds every token of `text` (a JSON object of token -> record) that `store` does not hold yet.
// False when the text is not such an object; `store` is then untouched.
bool ReadConsumeStore(const std::string& text, ConsumeOrderStore& store);

}  // namespace Torvel::Purchase
