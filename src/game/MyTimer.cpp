/*
 * Turns a remaining time into a short text. The number overloads catch zero and negative input,
 * then hand a TimeSpan to one shared overload, which picks the units and has GameTerms word them.
 */
#include "game/MyTimer.h"

#include <cstdio>

#include "core/GameTerms.h"

namespace {
// Countdown texts are rebuilt every second by many displays; one buffer serves them all.
std::string& Buffer() {
  static std::string b;
  // Each call wipes the text, so a method fetches the buffer once and returns a copy of it.
  b.clear();
  return b;
}
std::string Show(int n, int32_t v) {
  return GameTerms::Format("Obj/Time/Show" + std::to_string(n), std::to_string(v));
}
}  // namespace

std::string MyTimer::ReturnTextUntilSecond_MaxShowTwo(int32_t seconds) {
  if (seconds <= 0) return "0";
  return ReturnTextUntilSecond_MaxShowTwo(engine::TimeSpan::FromSeconds(seconds));
}
std::string MyTimer::ReturnTextUntilSecond_MaxShowTwo(float seconds) {
  if (seconds <= 0) return "0";
  return ReturnTextUntilSecond_MaxShowTwo(engine::TimeSpan::FromSeconds(seconds));
}
std::string MyTimer::ReturnTextUntilSecond_MaxShowTwo(double seconds) {
  if (seconds <= 0) return "0";
  return ReturnTextUntilSecond_MaxShowTwo(engine::TimeSpan::FromSeconds(seconds));
}

std::string MyTimer::ReturnTextUntilSecond_MaxShowTwo(const engine::TimeSpan& span) {
  if (span.TotalSeconds() <= 0) return "0";
  int32_t d = span.Days(), h = span.Hours(), m = span.Minutes(), s = span.Seconds();
  std::string& b = Buffer();
  // The largest non-zero unit decides the pair, and the smaller one shows even at zero: 3725
  // seconds give 1 hour and 2 minutes, dropping the 5 seconds. Half a second has no whole unit and
  // ends as "0".
  if (d > 0)
    b.append(Show(1, d)).append(" ").append(Show(2, h));
  else if (h > 0)
    b.append(Show(2, h)).append(" ").append(Show(3, m));
  else if (m > 0)
    b.append(Show(3, m)).append(" ").append(Show(4, s));
  else if (s > 0)
    b.append(Show(4, s));
  else
    b.append("0");
  return b;
}

// Seconds are cut off: 3725 gives h 1 and rest 125, so "01:02". Zero gives "00:00".
std::string MyTimer::ReturnNumUntilMin(int32_t s) {
  if (s < 0) return "0";
  int32_t h = s / 3600, rest = s % 3600, m = rest / 60;
  std::string& b = Buffer();
  if (s < 36000) b.append("0");
  b.append(std::to_string(h)).append(":");
  if (rest < 600) b.append("0");
  b.append(std::to_string(m));
  return b;
}
