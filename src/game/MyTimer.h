/*
 * Turns seconds or a time span into display text, either the two largest units in words or hours
 * and minutes with a colon.
 */
#pragma once
#include <cstdint>
#include <string>

#include "engine/DateTime.h"

// Short countdown texts for offers, events and boards.
class MyTimer {
 public:
  static std::string ReturnTextUntilSecond_MaxShowTwo(int32_t seconds);
  static std::string ReturnTextUntilSecond_MaxShowTwo(float seconds);
  static std::string ReturnTextUntilSecond_MaxShowTwo(double seconds);
  static std::string ReturnTextUntilSecond_MaxShowTwo(const engine::TimeSpan& span);
  static std::string ReturnNumUntilMin(int32_t seconds);
};
