#pragma once
#include <utility>

#include "engine/Event.h"

// A subscription held by a component. Prefab clones copy their components, and a copy must start
// without its original's subscriptions (a plain Subscription cannot be copied, which would turn the
// whole component into a default one and lose its layout fields).
struct SubscriptionSlot {
  engine::Subscription sub;
  SubscriptionSlot() = default;
  SubscriptionSlot(const SubscriptionSlot&) {}
  SubscriptionSlot& operator=(const SubscriptionSlot&) { return *this; }
  SubscriptionSlot& operator=(engine::Subscription&& s) {
    sub = std::move(s);
    return *this;
  }
};
