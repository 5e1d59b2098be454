#pragma once
#include <cstdint>

// Uniform draws from one unseeded generator, shared by every shop draw.
namespace shoprand {
// A whole number in [lo, hi]; lo when the range is empty.
int32_t Int(int32_t lo, int32_t hi);
}  // namespace shoprand
