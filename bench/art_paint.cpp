// What painting art pictures costs, the logo first (the one picture a fresh start paints):
//   BM_LogoPaint        the logo's work (an emoji grown from its strike, stamped with its shadow,
//                       and the word "Kastel" outlined by twelve stamps of each letter, then the
//                       letters) done by the stamping a pixel at a time (`reference`) and by the
//                       painter's stamps and layers (`painter`), in turn
//   BM_LogoPicture      the logo as the art table paints it, from cold caches (font rasterising
//                       included)
//   BM_ItemPictures     every item picture of the art table's chains painted from cold caches
// Each reports min / median / max over its runs.
#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "../tests/engine/render/PaintReference.h"
#include "BenchSupport.h"
#include "engine/render/ArtBook.h"
#include "engine/render/EmojiGlyphs.h"
#include "engine/render/Font.h"
#include "engine/render/Shapes.h"
#include "engine/render/Texture.h"

namespace {

using engine::Color;
using engine::ShapePainter;
using engine::Texture2D;

// Twelve steps around a circle, as the art's outline takes them.
constexpr float kSin60 = 0.8660254f;
constexpr engine::Vector2 kAround[12] = {{1, 0},           {kSin60, 0.5f},  {0.5f, kSin60},  {0, 1},
                                         {-0.5f, kSin60},  {-kSin60, 0.5f}, {-1, 0},         {-kSin60, -0.5f},
                                         {-0.5f, -kSin60}, {0, -1},         {0.5f, -kSin60}, {kSin60, -0.5f}};

// The logo's pieces at their drawn sizes: a 384 px picture, the castle glyph 311 px across, the
// word in bold at 116 px shrunk into 346 x 145.
struct LogoWork {
  std::shared_ptr<Texture2D> strike;  // the emoji at the size its font holds it
  engine::TextLayout word;
  float k = 1, ox = 0, oy = 0, edge = 0;
  static constexpr int32_t kSize = 384;
  static constexpr float kGlyph = 311;

  LogoWork() {
    strike = engine::EmojiGlyphs::Get("🏰", 136);
    auto bold = engine::Font::FromFiles("ArtBold", {"/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf",
                                                    "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"});
    engine::TextSettings ts;
    ts.fontSize = 116;
    ts.richText = false;
    word = engine::TextEngine::Layout(*bold, "Kastel", ts);
    const float boxW = 345.6f, boxH = 145.2f;
    k = std::min(1.0f, std::min(boxW / word.width, boxH / word.height));
    ox = kSize / 2.0f - word.width * k / 2;
    oy = kSize / 2.0f + 0.3f * kSize - word.height * k / 2;
    edge = std::max(1.5f, boxH * 0.07f);
  }

  template <class StampFn, class LayerFn>
  void Paint(StampFn&& stamp, LayerFn&& layer) const {
    if (!strike) return;
    // The glyph grown from its strike, then stamped with its shadow.
    const float s = kGlyph / std::max(strike->width(), strike->height());
    auto sized = std::make_shared<Texture2D>(static_cast<int32_t>(strike->width() * s + 0.5f),
                                             static_cast<int32_t>(strike->height() * s + 0.5f));
    stamp(*sized, *strike, 0.0f, 0.0f, float(sized->width()), float(sized->height()), Color::white());
    Texture2D logo(kSize, kSize);
    const float w = float(sized->width()), h = float(sized->height()), cx = kSize / 2.0f, cy = kSize * 0.4f;
    stamp(logo, *sized, cx - w / 2, cy - h / 2 + kGlyph * 0.035f, w, h, Color(0.1f, 0.05f, 0.0f, 0.28f));
    stamp(logo, *sized, cx - w / 2, cy - h / 2, w, h, Color::white());
    // The word: its outline, then its letters.
    const Color gold(1.0f, 0.83f, 0.31f, 1.0f), ink(0.22f, 0.18f, 0.07f, 0.95f);
    std::vector<ShapePainter::StampPlace> outline, letters;
    for (auto& g : word.glyphs) {
      if (!g.texture) continue;
      float gx = ox + g.x * k, gy = oy + g.y * k, gw = g.w * k, gh = g.h * k;
      for (const engine::Vector2& d : kAround)
        outline.push_back({g.texture.get(), gx + d.x * edge, gy + d.y * edge + edge * 0.4f, gw, gh});
      letters.push_back({g.texture.get(), gx, gy, gw, gh});
    }
    layer(logo, outline, ink);
    layer(logo, letters, gold);
    benchmark::DoNotOptimize(logo.pixels().data());
  }
};

void BM_LogoPaint(benchmark::State& state) {
  kastel::bench::ScratchRuntime scratch("art-paint");
  LogoWork work;
  if (!work.strike) {
    state.SkipWithError("no colour emoji font");
    return;
  }
  auto refStamp = [](Texture2D& d, const Texture2D& s, float x, float y, float w, float h, Color t) {
    kastel::reference::Stamp(d, s, x, y, w, h, t);
  };
  auto refLayer = [](Texture2D& d, const std::vector<ShapePainter::StampPlace>& places, Color t) {
    for (auto& p : places) kastel::reference::Stamp(d, *p.src, p.x, p.y, p.w, p.h, t);
  };
  auto stamp = [](Texture2D& d, const Texture2D& s, float x, float y, float w, float h, Color t) {
    ShapePainter::Stamp(d, s, x, y, w, h, t);
  };
  auto layer = [](Texture2D& d, const std::vector<ShapePainter::StampPlace>& places, Color t) {
    ShapePainter::StampLayer(d, places, t);
  };
  kastel::bench::Paired(
      state, "reference", [&] { work.Paint(refStamp, refLayer); }, "painter", [&] { work.Paint(stamp, layer); });
}
BENCHMARK(BM_LogoPaint)->Unit(benchmark::kMillisecond)->Iterations(15);

void BM_LogoPicture(benchmark::State& state) {
  kastel::bench::ScratchRuntime scratch("art-logo");
  kastel::bench::Samples runs;
  for (auto _ : state) {
    state.PauseTiming();
    engine::ArtBook::ClearCache();
    engine::EmojiGlyphs::ClearCache();
    state.ResumeTiming();
    runs.Measure([] {
      auto logo = engine::ArtBook::Picture("Logo[bench]");
      benchmark::DoNotOptimize(logo ? logo->texture->pixels().data() : nullptr);
    });
  }
  runs.Report(state);
}
BENCHMARK(BM_LogoPicture)->Unit(benchmark::kMillisecond)->Iterations(15);

void BM_ItemPictures(benchmark::State& state) {
  kastel::bench::ScratchRuntime scratch("art-items");
  std::vector<std::string> keys;
  for (auto& [chain, levels] : engine::ArtBook::Chains())
    for (int l = 1; l <= levels; ++l) keys.push_back("Items[" + chain + "_" + std::to_string(l) + "]");
  kastel::bench::Samples runs;
  for (auto _ : state) {
    state.PauseTiming();
    engine::ArtBook::ClearCache();
    engine::EmojiGlyphs::ClearCache();
    state.ResumeTiming();
    runs.Measure([&] {
      for (auto& k : keys) benchmark::DoNotOptimize(engine::ArtBook::Picture(k)->texture->pixels().data());
    });
  }
  runs.Report(state);
  state.counters["items"] = static_cast<double>(keys.size());
}
BENCHMARK(BM_ItemPictures)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

BENCHMARK_MAIN();
