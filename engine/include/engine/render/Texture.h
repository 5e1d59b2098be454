#pragma once
#include <atomic>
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
  ~Texture2D();
  // A texture is one picture with its own id: copies would share it (and its place in the store).
  Texture2D(const Texture2D&) = delete;
  Texture2D& operator=(const Texture2D&) = delete;
  // A picture whose pixels are made by `fill` when first used (drawn, read or saved), not when it
  // is looked up: a prefab that is loaded but not shown costs no rasterising. Its pixels may be
  // let go again while it is not used (see TrimPixels) and are then made again by `fill`, which
  // must draw the same picture each time; once written through the non-const pixels() outside
  // `fill`, they are kept.
  static std::shared_ptr<Texture2D> Deferred(int32_t w, int32_t h, std::function<void(Texture2D&)> fill);
  int32_t width() const { return width_; }
  int32_t height() const { return height_; }
  std::vector<uint8_t>& pixels() {
    Realize();
    if (make_ && !making_) Keep();
    return pixels_;
  }
  const std::vector<uint8_t>& pixels() const {
    Realize();
    if (held_) lastUse_ = PixelClock();
    return pixels_;
  }
  // False while a deferred picture's pixels are not in memory (not made yet, or let go).
  bool realized() const { return !pending_; }
  uint64_t id() const { return id_; }
  uint32_t version() const { return version_; }
  // Call after writing pixels().
  void Apply() {
    ++version_;
    DrawChanges::Mark();
  }
  std::string name;
  // Non-zero for a painted picture kept on disk under this id (ArtBook): the renderer may keep
  // its own sized copies of it there too. Let go when the pixels are written over.
  uint64_t keptId = 0;
  // Every pixel is known to be opaque (a picture file without alpha), told without its pixels. Let
  // go when the pixels are written over.
  bool opaque = false;

  // PNG/JPG/GIF (first frame) by file path; null with a logged error when it can't be read.
  static std::shared_ptr<Texture2D> LoadFile(const std::string& path);

  // Pixels of deferred pictures are kept up to a budget of bytes. TrimPixels, called once a frame
  // when drawing is done, lets go of those used least recently until the rest fit; what the
  // frame used is kept whatever the budget.
  static void TrimPixels();
  static size_t HeldPixelBytes();
  static size_t PixelBudget();
  static void SetPixelBudget(size_t bytes);

 private:
  static uint32_t PixelClock() { return pixelClock_.load(std::memory_order_relaxed); }
  void Realize() const {
    if (pending_) MakePixels();
  }
  void MakePixels() const;
  void Keep();
  friend struct PixelStore;
  int32_t width_, height_;
  mutable std::vector<uint8_t> pixels_;
  std::function<void(Texture2D&)> make_;  // set for deferred pictures
  mutable bool pending_ = false;          // pixels to be made on use
  mutable bool making_ = false;
  mutable bool held_ = false;  // counted in the store, may be let go
  mutable uint32_t lastUse_ = 0;
  uint64_t id_;
  uint32_t version_ = 1;
  static inline std::atomic<uint32_t> pixelClock_{1};
};

// A rectangle of a texture with 9-slice borders, as images draw it.
class Sprite {
 public:
  std::string name;
  std::shared_ptr<Texture2D> texture;
  Rect rect;       // in texture pixels, origin bottom-left
  Vector4 border;  // left, bottom, right, top in pixels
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
