#pragma once
// Whole pictures read back from a renderer and compared pixel for pixel.
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/render/Renderer.h"

namespace kastel::test {

// Every pixel of `r`, row by row, each packed as its four bytes (red lowest).
inline std::vector<uint32_t> ReadAll(engine::Renderer& r, int w, int h) {
  std::vector<uint32_t> px;
  px.reserve(size_t(w) * size_t(h));
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      engine::Color c = r.ReadPixel(x, y);
      auto b = [](float v) { return static_cast<uint32_t>(std::lround(v * 255)); };
      px.push_back(b(c.r) | b(c.g) << 8 | b(c.b) << 16 | b(c.a) << 24);
    }
  return px;
}

// How many pixels of `got` differ from `want` (pictures `w` wide), with the first one in `first`.
inline int CountDifferences(const std::vector<uint32_t>& want, const std::vector<uint32_t>& got, int w,
                            std::string& first) {
  int wrong = 0;
  for (size_t i = 0; i < want.size() && i < got.size(); ++i)
    if (want[i] != got[i] && wrong++ == 0)
      first = "at " + std::to_string(i % size_t(w)) + "," + std::to_string(i / size_t(w)) + ": " +
              std::to_string(got[i]) + " instead of " + std::to_string(want[i]);
  return wrong + static_cast<int>(want.size() > got.size() ? want.size() - got.size() : got.size() - want.size());
}

}  // namespace kastel::test
