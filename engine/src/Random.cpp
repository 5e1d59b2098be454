#include "engine/Random.h"

#include <atomic>
#include <chrono>

namespace engine {

void RandomState::Seed(uint32_t seed) {
  // Spread one seed over the four words; an all-zero state would stick at zero.
  s_[0] = seed;
  s_[1] = s_[0] * 1812433253u + 1;
  s_[2] = s_[1] * 1812433253u + 1;
  s_[3] = s_[2] * 1812433253u + 1;
  if ((s_[0] | s_[1] | s_[2] | s_[3]) == 0) s_[3] = 1;
}

uint32_t RandomState::NextU32() {
  uint32_t t = s_[0] ^ (s_[0] << 11);
  s_[0] = s_[1];
  s_[1] = s_[2];
  s_[2] = s_[3];
  s_[3] = s_[3] ^ (s_[3] >> 19) ^ t ^ (t >> 8);
  return s_[3];
}

float RandomState::NextFloatInclusive() {
  return static_cast<float>((NextU32() & 0x7FFFFFu) / static_cast<double>(0x7FFFFFu));
}

double RandomState::NextDouble() {
  return (NextU32() >> 5) * (1.0 / 134217728.0);
}

namespace {
RandomState& Shared() {
  static RandomState s;
  return s;
}
}  // namespace

void Random::InitState(int32_t seed) {
  Shared().Seed(static_cast<uint32_t>(seed));
}
RandomState& Random::state() {
  return Shared();
}

int32_t Random::Range(int32_t minInclusive, int32_t maxExclusive) {
  if (maxExclusive == minInclusive) return minInclusive;
  if (maxExclusive < minInclusive) {
    // A reversed range draws from (max, min], as the engine does.
    uint64_t span = static_cast<uint64_t>(static_cast<int64_t>(minInclusive) - maxExclusive);
    return static_cast<int32_t>(static_cast<int64_t>(minInclusive) - static_cast<int64_t>(Shared().NextU32() % span));
  }
  uint64_t span = static_cast<uint64_t>(static_cast<int64_t>(maxExclusive) - minInclusive);
  return static_cast<int32_t>(minInclusive + static_cast<int64_t>(Shared().NextU32() % span));
}

float Random::Range(float minInclusive, float maxInclusive) {
  float t = Shared().NextFloatInclusive();
  return minInclusive + (maxInclusive - minInclusive) * t;
}

float Random::value() {
  return Shared().NextFloatInclusive();
}

namespace {
// A seed for a generator made without one: the clock and a count of such generators, mixed so that
// generators made a moment apart (a shuffle in a loop) do not start on nearly the same numbers.
uint32_t FreshSeed() {
  static std::atomic<uint64_t> made{0};
  uint64_t z = static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()) +
               (made.fetch_add(1, std::memory_order_relaxed) + 1) * 0x9E3779B97F4A7C15ull;
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  z ^= z >> 31;
  return static_cast<uint32_t>(z ^ (z >> 32));
}
}  // namespace

SystemRandom::SystemRandom() : state_(FreshSeed()) {}

int32_t SystemRandom::Next() {
  return static_cast<int32_t>(state_.NextU32() % 0x7FFFFFFFu);
}
int32_t SystemRandom::Next(int32_t maxExclusive) {
  if (maxExclusive <= 0) return 0;
  return static_cast<int32_t>(state_.NextDouble() * maxExclusive);
}
int32_t SystemRandom::Next(int32_t minInclusive, int32_t maxExclusive) {
  if (maxExclusive <= minInclusive) return minInclusive;
  int64_t span = static_cast<int64_t>(maxExclusive) - minInclusive;
  return static_cast<int32_t>(minInclusive + static_cast<int64_t>(state_.NextDouble() * static_cast<double>(span)));
}
double SystemRandom::NextDouble() {
  return state_.NextDouble();
}

}  // namespace engine
