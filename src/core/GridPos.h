#pragma once
#include <compare>
#include <cstdint>
#include <string>

// A board cell position: column x and row y (the field that holds it is named GridPos).
struct Vector2Int {
  int32_t x = 0;
  int32_t y = 0;
  constexpr Vector2Int() = default;
  constexpr Vector2Int(int32_t x_, int32_t y_) : x(x_), y(y_) {}
  constexpr auto operator<=>(const Vector2Int&) const = default;
  std::string ToString() const { return "(" + std::to_string(x) + ", " + std::to_string(y) + ")"; }
};
