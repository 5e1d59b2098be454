#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/Math.h"
#include "engine/render/Texture.h"

namespace engine {

// A font face by file, with the faces tried in order for characters it lacks.
class Font {
 public:
  std::string name;
  std::vector<std::string> files;  // primary first, then fallbacks
  uint64_t version = 0;            // bumped when `files` change in place: laid-out text is redone
  bool bold = false;               // drawn bold: faces that are not bold by design are emboldened

  // The font of every label that has none of its own: the faces set by SetDefaultFaces, then the
  // built-in ones (DejaVu Sans for Latin and Cyrillic, Noto Sans CJK for Chinese, Japanese and
  // Korean) for what those lack.
  static std::shared_ptr<Font> Default();
  // The game's text font with its fallbacks, in order; the built-in faces stay behind them.
  static void SetDefaultFaces(const std::vector<std::string>& faces);
  // The font of bold labels that have none of their own: the bold faces set by SetDefaultBoldFaces,
  // then the built-in ones, each emboldened unless it is bold by design.
  static std::shared_ptr<Font> DefaultBold();
  static void SetDefaultBoldFaces(const std::vector<std::string>& faces);
  // The face's own style says bold (a bold font file), so it is drawn as it is.
  static bool FaceIsBold(const std::string& file);
  static const std::vector<std::string>& BuiltInFaces();
  static std::shared_ptr<Font> FromFiles(std::string name, std::vector<std::string> files);
};

enum class TextAnchor : int32_t {
  UpperLeft = 0,
  UpperCenter = 1,
  UpperRight = 2,
  MiddleLeft = 3,
  MiddleCenter = 4,
  MiddleRight = 5,
  LowerLeft = 6,
  LowerCenter = 7,
  LowerRight = 8
};

struct PlacedGlyph {
  std::shared_ptr<Texture2D> texture;  // white glyph with coverage in alpha
  float x = 0, y = 0, w = 0, h = 0;    // from the layout box's top-left, y down
  Color color = Color::white();
  bool tinted = false;  // colour from a rich-text tag instead of the text's colour
  int32_t line = 0;
};

struct TextLayout {
  std::vector<PlacedGlyph> glyphs;
  float width = 0;   // widest line
  float height = 0;  // all lines
  int32_t lines = 0;
  std::vector<float> lineWidths;
  float lineHeight = 0;
};

struct TextSettings {
  int32_t fontSize = 14;
  float lineSpacing = 1.0f;
  float wrapWidth = 0;  // <= 0: no wrapping
  bool richText = true;
  bool bold = false;  // as a bold font: faces that are not bold by design are emboldened
};

// The glyphs of a laid-out text composed into one picture, so a label is drawn as one rectangle
// instead of one a glyph. Composed again only when what it shows changes: a glyph, its place, or
// a colour baked into it.
class TextRun {
 public:
  TextRun() = default;
  // A copy (a cloned label) composes its own picture: the original's is changed in place.
  TextRun(const TextRun&) {}
  TextRun& operator=(const TextRun&) {
    *this = TextRun();
    return *this;
  }
  TextRun(TextRun&&) = default;
  TextRun& operator=(TextRun&&) = default;
  // Composes the glyphs of `layout` that `keep` accepts; false when none is kept. Glyphs without
  // a colour of their own stay white and the run is `tintable` (drawn in the text's colour); when
  // any glyph has its own colour every colour is baked in (`base` for the others) and the run is
  // drawn white. Without `ownColours` every glyph is white (a shadow in one colour).
  template <class Keep>
  bool Compose(const TextLayout& layout, Keep keep, Color base, bool ownColours = true) {
    shown_.clear();
    for (const PlacedGlyph& g : layout.glyphs)
      if (g.texture && keep(g)) shown_.push_back(&g);
    return Build(base, ownColours);
  }
  const Texture2D* texture() const { return texture_.get(); }
  // Where the picture lies, from the layout box's top-left, y down (whole pixels).
  Rect bounds() const { return bounds_; }
  bool tintable() const { return tintable_; }

 private:
  bool Build(Color base, bool ownColours);
  struct Key {
    uint64_t texture = 0;
    uint32_t version = 0;
    float x = 0, y = 0;
    Color color;
    bool tinted = false;
    bool operator==(const Key&) const = default;
  };
  std::vector<const PlacedGlyph*> shown_;
  std::vector<Key> keys_;
  Color base_;
  std::shared_ptr<Texture2D> texture_;
  Rect bounds_;
  bool tintable_ = true;
};

// Lays text out glyph by glyph from a cache of rendered glyphs per face and size.
class TextEngine {
 public:
  static TextLayout Layout(const Font& font, const std::string& utf8, const TextSettings& s);
  // Shifts lines and block inside a box of `boxW` x `boxH` for the alignment.
  static void Align(TextLayout& layout, TextAnchor anchor, float boxW, float boxH);
  static std::vector<uint32_t> DecodeUtf8(const std::string& s);
  static void ClearCache();
};

}  // namespace engine
