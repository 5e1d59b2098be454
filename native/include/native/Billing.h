#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace native {

class KeyValueStore;
struct Settings;

// Simulated store billing. A successful purchase is kept in the profile until it is consumed and is
// handed out again on every query until then. It is reported only as the purchase text (pay id |
// order id | token | payload), never also as a payload-only success.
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

  Billing(KeyValueStore& profile, Settings& settings, Send send);

  void Pay(int32_t billingId, const std::string& itemId, const std::string& payload);
  // -1 re-delivers every unconsumed purchase; another id only that pack's.
  void Query(int32_t billingId);
  // The profile's pending saves are committed first: a consume can't be taken back, so what the game
  // saved for the purchase must be on disk before it. A commit that fails leaves it unconsumed.
  void Consume(const std::string& token);
  // Store data of one pack as a JSON object text; "{}" when there is none.
  std::string PaymentData(int32_t billingId) const;
  void PaymentDataAsync(int32_t billingId);
  std::vector<Purchase> Unconsumed() const;
  // End of a frame, before its commit: the crash drill of "kill_frames_after_pay".
  void EndFrame();

 private:
  std::string NextOutcome();
  void Kill() const;
  KeyValueStore& profile_;
  Settings& settings_;
  Send send_;
  std::set<std::string> failConsumeOnce_;  // tokens whose next consume answers an error
  int32_t framesSincePay_ = -1;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);  // a late answer outliving the store drops
};

}  // namespace native
