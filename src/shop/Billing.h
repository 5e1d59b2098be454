#pragma once
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "engine/Event.h"
#include "engine/Math.h"
#include "shop/BillingSystemBase.h"
#include "shop/PayPackDefinition.h"

// The game's billing: every real-money purchase of the game goes through TryMakePurchase, is granted
// once per purchase token (also when it is re-delivered at a later start) and then consumed.
class Billing : public Torvel::Purchase::BillingSystemBase {
 public:
  using SuccessAction = std::function<void(const std::shared_ptr<PayPackDefinition>&)>;
  using PriceAction = PriceCB;

  static Billing& Instance();

  // Saves the board, remembers where the rewards fly from and opens the store. `success` runs with
  // the pack once its rewards were granted (in this run only); a failed or cancelled payment calls
  // nothing.
  void TryMakePurchase(const std::shared_ptr<PayPackDefinition>& pack, engine::Vector3 flyFrom,
                       SuccessAction success = nullptr);

  void InitSystem() override;
  void GiveNormalReward(const std::shared_ptr<BillingDataBase>& pack) override;
  // A failed or cancelled payment: nothing was charged or granted; the player is told so.
  void OnPaymentEventFail(int32_t billingId, const std::string& text) override;
  std::string GetPayLoadData(const std::shared_ptr<BillingDataBase>& pack) override;
  bool ParsePayLoadData(int32_t payId, const std::string& payload, std::shared_ptr<BillingDataBase>& out) override;

  // The payload: {"saveid", "payid", "cost", "rewarditems"}. Reading it needs a Save ID; a "payid"
  // that differs from the purchase's pay id is refused.
  static std::string WritePayload(const PayPackDefinition& pack);
  struct Payload {
    std::string saveId;
    bool hasPayId = false;
    int32_t payId = 0;
    float cost = 0;
    bool hasRewards = false;
    std::vector<MergeRewardItem> rewards;
  };
  static bool ReadPayload(const std::string& text, Payload& out, std::string& error);

  engine::Vector3 fly_pos{0, 0, 0};

  // A post-purchase step of an offer sold from a higher folder, by the pack's save id: it runs where
  // the pack is granted, also for a purchase re-delivered at a later start, so the offer's own state
  // is saved with the grant.
  using AfterPurchaseStep = std::function<void(const PayPackDefinition& pack)>;
  static void SetAfterPurchase(const std::string& saveId, AfterPurchaseStep step);
  // The same for every save id that begins with `prefix`: offers whose save ids carry an id of
  // their own (a message's pack), known only once the offer arrives.
  static void SetAfterPurchaseForPrefix(const std::string& prefix, AfterPurchaseStep step);
  // A grant of this save id saves an offer's own state: a step set above, or one of billing's own
  // rules (the cards, the cycle gifts, the advert removal).
  static bool HasGrantStep(const std::string& saveId);

  // A cloud copy is applied over this device's state: every purchase this device recorded whose
  // token `heldTokens` (what the copy holds) lacks is noted, in the apply's frame, to be granted
  // again. Returns how many.
  static constexpr const char* kKeepPurchasesKey = "CloudSave_KeepPurchases";
  size_t NotePurchasesToKeep(const std::set<std::string>& heldTokens);
  // Grants the noted purchases again, silently, with their offers' state and paid totals, and
  // joins the records into the account's; run once the game has reloaded the applied state (and at
  // the next start, after a kill in between). Returns how many were granted.
  size_t KeepNotedPurchases();

 private:
  void AfterPurchase(const PayPackDefinition& pack, bool upload = true);
};
