/*
 * Maps reward names to the handlers that grant them, and gives those handlers their flight and
 * bounce effects. Owners register first; a granting caller then finds the handler and runs it with
 * a RewardGrant, whose effects run through its GameManager.
 */
#include "game/RewardKinds.h"

#include <algorithm>
#include <cctype>
#include <map>

#include "core/Resettable.h"
#include "engine/Transform.h"
#include "game/GameManager.h"

namespace {
struct Kind {
  std::string owner;
  RewardKinds::Handler handler;
};

std::string Key(std::string s) {
  // The unsigned char parameter matters: tolower is undefined for negative char values.
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return s;
}

std::map<std::string, Kind>& Table() {
  static std::map<std::string, Kind> t;
  static bool registered = false;
  core::EnsureReset(&t, registered, [] { t.clear(); });
  return t;
}
}  // namespace

// Registering a name again, in whatever case, replaces the earlier owner and handler.
void RewardKinds::Register(const std::string& kind, const std::string& owner, Handler handler) {
  Table()[Key(kind)] = Kind{owner, std::move(handler)};
}

// An empty handler counts as unregistered. The pointer refers into the table, so it must not be
// kept across a reset.
const RewardKinds::Handler* RewardKinds::Find(const std::string& kind) {
  auto& t = Table();
  auto it = t.find(Key(kind));
  return it == t.end() || !it->second.handler ? nullptr : &it->second.handler;
}

std::vector<std::pair<std::string, std::string>> RewardKinds::Registered() {
  std::vector<std::pair<std::string, std::string>> out;
  for (auto& [name, kind] : Table()) out.emplace_back(name, kind.owner);
  return out;
}

void RewardGrant::FlyTo(engine::Transform* target, std::function<void()> arrival, float flightDelay) const {
  // A null target sends the flight to the origin.
  FlyTo(target ? target->position() : engine::Vector3{0, 0, 0}, std::move(arrival), flightDelay);
}

void RewardGrant::FlyTo(engine::Vector3 target, std::function<void()> arrival, float flightDelay) const {
  ++game.flightsStarted;
  game.StartCoroutine(game.PlayTweenRewardFly(reward, target, screenPos, std::move(arrival), flightDelay));
}

void RewardGrant::BounceCounter(engine::Transform* counter) const {
  game.CounterBounce(counter);
}
