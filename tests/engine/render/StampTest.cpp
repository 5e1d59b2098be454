#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "harness/Harness.h"
#include "PaintReference.h"
#include "engine/render/EmojiGlyphs.h"
#include "engine/render/Shapes.h"
#include "engine/render/Texture.h"

using namespace engine;

namespace kastel::test {
namespace {

// A colourful picture with see-through holes and soft edges, so every channel and the alpha vary.
std::shared_ptr<Texture2D> Patterned(int32_t w, int32_t h) {
  auto t = std::make_shared<Texture2D>(w, h);
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x) {
      uint8_t* p = t->pixels().data() + (size_t(y) * w + x) * 4;
      p[0] = static_cast<uint8_t>(x * 255 / std::max(1, w - 1));
      p[1] = static_cast<uint8_t>(y * 255 / std::max(1, h - 1));
      p[2] = static_cast<uint8_t>((x * 7 + y * 13) % 256);
      int ring = (x - w / 2) * (x - w / 2) + (y - h / 2) * (y - h / 2);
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
      float d = std::hypot(x + 0.5f - n / 2.0f, y + 0.5f - n / 2.0f) - n * 0.4f;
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
        p[3] = static_cast<uint8_t>((x + y) % 3 == 0 ? 0 : 90 + (x * 5) % 160);
      }
  return t;
}

struct Step {
  const Texture2D* src;
  float x, y, w, h;
  Color tint;
};
struct Case {
  std::string name;
  std::vector<Step> steps;
  bool layer = false;  // the steps go through as one layer of their first step's tint
  bool backdrop = true;
};

struct Diff {
  int max = 0;
  double mean = 0;
  size_t drawn = 0;  // pixels the reference changed
};

Diff Compare(const Texture2D& a, const Texture2D& b, const Texture2D& before) {
  Diff d;
  double sum = 0;
  for (size_t i = 0; i < a.pixels().size(); ++i) {
    int e = std::abs(int(a.pixels()[i]) - int(b.pixels()[i]));
    d.max = std::max(d.max, e);
    sum += e;
  }
  for (size_t i = 0; i < a.pixels().size(); i += 4)
    if (std::memcmp(&a.pixels()[i], &before.pixels()[i], 4) != 0) ++d.drawn;
  d.mean = sum / double(a.pixels().size());
  return d;
}

class StampTest : public EngineTest {};

// Every stamp (shrinking, growing, at fractional offsets, tinted, cut at the texture's borders)
// and every layer of stamps (a text outline, a shadow then the picture) paints what a pixel at a
// time did, within rounding.
TEST_F(StampTest, PaintsWhatThePixelAtATimeStampPaintedWithinRounding) {
  auto pattern = Patterned(37, 23);
  auto disc = WhiteDisc(29);
  const Color shadow(0.1f, 0.05f, 0.0f, 0.28f), gold(1.0f, 0.83f, 0.31f, 1.0f), ink(0.2f, 0.15f, 0.05f, 0.95f);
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
       {{pattern.get(), 10.5f, 14.8f, 37.0f, 23.0f, shadow}, {pattern.get(), 10.5f, 10.5f, 37.0f, 23.0f, Color::white()}}},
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
      xs[a] = a > 6 ? xs[12 - a] : gx + std::cos(ang) * edge;
      ring.steps.push_back({disc.get(), xs[a], gy + std::sin(ang) * edge + edge * 0.4f, 21.4f, 23.1f, ink});
    }
    letters.steps.push_back({disc.get(), gx, gy, 21.4f, 23.1f, gold});
  }
  cases.push_back(ring);
  cases.push_back(letters);
  cases.push_back({"a layer cut at the border", {{disc.get(), -6.6f, 70.2f, 30.0f, 30.0f, ink}, {disc.get(), -2.1f, 74.9f, 30.0f, 30.0f, ink}}, true});
  cases.push_back({"a layer of coloured stamps", {{pattern.get(), 3.3f, 3.3f, 30.0f, 20.0f, ink}, {pattern.get(), 5.9f, 4.1f, 30.0f, 20.0f, ink}}, true});
  cases.push_back({"an empty layer", {}, true});

  std::shared_ptr<Texture2D> emoji;
  if (EmojiGlyphs::Available()) emoji = EmojiGlyphs::Get("🏰", 120);
  if (emoji) {
    float w = float(emoji->width()), h = float(emoji->height());
    cases.push_back({"emoji grown with its shadow",
                     {{emoji.get(), -3.5f, 4.0f + 150 * 0.035f, w * 1.4f, h * 1.4f, shadow},
                      {emoji.get(), -3.5f, 4.0f, w * 1.4f, h * 1.4f, Color::white()}}});
    cases.push_back({"emoji shrunk", {{emoji.get(), 20.3f, 31.7f, w * 0.37f, h * 0.37f, Color::white()}}});
  }

  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto before = Canvas(96, 96, c.backdrop), want = Canvas(96, 96, c.backdrop), got = Canvas(96, 96, c.backdrop);
    for (const Step& s : c.steps) reference::Stamp(*want, *s.src, s.x, s.y, s.w, s.h, s.tint);
    if (c.layer) {
      std::vector<ShapePainter::StampPlace> places;
      for (const Step& s : c.steps) places.push_back({s.src, s.x, s.y, s.w, s.h});
      ShapePainter::StampLayer(*got, places, c.steps.empty() ? Color::white() : c.steps[0].tint);
    } else {
      for (const Step& s : c.steps) ShapePainter::Stamp(*got, *s.src, s.x, s.y, s.w, s.h, s.tint);
    }
    Diff d = Compare(*want, *got, *before);
    EXPECT_LE(d.max, 2) << "mean " << d.mean;
    EXPECT_LT(d.mean, 0.05);
    bool paints = !c.steps.empty() && c.name != "all outside";
    EXPECT_EQ(d.drawn > 0, paints) << "the reference drew " << d.drawn << " pixels";
  }
}

}  // namespace
}  // namespace kastel::test
