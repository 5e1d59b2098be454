#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "engine/Math.h"

class PayPackDefinition;

// The one place where promotions reach purchases and rewarded adverts, so the door can move when
// billing moves.
struct PromoCommerce {
  // Looks up the store price of the pack; `answer` gets the price text.
  static void RequestPrice(const std::shared_ptr<PayPackDefinition>& pack,
                           std::function<void(const std::string& payId, const std::string& price)> answer);
  // Starts the store purchase; `granted` once billing has credited the pack's rewards.
  static void Purchase(const std::shared_ptr<PayPackDefinition>& pack, engine::Vector3 flyFrom,
                       std::function<void()> granted);
  // `granted` runs in billing's grant step of every pack whose save id begins with `prefix`, also for
  // a purchase re-delivered at a later start, with the save id and the paid cost.
  static void WatchPurchases(const std::string& prefix,
                             std::function<void(const std::string& saveId, float cost)> granted);
  static bool CanShowAd(int32_t tag);
  static void PlayAd(engine::Vector3 from, int32_t tag, std::function<void()> done, std::function<void()> failed);
};
