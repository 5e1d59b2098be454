#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "engine/Math.h"
#include "engine/render/Texture.h"

namespace engine {

// Colours and sizes of one drawn interface shape (panel, button, bar, badge ...).
struct ShapeStyle {
  Color top = Color::white(), bottom = Color::white();  // vertical gradient of the fill
  Color outline = Color::clear();
  float outlineWidth = 0;
  float radius = 16;  // corner radius; >= half the height gives a pill or disc
  float shadow = 0;   // soft shadow reach below and around, in pixels
  Color shadowColor{0, 0, 0, 0.35f};
  bool gloss = false;  // light band over the upper half, as on a raised button
};

// Anti-aliased shapes painted straight into texture pixels, from signed distances (negative inside),
// so edges stay smooth at any size they are made at. A distance changes no faster than the point
// moves (a true distance, or one that underestimates), so blocks of pixels far outside are skipped.
class ShapePainter {
 public:
  using Sdf = std::function<float(float x, float y)>;
  using Shade = std::function<Color(float x, float y)>;

  // Paints the region `sdf` < 0 with `fill`, an inner outline band of `outlineWidth`, over the pixels.
  // `area` (x, y, w, h in pixels) bounds the work; empty means the whole texture.
  static void Paint(Texture2D& tex, const Sdf& sdf, const Shade& fill, Color outline = Color::clear(),
                    float outlineWidth = 0, Rect area = {});
  // A soft halo that fades over `reach` pixels outside `sdf`.
  static void Halo(Texture2D& tex, const Sdf& sdf, Color color, float reach, Rect area = {});

  // A rounded rectangle with its style's shadow, fill, outline and gloss, in the box (x, y, w, h),
  // origin top-left, y down.
  static void StyledRect(Texture2D& tex, float x, float y, float w, float h, const ShapeStyle& s);
  // A texture of a style made for nine-slice drawing: corners and shadow sit in the borders, the
  // middle row and column are flat, so any drawn size stays sharp. `border` gets the slice widths.
  static std::shared_ptr<Texture2D> NineSlice(const ShapeStyle& s, float& border);
  // The size and slice widths of that texture, known without painting; then its pixels.
  static void NineSliceSize(const ShapeStyle& s, float& border, int32_t& w, int32_t& h);
  static void PaintNineSlice(Texture2D& tex, const ShapeStyle& s);

  static float RoundRectSdf(float px, float py, float x, float y, float w, float h, float r);
  static float CircleSdf(float px, float py, float cx, float cy, float r);
  // A star of `points` tips with outer radius `r` and inner radius `r * inner`.
  static float StarSdf(float px, float py, float cx, float cy, float r, int points, float inner);

  // Src-over blending of one pixel, `cover` scaling the colour's alpha.
  static void Blend(Texture2D& tex, int32_t x, int32_t y, Color c, float cover);
  // Draws `src` scaled into the box (x, y, w, h) of `dst` with area-averaged filtering, tinted by `tint`.
  static void Stamp(Texture2D& dst, const Texture2D& src, float x, float y, float w, float h,
                    Color tint = Color::white());
  // Where one stamp of a layer goes: `src` into the box (x, y, w, h).
  struct StampPlace {
    const Texture2D* src = nullptr;
    float x = 0, y = 0, w = 0, h = 0;
  };
  // Stamps every place in `tint` as one layer: the picture stamping them one after another gives
  // (an outline stamps each letter a dozen times around itself), blended into `dst` once.
  static void StampLayer(Texture2D& dst, const std::vector<StampPlace>& places, Color tint);
  // Lets go of what stamping keeps for the next stamp (prepared sources, resampled rows): called
  // once a picture is painted, so it is not held through play.
  static void ReleaseScratch();
  static Color Mix(Color a, Color b, float t);
};

}  // namespace engine
