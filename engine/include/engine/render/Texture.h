#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/Math.h"
#include "engine/Watched.h"

namespace engine {

// Pixels in memory, RGBA (one byte each, row 0 at the top). The renderer uploads them on use and
// re-uploads when `version` changes.
class Texture2D {
 public:
  Texture2D(int32_t w, int32_t h);
  // A picture whose pixels are made by `fill` when first used (drawn, read or saved), not when it
  // is looked up: a prefab that is loaded but not shown costs no rasterising.
  static std::shared_ptr<Texture2D> Deferred(int32_t w, int32_t h, std::function<void(Texture2D&)> fill);
  int32_t width() const { return width_; }
  int32_t height() const { return height_; }
  std::vector<uint8_t>& pixels() {
    Realize();
    return pixels_;
  }
  const std::vector<uint8_t>& pixels() const {
    Realize();
    return pixels_;
  }
  // False while a deferred picture has not been made yet.
  bool realized() const { return !fill_; }
  uint64_t id() const { return id_; }
  uint32_t version() const { return version_; }
  // Call after writing pixels().
  void Apply() {
    ++version_;
    DrawChanges::Mark();
  }
  std::string name;

  // PNG/JPG/GIF (first frame) by file path; null with a logged error when it can't be read.
  static std::shared_ptr<Texture2D> LoadFile(const std::string& path);

 private:
  void Realize() const {
    if (fill_) MakePixels();
  }
  void MakePixels() const;
  int32_t width_, height_;
  mutable std::vector<uint8_t> pixels_;
  mutable std::function<void(Texture2D&)> fill_;
  uint64_t id_;
  uint32_t version_ = 1;
};

// A rectangle of a texture with 9-slice borders, as images draw it.
class Sprite {
 public:
  std::string name;
  std::shared_ptr<Texture2D> texture;
  Rect rect;                 // in texture pixels, origin bottom-left
  Vector4 border;            // left, bottom, right, top in pixels
  float pixelsPerUnit = 100;
  bool placeholder = false;  // drawn from the key because no picture file exists

  static std::shared_ptr<Sprite> Create(std::shared_ptr<Texture2D> tex, std::string name = {});
};

// Sprites by key from assets/sprites/: "Atlas[Sprite]" is Atlas/Sprite.png, "dir/Name" is dir/Name.png.
// A key with no file gets a deterministic placeholder, so every screen stays readable without art.
class Sprites {
 public:
  static std::shared_ptr<Sprite> Load(const std::string& key);
  static std::shared_ptr<Sprite> LoadFile(const std::string& path);
  // Null when the key has no picture file (no placeholder).
  static std::shared_ptr<Sprite> TryLoad(const std::string& key);
  // The file a key maps to under the sprites folder; empty for keys that would leave it.
  static std::string PathForKey(const std::string& key);
  static std::shared_ptr<Sprite> Placeholder(const std::string& key);
  // Rasterises the placeholder picture of `key` into `tex` (done on first use of its pixels).
  static void DrawPlaceholder(const std::string& key, Texture2D& tex);
  // Short readable text of a placeholder: initials and trailing number ("Bread_3" -> "B3").
  static std::string PlaceholderLabel(const std::string& key);
  static Color PlaceholderColor(const std::string& key);
  static void ClearCache();
};

}  // namespace engine
