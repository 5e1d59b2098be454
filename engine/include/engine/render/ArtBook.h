#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/Math.h"
#include "engine/render/Shapes.h"
#include "engine/render/Texture.h"

namespace engine {

// One picture layer: an emoji glyph or a short text, placed in the picture's square.
struct ArtLayer {
  std::string glyph;
  std::string text;
  Color color = Color::white();  // text colour
  float scale = 1;               // of the picture's inner square
  float x = 0, y = 0;            // centre offset, in picture widths, y down
};

enum class ArtBacking : int32_t { None = 0, Circle = 1, Square = 2, Star = 3 };

struct ArtBadge {
  std::string glyph;
  std::string text;
  int32_t corner = 3;  // 0 top-left, 1 top-right, 2 bottom-left, 3 bottom-right
  Color color = Color::white();
};

// What the art table says about one sprite key (or every key a pattern matches).
struct ArtEntry {
  std::vector<std::string> patterns;
  std::vector<ArtLayer> layers;
  std::vector<std::string> pick;  // one glyph chosen by the key's hash
  ArtBacking backing = ArtBacking::None;
  Color tint{0.85f, 0.85f, 0.85f, 1};
  int32_t grade = 0;  // 0 plain .. 4 grandest backing
  bool hasBadge = false;
  ArtBadge badge;
  std::string style;  // an interface shape style: the picture is a nine-slice shape
  int32_t size = 0;   // pixel size when the key is loaded without one (0: kPictureSize)
  std::string where;  // where the entry came from, for messages
};

// Sprite keys without a picture file get drawn pictures from the art table (assets/art/art.json,
// described in assets/art/README.md): emoji glyphs over tinted backings, and interface shapes.
// Pictures are cached by key and size in a bounded cache, and on disk when a folder is set.
class ArtBook {
 public:
  static constexpr int32_t kPictureSize = 160;

  // Replaces the table with `json`; bad entries are logged and left out. False on any error.
  static bool LoadText(const std::string& json, const std::string& source);
  // The entry for a key, or null when the table does not know it (the placeholder is drawn).
  static const ArtEntry* Find(const std::string& key);
  static bool Knows(const std::string& key) { return Find(key) != nullptr; }
  // A sprite of the key's picture: square `px` (0: the entry's size) for pictures, natural size
  // for interface shapes.
  static std::shared_ptr<Sprite> Picture(const std::string& key, int32_t px = 0);
  // The messages of the last load.
  static const std::vector<std::string>& Errors();
  static const ShapeStyle* Style(const std::string& name);
  // Chain names of the table, in table order, with their level count.
  static std::vector<std::pair<std::string, int32_t>> Chains();

  static size_t CachedCount();
  static size_t CacheLimit();
  static void SetCacheLimit(size_t entries);
  static void ClearCache();
  // A folder where painted pictures are kept between runs (empty: none, the default), in a folder
  // of this build's own, each under an id made of the table's content, the key and the size; a
  // kept picture is read instead of painted, pixel for pixel the same.
  static void SetPaintedFolder(const std::string& dir);
  static const std::string& PaintedFolder();
  // Forgets the table; the next lookup reads the assets folder's table again.
  static void Reset();
};

}  // namespace engine
