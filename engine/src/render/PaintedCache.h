#pragma once
// Private to the renderer: painted pictures kept on disk between runs, so a start shows its first
// board without painting every picture on it again.
#include <cstdint>
#include <string>
#include <vector>

namespace engine::render_detail {

class PaintedCache {
 public:
  // The folder entries live in; empty keeps nothing on disk.
  static void SetFolder(std::string dir);
  static const std::string& Folder();
  // Fills `pixels` (w * h four-byte pixels) from the entry `id`; false, with `pixels` untouched
  // or zeroed again, when there is none or it is damaged or of another size.
  static bool Read(uint64_t id, int32_t w, int32_t h, uint8_t* pixels);
  static bool Read(uint64_t id, int32_t w, int32_t h, std::vector<uint8_t>& pixels) {
    return pixels.size() == size_t(w < 0 ? 0 : w) * size_t(h < 0 ? 0 : h) * 4 && Read(id, w, h, pixels.data());
  }
  // Keeps the picture as entry `id`, replacing the file whole so a reader never sees half of it.
  static void Write(uint64_t id, int32_t w, int32_t h, const uint8_t* pixels);
  static void Write(uint64_t id, int32_t w, int32_t h, const std::vector<uint8_t>& pixels) {
    if (pixels.size() == size_t(w < 0 ? 0 : w) * size_t(h < 0 ? 0 : h) * 4) Write(id, w, h, pixels.data());
  }
  // Where entry `id` is kept (empty without a folder).
  static std::string PathOf(uint64_t id);
};

// FNV-1a over 64 bits, continued from `h`.
inline uint64_t Fnv64(const void* data, size_t n, uint64_t h = 14695981039346656037ull) {
  const auto* p = static_cast<const unsigned char*>(data);
  for (size_t i = 0; i < n; ++i) {
    h ^= p[i];
    h *= 1099511628211ull;
  }
  return h;
}
inline uint64_t Fnv64(const std::string& s, uint64_t h = 14695981039346656037ull) {
  // The length too, so "ab"+"c" and "a"+"bc" differ.
  const uint64_t n = s.size();
  return Fnv64(s.data(), s.size(), Fnv64(&n, sizeof n, h));
}

}  // namespace engine::render_detail
