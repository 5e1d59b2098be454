#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "core/MergeRewardItem.h"
#include "engine/Math.h"

class GameManager;

namespace engine {
class Transform;
}

// One reward being granted, as a kind's handler sees it.
struct RewardGrant {
  GameManager& game;
  const MergeRewardItem& reward;
  const std::string& season;
  engine::Vector3 screenPos;
  bool needFly;
  int32_t levelType;
  float delay;

  // Flies the reward's picture from the screen position to `target`; `arrival` runs when it lands
  // (or at once when the flight cannot show). The reward is credited before the flight starts:
  // `arrival` only shows it, so a kill during the flight loses nothing.
  void FlyTo(engine::Transform* target, std::function<void()> arrival, float flightDelay) const;
  void FlyTo(engine::Vector3 target, std::function<void()> arrival, float flightDelay) const;
  // The small shake of a board-panel counter a reward landed on.
  void BounceCounter(engine::Transform* counter) const;
};

// The reward kinds the game grants, by name: each owner registers its kinds from its install
// ("coins" by the game core, "SubEXP" by the branch season, ...). Names match without regard to
// case. A name no kind claims is a board item when the board knows it, and is logged otherwise.
class RewardKinds {
 public:
  using Handler = std::function<void(const RewardGrant& grant)>;

  static void Register(const std::string& kind, const std::string& owner, Handler handler);
  // The handler of a kind; null when no owner registered it.
  static const Handler* Find(const std::string& kind);
  // Every registered kind with its owner, sorted by name.
  static std::vector<std::pair<std::string, std::string>> Registered();
};
