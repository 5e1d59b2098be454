#pragma once
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/Event.h"
#include "shop/BillingRecords.h"

namespace Torvel::Purchase {

// The store side of every real-money purchase: starts it with a payload, grants each paid purchase
// token once (the consumed-order store remembers the tokens), asks the store to consume it, and
// serves store prices with one request per pay id. Answers of the store are handled 100 ms after
// they arrive, on the main thread.
class BillingSystemBase {
 public:
  using PaySuccessCB = std::function<void(const std::shared_ptr<BillingDataBase>&)>;
  using PriceCB = std::function<void(const BillingPriceInfo&)>;
  static constexpr const char* kConsumeStoreKey = "billings_purchase_token";
  static constexpr const char* kCloudCollection = "billings";

  virtual ~BillingSystemBase() = default;

  virtual void InitSystem();
  virtual void OnPaymentEventSuccess(int32_t) {}
  // A success reported with its payload alone: granted, but with no token it is neither recorded nor
  // consumed.
  virtual void OnPaymentWithPayloadSuccess(int32_t billingId, const std::string& payload);
  virtual void OnPaymentEventFail(int32_t, const std::string&) {}
  virtual bool IsPurchaseSend() { return true; }
  virtual void LoadConsumePurchaseData();
  virtual void SaveConsumePurchaseData();
  virtual void SendCloudConsumePurchaseData(const std::string& json);
  virtual void OnChangeConsumePurchaseOrder(const std::string&, const BillingInfo&) {}
  virtual void GiveNormalReward(const std::shared_ptr<BillingDataBase>& pack) = 0;
  // The base payload: SaveID & pay id & cost & give type (0 or 1) & the reward container's text form.
  virtual std::string GetPayLoadData(const std::shared_ptr<BillingDataBase>& pack);
  virtual bool ParsePayLoadData(int32_t payId, const std::string& payload, std::shared_ptr<BillingDataBase>& out);

  // Asks the store for every paid purchase not yet consumed (start-up).
  void QueryOrder();
  void MakePurchase(const std::shared_ptr<BillingDataBase>& pack, PaySuccessCB cb);
  // Grants an order held for a callback of this save id; true when there was one.
  bool CheckPurchase(const std::string& saveId, PaySuccessCB cb);
  void RegistNewPaymentPurchase();

  // Price search.
  void AddToPriceInfoWaitSearchList(int32_t payId, PriceCB cb, bool searchNow);
  void SearchPriceInfoWaitListAsync();
  void SearchPriceInfoAsync_One(const std::shared_ptr<BillingDataBase>& pack, PriceCB cb);
  void SearchPriceInfoAsync_List(const std::vector<std::pair<std::shared_ptr<BillingDataBase>, PriceCB>>& list);
  // The cached price text, or nothing; never asks the store.
  std::optional<std::string> tryGetPriceText(int32_t payId) const;
  std::optional<std::string> tryGetPriceText(const std::string& payIdText) const;
  BillingPriceInfo SearchPriceInfo(int32_t payId);

  // The store's answers (run by the listener events after their wait; public for tests and fuzzing).
  void OnPaymentSuccessWithPurchase(const std::string& text);
  void OnConsumeSuccess(const std::string& token);
  void OnConsumeError(const std::string& text);
  void OnPaymentData(const std::string& text);

  // Readers of the store's texts. A purchase text is pay id | order id | token | payload; a price
  // text is the pay id, "|" and a JSON object. False (with the reason) when unusable.
  static bool ReadPurchaseText(const std::string& text, BillingInfo& out, std::string& error);
  static bool ReadPriceText(const std::string& text, BillingPriceInfo& out);

  const ConsumeOrderStore& consumePurchaseOrderDict() { return ConsumeStore(); }
  // Drops listeners, callbacks, caches and the loaded store (tests).
  void ResetState();

 protected:
  void ConsumeOrder(BillingInfo order);

  std::map<std::string, PaySuccessCB> paySuccessCBDict_;
  // The record of used tokens grows with every purchase and only a purchase needs it: it is read
  // from its key when first used, so a start costs the same however many purchases came before.
  ConsumeOrderStore& ConsumeStore();
  ConsumeOrderStore consumePurchaseOrderDict_;
  bool consumeStorePending_ = false;
  std::vector<BillingInfo> PaySuccessDataRuntimeCacheList_;
  std::map<int32_t, BillingPriceInfo> billingPriceDict_;
  std::map<int32_t, std::vector<PriceCB>> requestPayInfoDict_;
  std::map<int32_t, std::vector<PriceCB>> waitRequestPriceInfoDict_;
  bool hasAddListener_ = false;
  bool isRegistPurchase_ = false;
  std::vector<engine::Subscription> subs_;
  // Bumped by ResetState, so answers waiting out their 100 ms from before are dropped.
  int32_t generation_ = 0;

 private:
  void Later(std::function<void()> fn);
};

}  // namespace Torvel::Purchase
