#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "engine/render/Texture.h"

namespace engine {

// Colour pictures from the emoji font: each glyph is rendered once at the font's bitmap strike,
// cropped to its drawn pixels, and kept scaled per pixel size in a bounded cache.
class EmojiGlyphs {
 public:
  static const char* kFontFile;
  // False when the colour font can't be opened (every picture then falls back).
  static bool Available();
  // True when the font draws every character of `glyph` (variation selectors and joiners aside).
  static bool Has(const std::string& glyph);
  // The glyph with its larger side `px` pixels; null when the font lacks it.
  static std::shared_ptr<Texture2D> Get(const std::string& glyph, int32_t px);
  static size_t CachedCount();
  static size_t CacheLimit();
  static void SetCacheLimit(size_t entries);
  static void ClearCache();
};

}  // namespace engine
