#pragma once
#include <cstdint>

namespace engine {

// xorshift128 generator; the state is explicit so tests can seed it.
class RandomState {
 public:
  explicit RandomState(uint32_t seed = 0x1234567u) { Seed(seed); }
  void Seed(uint32_t seed);
  uint32_t NextU32();
  // [0, 1]
  float NextFloatInclusive();
  // [0, 1)
  double NextDouble();

 private:
  uint32_t s_[4];
};

// The engine's shared generator. Integer ranges exclude the maximum, float ranges include it.
class Random {
 public:
  static void InitState(int32_t seed);
  static int32_t Range(int32_t minInclusive, int32_t maxExclusive);
  static float Range(float minInclusive, float maxInclusive);
  static float value();
  static RandomState& state();
};

// The runtime's general-purpose generator (Next / NextDouble) for code that makes its own instance.
class SystemRandom {
 public:
  SystemRandom();
  explicit SystemRandom(int32_t seed) : state_(static_cast<uint32_t>(seed)) {}
  // [0, INT32_MAX)
  int32_t Next();
  // [0, maxExclusive); 0 when maxExclusive <= 0
  int32_t Next(int32_t maxExclusive);
  // [min, maxExclusive); min when maxExclusive <= min
  int32_t Next(int32_t minInclusive, int32_t maxExclusive);
  double NextDouble();

 private:
  RandomState state_;
};

}  // namespace engine
