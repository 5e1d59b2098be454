#pragma once
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "engine/Event.h"
#include "engine/Math.h"
#include "shop/PayPackDefinition.h"

// A store price record of one pay id.
struct BillingPriceInfo {
  int32_t PayId = 0;
  std::string Title, Desc;
  std::string Price;  // the store's localised price text
  float UsdCost = 0;
  std::string PayIdText() const { return std::to_string(PayId); }
};

// The game's door to store purchases, reached through the native bridge. A purchase is granted when
// the store's purchase record arrives (now, or replayed after a restart), credited and saved in that
// frame, remembered by order id so that a record delivered twice grants once, and then consumed.
class Billing {
 public:
  using PriceAction = std::function<void(const BillingPriceInfo&)>;
  using SuccessAction = std::function<void(const std::shared_ptr<PayPackDefinition>&)>;

  static Billing& Instance();

  // Saves the player data, remembers where granted rewards fly from and starts the store purchase.
  // `success` runs with the pack once its rewards are granted (in this run only).
  void TryMakePurchase(const std::shared_ptr<PayPackDefinition>& pack, engine::Vector3 flyFrom,
                       SuccessAction success = nullptr);
  // For every pair with a record: the action gets the price at once when it is known, else when the
  // store answers (one request per pay id).
  void SearchPriceInfoAsync_List(const std::vector<std::pair<std::shared_ptr<BillingDataBase>, PriceAction>>& list);
  void SearchPriceInfoAsync_One(const std::shared_ptr<BillingDataBase>& pack, PriceAction action);
  // The store's price text of a pay id, when billing has it.
  std::optional<std::string> tryGetPriceText(const std::string& payId) const;
  // Asks the store for every purchase not yet consumed (start-up); each is granted once.
  void QueryOrder();

  // Subscribes to the store's answers; done once at start-up.
  void InitSystem();

  // Raised after a purchase was granted, failed or was cancelled (pay id).
  engine::Event<const std::shared_ptr<PayPackDefinition>&> purchaseGranted;
  engine::Event<int32_t> purchaseFailed;
  engine::Event<int32_t> purchaseCanceled;

  // The order ids already granted (kept in the key-value store).
  static constexpr const char* kGrantedOrdersKey = "Billing_GrantedOrders";
  bool IsOrderGranted(const std::string& orderId) const;

  // The purchase record handler (public for the listener wiring and tests): pay id | order id |
  // token | payload.
  void OnPurchaseRecord(const std::string& record);
  void OnPriceData(const std::string& text);
  void OnPaymentResult(int32_t result, int32_t payId);

  // Drops subscriptions and caches (tests).
  void Reset();

 private:
  struct Waiting {
    std::vector<PriceAction> actions;
  };
  std::map<int32_t, BillingPriceInfo> prices_;
  std::map<int32_t, Waiting> waiting_;
  std::map<std::string, SuccessAction> pendingSuccess_;  // by save id
  std::map<std::string, std::shared_ptr<PayPackDefinition>> pendingPack_;
  engine::Vector3 flyFrom_{};
  std::vector<engine::Subscription> subs_;
  std::set<std::string> granted_;
  bool grantedLoaded_ = false;
  void LoadGranted();
  void SaveGranted();
};
