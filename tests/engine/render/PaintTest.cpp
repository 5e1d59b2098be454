/*
 * Paints the same stamps and shapes with ShapePainter and with the plain per-pixel reference, then
 * compares the resulting textures byte by byte. The comparison tests start from three equal
 * canvases: one stays untouched, one takes the reference painting and one takes ShapePainter's,
 * and Compare turns them into a largest error, a mean error and a count of changed pixels. The
 * other two tests set ShapePainter against itself and so ask for exact equality: once after a
 * source picture has been painted into, once with boxes whose place or size is not finite. Source
 * pictures are generated by formula, apart from an emoji that joins in only where glyphs can be
 * had.
 */
#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "PaintReference.h"
#include "engine/render/EmojiGlyphs.h"
#include "engine/render/Shapes.h"
#include "engine/render/Texture.h"
#include "harness/Harness.h"

using namespace engine;

namespace kastel::test {
namespace {

// A colourful picture with see-through holes and soft edges, so every channel and the alpha vary.
std::shared_ptr<Texture2D> Patterned(int32_t w, int32_t h) {
  auto t = std::make_shared<Texture2D>(w, h);
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x) {
      uint8_t* p = t->pixels().data() + (size_t(y) * w + x) * 4;
      // Runs from 0 at the left to 255 at the right; the max keeps a picture one pixel wide from
      // dividing by zero.
      p[0] = static_cast<uint8_t>(x * 255 / std::max(1, w - 1));
      p[1] = static_cast<uint8_t>(y * 255 / std::max(1, h - 1));
      p[2] = static_cast<uint8_t>((x * 7 + y * 13) % 256);
      // A squared distance, so no root is needed. For 37 by 23 the limit is 851 / 16 = 53, which
      // clears a hole about 7 pixels in radius. Pixels in the hole keep their colours, so a stamp
      // that averaged colours without weighting them by alpha would let those colours bleed into
      // its result.
      int ring = (x - w / 2) * (x - w / 2) + (y - h / 2) * (y - h / 2);
      // The sum runs from 40 to 269 before the cap, so remainders of 215 and up give a fully
      // opaque pixel and the rest stay partly clear.
      p[3] = ring < w * h / 16 ? 0 : static_cast<uint8_t>(std::min(255, 40 + (x * 31 + y * 17) % 230));
    }
  return t;
}

// A white disc with an anti-aliased rim: how rendered letters come, coverage in the alpha.
std::shared_ptr<Texture2D> WhiteDisc(int32_t n) {
  auto t = std::make_shared<Texture2D>(n, n);
  for (int32_t y = 0; y < n; ++y)
    for (int32_t x = 0; x < n; ++x) {
      uint8_t* p = t->pixels().data() + (size_t(y) * n + x) * 4;
      // Signed distance to a rim at 0.4 of the size: 11.6 pixels for n = 29. A pixel centre
      // exactly on the rim has d = 0, covers 0.5 and gets alpha 128; half a pixel further out it
      // gets 0.
      float d = std::hypot(x + 0.5f - n / 2.0f, y + 0.5f - n / 2.0f) - n * 0.4f;
      // White even where the alpha is 0, so coverage is the only thing that varies across the
      // picture.
      p[0] = p[1] = p[2] = 255;
      p[3] = static_cast<uint8_t>(std::lround(std::clamp(0.5f - d, 0.0f, 1.0f) * 255));
    }
  return t;
}

// What a picture is stamped onto: see-through, or a half-clear backdrop that needs real mixing.
std::unique_ptr<Texture2D> Canvas(int32_t w, int32_t h, bool backdrop) {
  auto t = std::make_unique<Texture2D>(w, h);
  if (backdrop)
    for (int32_t y = 0; y < h; ++y)
      for (int32_t x = 0; x < w; ++x) {
        uint8_t* p = t->pixels().data() + (size_t(y) * w + x) * 4;
        p[0] = 30;
        p[1] = static_cast<uint8_t>(200 - y);
        p[2] = static_cast<uint8_t>(x * 2);
        // Every third diagonal is clear and the others lie between 90 and 245, never opaque, so
        // blending has to divide by a combined alpha below 1 wherever the paint is itself
        // see-through.
        p[3] = static_cast<uint8_t>((x + y) % 3 == 0 ? 0 : 90 + (x * 5) % 160);
      }
  return t;
}

struct Step {
  // Not owned: the picture must outlive the list of cases.
  const Texture2D* src;
  float x, y, w, h;
  Color tint;
};
struct Case {
  std::string name;
  std::vector<Step> steps;
  // StampLayer gets one tint while the reference stamps each step with its own, so all steps of a
  // layer must carry the same tint for the two to be comparable.
  bool layer = false;  // the steps go through as one layer of their first step's tint
  bool backdrop = true;
};

struct Diff {
  int max = 0;
  double mean = 0;
  size_t drawn = 0;  // pixels the reference changed
};

// All three textures must have the same size, since the indices come from a alone. The errors are
// between a and b; before is only compared with a, which is why callers pass the reference
// painting first.
Diff Compare(const Texture2D& a, const Texture2D& b, const Texture2D& before) {
  Diff d;
  double sum = 0;
  for (size_t i = 0; i < a.pixels().size(); ++i) {
    int e = std::abs(int(a.pixels()[i]) - int(b.pixels()[i]));
    d.max = std::max(d.max, e);
    sum += e;
  }
  // Goes by whole pixels, so one with several changed channels counts once, and one whose blend
  // rounds back to its old bytes does not count.
  for (size_t i = 0; i < a.pixels().size(); i += 4)
    if (std::memcmp(&a.pixels()[i], &before.pixels()[i], 4) != 0) ++d.drawn;
  d.mean = sum / double(a.pixels().size());
  return d;
}

class PaintTest : public EngineTest {};

// Every stamp (shrinking, growing, at fractional offsets, tinted, cut at the texture's borders)
// and every layer of stamps (a text outline, a shadow then the picture) paints what a pixel at a
// time did, within rounding.
TEST_F(PaintTest, PaintsWhatThePixelAtATimeStampPaintedWithinRounding) {
  auto pattern = Patterned(37, 23);
  auto disc = WhiteDisc(29);
  const Color shadow(0.1f, 0.05f, 0.0f, 0.28f), gold(1.0f, 0.83f, 0.31f, 1.0f), ink(0.2f, 0.15f, 0.05f, 0.95f);
  // The reference averages on both axes as soon as either one shrinks, so "shrink across, grow
  // down" (37 / 25 = 1.48, 23 / 50 = 0.46) takes the averaging path. At the same size the scale is
  // 1 and the bilinear path runs: on whole pixels its fraction is 0 and one source pixel is read,
  // while half a pixel over it mixes neighbours equally and the box covers only half of its edge
  // pixels. "All outside" starts at x = 100 on a canvas 96 wide.
  std::vector<Case> cases = {
      {"shrink", {{pattern.get(), 3.25f, 4.6f, 20.3f, 11.7f, Color::white()}}},
      {"shrink onto nothing", {{pattern.get(), 3.25f, 4.6f, 20.3f, 11.7f, Color::white()}}, false, false},
      {"shrink a lot", {{pattern.get(), 10.5f, 10.5f, 6.2f, 3.9f, Color::white()}}},
      {"grow", {{pattern.get(), 1.5f, 1.3f, 80.0f, 61.0f, Color::white()}}},
      {"grow onto nothing", {{pattern.get(), 1.5f, 1.3f, 80.0f, 61.0f, Color::white()}}, false, false},
      {"same size, half a pixel over", {{pattern.get(), 7.5f, 9.5f, 37.0f, 23.0f, Color::white()}}},
      {"same size, whole pixels", {{pattern.get(), 7.0f, 9.0f, 37.0f, 23.0f, Color::white()}}},
      {"shrink across, grow down", {{pattern.get(), 2.2f, 3.7f, 25.0f, 50.0f, Color::white()}}},
      {"tinted", {{pattern.get(), 5.1f, 2.9f, 40.0f, 30.0f, gold}}},
      {"tinted see-through", {{pattern.get(), 5.1f, 2.9f, 30.0f, 19.0f, shadow}}},
      {"cut at the top left", {{pattern.get(), -11.3f, -7.6f, 41.0f, 29.0f, Color::white()}}},
      {"cut at the bottom right", {{pattern.get(), 70.4f, 80.2f, 44.0f, 25.0f, Color::white()}}},
      {"cut growing", {{pattern.get(), -20.5f, 60.5f, 90.0f, 70.0f, Color::white()}}},
      {"all outside", {{pattern.get(), 100.0f, 3.0f, 20.0f, 20.0f, Color::white()}}},
      {"white letter shrunk and tinted", {{disc.get(), 4.4f, 6.1f, 21.7f, 21.7f, gold}}},
      {"white letter grown", {{disc.get(), 4.4f, 6.1f, 61.7f, 61.7f, ink}}},
      {"a shadow, then the picture",
       {{pattern.get(), 10.5f, 14.8f, 37.0f, 23.0f, shadow},
        {pattern.get(), 10.5f, 10.5f, 37.0f, 23.0f, Color::white()}}},
  };
  // An outline as the art's text draws it: twelve stamps of each letter around it in one ink,
  // then the letters, each a layer.
  Case ring{"outline of letters", {}, true}, letters{"letters over the outline", {}, true};
  for (int i = 0; i < 3; ++i) {
    float gx = 8.3f + i * 17.6f, gy = 30.2f, edge = 2.6f;
    float xs[12];
    for (int a = 0; a < 12; ++a) {
      // Stamps above and below each other share their x exactly, as the art's outline places them.
      float ang = a * 3.14159265f / 6;
      // Cosines of mirrored angles can differ in their last bits, so the second half copies the
      // first: a = 7 takes xs[5] and a = 11 takes xs[1], both already filled.
      xs[a] = a > 6 ? xs[12 - a] : gx + std::cos(ang) * edge;
      // The extra edge * 0.4 lowers the whole ring by 1.04 pixels, so it sits slightly below the
      // letter.
      ring.steps.push_back({disc.get(), xs[a], gy + std::sin(ang) * edge + edge * 0.4f, 21.4f, 23.1f, ink});
    }
    letters.steps.push_back({disc.get(), gx, gy, 21.4f, 23.1f, gold});
  }
  cases.push_back(ring);
  cases.push_back(letters);
  // Crosses the left border and, at 70.2 + 30 = 100.2, the bottom one too.
  cases.push_back({"a layer cut at the border",
                   {{disc.get(), -6.6f, 70.2f, 30.0f, 30.0f, ink}, {disc.get(), -2.1f, 74.9f, 30.0f, 30.0f, ink}},
                   true});
  cases.push_back({"a layer of coloured stamps",
                   {{pattern.get(), 3.3f, 3.3f, 30.0f, 20.0f, ink}, {pattern.get(), 5.9f, 4.1f, 30.0f, 20.0f, ink}},
                   true});
  cases.push_back({"an empty layer", {}, true});

  // Declared outside the branch that uses it because the steps keep only a raw pointer, which has
  // to stay valid until the loop over the cases is done.
  std::shared_ptr<Texture2D> emoji;
  if (EmojiGlyphs::Available()) emoji = EmojiGlyphs::Get("🏰", 120);
  if (emoji) {
    // Measured from the picture itself, so 1.4 always grows and 0.37 always shrinks, whatever size
    // the glyph came in.
    float w = float(emoji->width()), h = float(emoji->height());
    cases.push_back({"emoji grown with its shadow",
                     {{emoji.get(), -3.5f, 4.0f + 150 * 0.035f, w * 1.4f, h * 1.4f, shadow},
                      {emoji.get(), -3.5f, 4.0f, w * 1.4f, h * 1.4f, Color::white()}}});
    cases.push_back({"emoji shrunk", {{emoji.get(), 20.3f, 31.7f, w * 0.37f, h * 0.37f, Color::white()}}});
  }

  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Fresh canvases for each case: no case paints on what an earlier one left.
    auto before = Canvas(96, 96, c.backdrop), want = Canvas(96, 96, c.backdrop), got = Canvas(96, 96, c.backdrop);
    // Layers also go through the reference one stamp after another, so StampLayer is held to the
    // result of stamping its places in order.
    for (const Step& s : c.steps) reference::Stamp(*want, *s.src, s.x, s.y, s.w, s.h, s.tint);
    if (c.layer) {
      std::vector<ShapePainter::StampPlace> places;
      for (const Step& s : c.steps) places.push_back({s.src, s.x, s.y, s.w, s.h});
      // An empty layer has no first step to take a tint from, so it must not be indexed.
      ShapePainter::StampLayer(*got, places, c.steps.empty() ? Color::white() : c.steps[0].tint);
    } else {
      for (const Step& s : c.steps) ShapePainter::Stamp(*got, *s.src, s.x, s.y, s.w, s.h, s.tint);
    }
    Diff d = Compare(*want, *got, *before);
    EXPECT_LE(d.max, 2) << "mean " << d.mean;
    // The mean is over bytes, not pixels: 96 * 96 * 4 = 36864 of them, so the errors may sum to
    // 1843 at most. That permits scattered rounding but not a small shift across the whole
    // picture.
    EXPECT_LT(d.mean, 0.05);
    // Tied to the case's name: renaming it, or adding another case that draws nothing, needs a
    // change here.
    bool paints = !c.steps.empty() && c.name != "all outside";
    // Guards against a hollow pass, where both painters leave the canvas alone and so agree.
    EXPECT_EQ(d.drawn > 0, paints) << "the reference drew " << d.drawn << " pixels";
  }
}

// Every shape the art paints (discs, rounded squares and stars with a rim, sun rays, soft halos, a
// thin ring, a gloss, a badge cut at the border) paints what a pixel at a time did, within
// rounding: the blocks left out held no pixel the shape reaches.
TEST_F(PaintTest, ShapesPaintWhatThePixelAtATimePaintedWithinRounding) {
  namespace ref = kastel::reference;
  using Sdf = ShapePainter::Sdf;
  using Shade = ShapePainter::Shade;
  struct Shape {
    std::string name;
    // Paints with the painter's own distances when `mine`, with the reference ones otherwise.
    std::function<void(Texture2D&, bool mine)> paint;
  };
  // The centre is at 48 and the radius is 38.4; the sizes below are fractions of these.
  const float n = 96, c = n / 2, r = n * 0.4f;
  // The returned function holds copies of the flag and the sizes, so it stays valid after this
  // call returns.
  auto circle = [=](bool mine) -> Sdf {
    return
        [=](float x, float y) { return mine ? ShapePainter::CircleSdf(x, y, c, c, r) : ref::CircleSdf(x, y, c, c, r); };
  };
  auto square = [=](bool mine) -> Sdf {
    return [=](float x, float y) {
      return mine ? ShapePainter::RoundRectSdf(x, y, c - r, c - r, 2 * r, 2 * r, r * 0.35f)
                  : ref::RoundRectSdf(x, y, c - r, c - r, 2 * r, 2 * r, r * 0.35f);
    };
  };
  auto star = [=](bool mine, float cy, float rr, int points, float inner) -> Sdf {
    return [=](float x, float y) {
      return mine ? ShapePainter::StarSdf(x, y, c, cy, rr, points, inner)
                  : ref::StarSdf(x, y, c, cy, rr, points, inner);
    };
  };
  // The flag picks the painter here and the distance function in the helpers above, so one value
  // must be passed to both to keep the two sides apart. An area left empty means the whole texture
  // to the reference.
  auto paint = [](bool mine, Texture2D& t, const Sdf& sdf, const Shade& fill, Color outline = Color::clear(),
                  float width = 0, Rect area = {}) {
    if (mine)
      ShapePainter::Paint(t, sdf, fill, outline, width, area);
    else
      ref::Paint(t, sdf, fill, outline, width, area);
  };
  auto halo = [](bool mine, Texture2D& t, const Sdf& sdf, Color color, float reach, Rect area = {}) {
    if (mine)
      ShapePainter::Halo(t, sdf, color, reach, area);
    else
      ref::Halo(t, sdf, color, reach, area);
  };
  const Color tint(0.9f, 0.4f, 0.3f, 1), rim(0.5f, 0.2f, 0.1f, 1), gold(0.98f, 0.78f, 0.22f, 1);
  // A glow centred up and left of the middle, at (36.48, 34.56), fading to the tint 61.44 pixels
  // away. Both painters get this same fill, so a difference in the result cannot come from it.
  auto lit = [=](float x, float y) {
    float d = std::hypot(x - (c - r * 0.3f), y - (c - r * 0.35f)) / (r * 1.6f);
    return Color::Lerp(Color(1, 0.8f, 0.7f, 1), tint, d);
  };
  const std::vector<Shape> shapes = {
      {"disc with a rim", [&](Texture2D& t, bool m) { paint(m, t, circle(m), lit, rim, n * 0.03f); }},
      {"rounded square with a rim", [&](Texture2D& t, bool m) { paint(m, t, square(m), lit, rim, n * 0.018f); }},
      {"star with a gold rim",
       [&](Texture2D& t, bool m) { paint(m, t, star(m, c + r * 0.06f, r * 1.12f, 5, 0.55f), lit, gold, n * 0.045f); }},
      {"sun rays",
       [&](Texture2D& t, bool m) {
         // The outer radius is 47.52, so the top and bottom points end at 0.48 and 95.52, just
         // inside the texture. Opacity falls from 0.85 at the centre to about 0.35 at the tips.
         paint(m, t, star(m, c, n * 0.495f, 14, 0.72f), [=](float x, float y) {
           float d = std::hypot(x - c, y - c) / (n * 0.5f);
           return Color(1, 0.93f, 0.55f, 0.85f * (1 - d * 0.6f));
         });
       }},
      {"soft halo around a star",
       [&](Texture2D& t, bool m) {
         // Reaches 6.72 pixels past the edge. Halfway out, at 3.36, the squared falloff leaves a
         // quarter of the strength: 0.7 * 0.25 = 0.175.
         halo(m, t, star(m, c + r * 0.06f, r * 1.12f, 5, 0.55f), Color(1, 0.9f, 0.5f, 0.7f), n * 0.07f);
       }},
      {"shadow below a disc",
       [&](Texture2D& t, bool m) {
         auto s = circle(m);
         // Measuring from a point 1.92 pixels higher moves the disc down by that much.
         halo(
             m, t, [=](float x, float y) { return s(x, y - n * 0.02f); }, Color(0, 0, 0, 0.22f), n * 0.035f);
       }},
      {"thin ring inside",
       [&](Texture2D& t, bool m) {
         auto s = circle(m);
         float inner = n * 0.051f;
         paint(
             m, t,
             [=](float x, float y) {
               // Pulls the edge in by 4.9 pixels, then keeps only a band 0.768 wide. In the middle
               // of the band the distance is -0.384, so coverage peaks at 0.884 and no pixel of
               // the ring is ever fully covered.
               float d = s(x, y) + inner;
               return std::max(d, -(d + n * 0.008f));
             },
             [](float, float) { return Color(1, 1, 1, 0.75f); });
       }},
      {"gloss",
       [&](Texture2D& t, bool m) {
         paint(
             m, t,
             [=](float x, float y) {
               // Not a true distance but a scaled ellipse with half-axes of 23.8 and 12.3. It
               // changes by at most 11.52 / 12.29 = 0.94 a pixel, and by about 0.48 sideways, so
               // it never overstates how far the edge is, and its sides come out softer than its
               // top.
               float dx = (x - c) / (r * 0.62f), dy = (y - (c - r * 0.5f)) / (r * 0.32f);
               return (std::sqrt(dx * dx + dy * dy) - 1) * r * 0.3f;
             },
             [=](float, float y) { return Color(1, 1, 1, 0.32f * std::clamp((c - y) / r, 0.0f, 1.0f)); });
       }},
      {"badge cut at the border",
       [&](Texture2D& t, bool m) {
         // Centred at (86.4, 7.68) with radius 19.2, so it runs over both the right and the top
         // border.
         float br = n * 0.2f, bx = n - br * 0.5f, by = br * 0.4f;
         auto s = [=](float x, float y) {
           return m ? ShapePainter::CircleSdf(x, y, bx, by, br) : ref::CircleSdf(x, y, bx, by, br);
         };
         // Goes first because a halo also fills the inside of its shape; painted afterwards it
         // would darken the badge.
         halo(m, t, s, Color(0, 0, 0, 0.25f), n * 0.025f);
         paint(
             m, t, s, [](float, float) { return Color(0.2f, 0.6f, 0.9f, 1); }, rim, n * 0.015f);
       }},
      {"within an area",
       [&](Texture2D& t, bool m) { paint(m, t, circle(m), lit, rim, 2, Rect(10.5f, 20.2f, 50, 31)); }},
      {"tiny disc",
       [&](Texture2D& t, bool m) {
         // Reaches nine pixels at most, x 29 to 31 and y 59 to 61, so a painter that wrongly left
         // out one block could lose the whole disc.
         paint(
             m, t,
             [=](float x, float y) {
               return m ? ShapePainter::CircleSdf(x, y, 30.3f, 60.7f, 1.2f) : ref::CircleSdf(x, y, 30.3f, 60.7f, 1.2f);
             },
             [](float, float) { return Color(1, 0, 0, 1); });
       }},
  };
  for (const Shape& s : shapes) {
    for (bool backdrop : {false, true}) {
      SCOPED_TRACE(s.name + (backdrop ? " over a backdrop" : ""));
      auto before = Canvas(96, 96, backdrop), want = Canvas(96, 96, backdrop), got = Canvas(96, 96, backdrop);
      s.paint(*want, false);
      s.paint(*got, true);
      Diff d = Compare(*want, *got, *before);
      EXPECT_LE(d.max, 2) << "mean " << d.mean;
      EXPECT_LT(d.mean, 0.05);
      // Every shape here must leave a mark, or the limits above would hold for two untouched
      // canvases.
      EXPECT_GT(d.drawn, 0u);
    }
  }
}

// A picture stamped from, then painted into, stamps its new pixels next time: nothing kept from
// the first stamp is used again.
TEST_F(PaintTest, APicturePaintedIntoStampsItsNewPixels) {
  auto disc = WhiteDisc(29);
  struct Case {
    const char* name;
    std::shared_ptr<Texture2D> source;
    std::function<void(Texture2D&)> change;
  };
  const Case cases[] = {
      {"a coloured picture with a stamp over it", Patterned(37, 23),
       [&](Texture2D& t) { ShapePainter::Stamp(t, *disc, 3, 2, 20, 20, Color(0, 0, 1, 1)); }},
      {"a coloured picture with a shape over it", Patterned(37, 23),
       [](Texture2D& t) {
         ShapePainter::Paint(
             t, [](float x, float y) { return ShapePainter::CircleSdf(x, y, 18, 11, 9); },
             [](float, float) { return Color(0, 1, 0, 1); });
       }},
      {"white letters coloured in", WhiteDisc(29),
       [](Texture2D& t) {
         // The halo ends 10 pixels from its centre, within the fully opaque part of the disc, so
         // only colours change and the alpha stays as it was. Anything remembered about the
         // picture being plain white no longer holds.
         ShapePainter::Halo(
             t, [](float x, float y) { return ShapePainter::CircleSdf(x, y, 14, 14, 4); }, Color(1, 0, 0, 1), 6);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Texture2D& src = *c.source;
    auto first = Canvas(96, 96, true), second = Canvas(96, 96, true), want = Canvas(96, 96, true);
    // Needed before the change: it gives the painter the chance to keep something about the source
    // that the next stamp could wrongly use again.
    ShapePainter::Stamp(*first, src, 7.5f, 9.5f, 50, 40);
    c.change(src);
    ShapePainter::Stamp(*second, src, 7.5f, 9.5f, 50, 40);
    // The same pixels in a picture never stamped before.
    Texture2D copy(src.width(), src.height());
    copy.pixels() = src.pixels();
    ShapePainter::Stamp(*want, copy, 7.5f, 9.5f, 50, 40);
    // Exact, with no allowance for rounding, since the same code runs on equal pixels.
    EXPECT_TRUE(want->pixels() == second->pixels());
    // Shows that the change can be seen in the stamp at all; otherwise the check above would pass
    // on stale pixels too.
    EXPECT_FALSE(first->pixels() == second->pixels());
  }
}

// A box at no place (not a number, or endless) stamps nothing and leaves the picture as it was,
// alone or in a layer with boxes that do draw.
TEST_F(PaintTest, ABoxAtNoPlaceStampsNothing) {
  auto pattern = Patterned(37, 23);
  auto disc = WhiteDisc(29);
  // Comparisons with a NaN are false, so a test such as w <= 0 does not catch it, and turning a
  // NaN or an infinity into an integer is undefined in C++.
  const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
  const ShapePainter::StampPlace good{disc.get(), 10.5f, 12.0f, 20, 20};
  const std::vector<ShapePainter::StampPlace> bad = {
      {disc.get(), nan, 3, 20, 20}, {disc.get(), 3, inf, 20, 20},  {disc.get(), 3, 3, nan, 20},
      {disc.get(), 3, 3, 20, inf},  {disc.get(), -inf, 3, 20, 20}, {pattern.get(), nan, nan, 20, 20},
  };
  for (const auto& b : bad) {
    auto before = Canvas(64, 64, true), got = Canvas(64, 64, true);
    // Both ways of stamping go onto one canvas, so a pixel drawn by either fails the check.
    ShapePainter::Stamp(*got, *b.src, b.x, b.y, b.w, b.h);
    ShapePainter::StampLayer(*got, {b}, Color(0.2f, 0.1f, 0, 1));
    EXPECT_TRUE(got->pixels() == before->pixels());
  }
  // Among them, the box at a place draws as it does alone.
  auto alone = Canvas(64, 64, true), among = Canvas(64, 64, true);
  ShapePainter::StampLayer(*alone, {good}, Color(0.2f, 0.1f, 0, 1));
  std::vector<ShapePainter::StampPlace> mixed = bad;
  // Placed third, so the layer has to get past bad boxes before reaching it and meets more of them
  // after.
  mixed.insert(mixed.begin() + 2, good);
  mixed.pop_back();  // the coloured one would make the layer go stamp by stamp
  ShapePainter::StampLayer(*among, mixed, Color(0.2f, 0.1f, 0, 1));
  EXPECT_TRUE(alone->pixels() == among->pixels());
}

}  // namespace
}  // namespace kastel::test
