#pragma once
// Private to the renderer: reading a sprite key.
#include <string>

namespace engine::render_detail {

// The part of a key that names the picture: "Atlas[Bread_3]" -> "Bread_3", "a/b/Coin.png" -> "Coin".
inline std::string SpriteName(const std::string& key) {
  std::string k = key;
  size_t open = k.find('[');
  if (open != std::string::npos) {
    size_t close = k.find(']', open);
    k = k.substr(open + 1, close == std::string::npos ? std::string::npos : close - open - 1);
  }
  size_t slash = k.find_last_of('/');
  if (slash != std::string::npos) k = k.substr(slash + 1);
  size_t dot = k.find_last_of('.');
  if (dot != std::string::npos && dot > 0) k = k.substr(0, dot);
  return k;
}

}  // namespace engine::render_detail
