#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace native {

class KeyValueStore;
struct Settings;

// Simulated store billing. A successful purchase is kept in the profile until it is consumed and is
// handed out again on every query until then.
class Billing {
 public:
  struct Purchase {
    int32_t payId = 0;
    std::string orderId, token, itemId, payload;
    // The purchase-record callback text: pay id | order id | purchase token | payload.
    std::string Record() const;
  };
  // (callback name, text)
  using Send = std::function<void(const std::string&, const std::string&)>;

  Billing(KeyValueStore& profile, const Settings& settings, Send send);

  void Pay(int32_t billingId, const std::string& itemId, const std::string& payload);
  // -1 re-delivers every unconsumed purchase; another id only that pack's.
  void Query(int32_t billingId);
  void Consume(const std::string& token);
  // Store data of one pack as a JSON object text; "{}" when there is none.
  std::string PaymentData(int32_t billingId) const;
  void PaymentDataAsync(int32_t billingId);
  std::vector<Purchase> Unconsumed() const;

 private:
  KeyValueStore& profile_;
  const Settings& settings_;
  Send send_;
};

}  // namespace native
