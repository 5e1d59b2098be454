// What the drawn pictures cost. A main board of 56 items (7 x 8 floor tiles, every fourth item with
// a state widget) under a top bar of three currency pills, drawn offscreen at 1080x1920:
//   board_art           pictures from the art table, caches warm (what every frame after the first pays)
//   board_sdl_blits     the art frame with every picture blitted by SDL, as before the renderer
//                       blitted pictures at their own size itself (for comparison in one run)
//   board_placeholders  the same frame with each sprite the labelled placeholder, for comparison
//   first_rasterise     every item of the art table's chains painted once from cold caches
// Frames report CPU time per frame as min / median / max (target: 3 ms for the art board).
#include <benchmark/benchmark.h>

#include "BenchSupport.h"

#include <algorithm>
#include <string>
#include <vector>

#include "engine/Application.h"
#include "engine/render/ArtBook.h"
#include "engine/render/EmojiGlyphs.h"
#include "engine/render/Renderer.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/UI.h"
#include "engine/ui/UIRenderer.h"

namespace {

std::vector<std::string> ItemKeys() {
  std::vector<std::string> keys;
  for (auto& [chain, levels] : engine::ArtBook::Chains())
    for (int l = 1; l <= levels; ++l) keys.push_back("Items[" + chain + "_" + std::to_string(l) + "]");
  return keys;
}

engine::RectTransform* Box(engine::Transform* parent, const std::string& name, engine::Vector2 anchorMin,
                           engine::Vector2 anchorMax, engine::Vector2 pos, engine::Vector2 size) {
  auto* go = engine::GameObject::CreateChild(parent, name, true);
  auto* rt = go->rectTransform();
  rt->anchorMin = anchorMin;
  rt->anchorMax = anchorMax;
  rt->anchoredPosition = pos;
  rt->sizeDelta = size;
  return rt;
}

struct Scene {
  kastel::bench::ScratchRuntime scratch;
  std::unique_ptr<engine::Renderer> renderer;
  bool placeholders;
  bool sdlBlits = false;

  std::shared_ptr<engine::Sprite> Pic(const std::string& key) {
    return placeholders ? engine::Sprites::Placeholder(key) : engine::Sprites::Load(key);
  }
  engine::Image* Img(engine::RectTransform* rt, const std::string& key, bool sliced) {
    auto* img = rt->gameObject()->AddComponent<engine::Image>();
    img->sprite = Pic(key);
    img->type = sliced ? engine::Image::Type::Sliced : engine::Image::Type::Simple;
    img->preserveAspect = !sliced;
    img->raycastTarget = false;
    return img;
  }

  explicit Scene(bool ph, bool sdl = false) : scratch("art-frame"), placeholders(ph), sdlBlits(sdl) {
    engine::Screen::SetSize(1080, 1920);
    engine::UIOptions o;
    o.window = false;
    engine::UI::Attach(*scratch.runtime, o);
    auto* canvas = engine::GameObject::Create("Canvas", true);
    canvas->AddComponent<engine::Canvas>();
    canvas->AddComponent<engine::CanvasScaler>();
    auto* root = canvas->transform();
    Img(Box(root, "Bg", {0, 0}, {1, 1}, {0, 0}, {0, 0}), "Board[Bg_Main]", true);
    // Top bar: a panel with three pills, each an icon and a count.
    auto* bar = Box(root, "TopBar", {0, 1}, {1, 1}, {0, -80}, {-20, 140});
    Img(bar, "UI[TopBarPanel]", true);
    const char* icons[] = {"Icons[coins]", "Icons[gems]", "Icons[energy]"};
    for (int i = 0; i < 3; ++i) {
      auto* pill = Box(bar, "Pill" + std::to_string(i), {0.5f, 0.5f}, {0.5f, 0.5f}, {-340.0f + i * 340, 0}, {300, 96});
      Img(pill, "UI[Bar]", true);
      Img(Box(pill, "Icon", {0, 0.5f}, {0, 0.5f}, {40, 0}, {100, 100}), icons[i], false);
      auto* t = Box(pill, "Count", {0, 0}, {1, 1}, {40, 0}, {-90, 0})->gameObject()->AddComponent<engine::Text>();
      t->text = std::to_string(1200 + i * 37);
      t->fontSize = 44;
      t->color = engine::Color::white();
      t->alignment = engine::TextAnchor::MiddleCenter;
    }
    // The board: 7 columns, 8 rows of alternating floor tiles, one item each.
    auto items = ItemKeys();
    const char* states[] = {"Board[State_Locked]", "Board[State_Boxed]", "Board[State_Bubble]", "Board[State_Charging]"};
    auto* board = Box(root, "Board", {0.5f, 0.5f}, {0.5f, 0.5f}, {0, -60}, {1036, 1184});
    Img(board, "Board[BoardFrame]", true);
    const float cell = 144;
    for (int i = 0; i < 56; ++i) {
      int c = i % 7, r = i / 7;
      engine::Vector2 at{(c - 3) * cell, (3.5f - r) * cell};
      auto* tile = Box(board, "Cell" + std::to_string(i), {0.5f, 0.5f}, {0.5f, 0.5f}, at, {cell - 4, cell - 4});
      Img(tile, (c + r) % 2 ? "Board[TileDark]" : "Board[TileLight]", true);
      Img(Box(tile, "Item", {0, 0}, {1, 1}, {0, 0}, {-10, -10}), items[(i * 7) % items.size()], false);
      if (i % 4 == 0) Img(Box(tile, "State", {1, 0}, {1, 0}, {-26, 26}, {52, 52}), states[(i / 4) % 4], false);
    }
    renderer = engine::Renderer::CreateOffscreen(1080, 1920, !sdlBlits);
    for (int i = 0; i < 3; ++i) Draw();  // layout, glyphs and uploads settle
    // KASTEL_BENCH_SHOT=dir keeps a picture of each scene for looking at.
    if (const char* dir = std::getenv("KASTEL_BENCH_SHOT"))
      renderer->SavePng(std::string(dir) + (placeholders ? "/board_placeholders.png" : sdlBlits ? "/board_sdl_blits.png" : "/board_art.png"));
  }
  ~Scene() { engine::UI::Detach(); }
  void Draw() { engine::UIRenderer::DrawAll(*renderer, engine::Color::black()); }
};

void Frames(benchmark::State& state, bool placeholders, bool sdlBlits = false) {
  Scene s(placeholders, sdlBlits);
  kastel::bench::Samples frames;
  for (auto _ : state) frames.Measure([&] { s.Draw(); });
  frames.Report(state);
}
void BM_BoardArtFrame(benchmark::State& state) { Frames(state, false); }
void BM_BoardArtFrameSdlBlits(benchmark::State& state) { Frames(state, false, true); }
void BM_BoardPlaceholderFrame(benchmark::State& state) { Frames(state, true); }
BENCHMARK(BM_BoardArtFrame)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BoardArtFrameSdlBlits)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BoardPlaceholderFrame)->Unit(benchmark::kMicrosecond);

void BM_FirstRasteriseAllItems(benchmark::State& state) {
  kastel::bench::ScratchRuntime scratch("art-raster");
  auto keys = ItemKeys();
  for (auto _ : state) {
    state.PauseTiming();
    engine::ArtBook::ClearCache();
    engine::EmojiGlyphs::ClearCache();
    state.ResumeTiming();
    // Pictures are painted when first used: reading the pixels paints them.
    for (auto& k : keys) benchmark::DoNotOptimize(engine::ArtBook::Picture(k)->texture->pixels().data());
  }
  state.counters["items"] = static_cast<double>(keys.size());
}
BENCHMARK(BM_FirstRasteriseAllItems)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
