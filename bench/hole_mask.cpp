// What the tutorial's dim with a hole costs when drawn offscreen at 1080x1920 by the software
// renderer: a board-coloured background, a full-screen dim, and one 300x300 round hole image
// marking where the dim does not draw, against the same dim without a hole.
#include <memory>

#include <benchmark/benchmark.h>

#include "BenchSupport.h"
#include "engine/Application.h"
#include "engine/render/Renderer.h"
#include "engine/render/Texture.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/UI.h"
#include "engine/ui/UIRenderer.h"

namespace {

// Builds a small UI scene once and then times nothing but repeated draws of it. The constructor
// attaches the UI to a scratch runtime and adds the images back to front, and Draw renders that
// unchanged scene into an offscreen target. The runtime is a member, so it is still alive when the
// destructor body detaches the UI from it.
struct Layer {
  kastel::bench::ScratchRuntime scratch{"hole-mask"};
  engine::Image* hole = nullptr;
  explicit Layer(bool withHole) {
    // Must match the size of the offscreen target made in Draw.
    engine::Screen::SetSize(1080, 1920);
    engine::UI::Attach(*scratch.runtime);
    engine::GameObject* canvas = engine::GameObject::Create("Canvas", true);
    canvas->AddComponent<engine::Canvas>();
    auto fill = [&](const char* name, engine::Color c) {
      auto* go = engine::GameObject::CreateChild(canvas->transform(), name, true);
      // Anchors at opposite corners with a zero sizeDelta stretch the image over the whole canvas.
      go->rectTransform()->anchorMin = {0, 0};
      go->rectTransform()->anchorMax = {1, 1};
      go->rectTransform()->sizeDelta = {0, 0};
      auto* img = go->AddComponent<engine::Image>();
      img->color = c;
      return img;
    };
    fill("Background", engine::Color(0.85f, 0.78f, 0.62f, 1));
    if (withHole) {
      auto disc = std::make_shared<engine::Texture2D>(128, 128);
      for (int y = 0; y < 128; ++y)
        for (int x = 0; x < 128; ++x) {
          // The half offset measures from pixel centres: in row 63, x = 4 gives dx = -59.5 and is
          // opaque, while x = 3 gives -60.5 and falls outside the radius of 60.
          float dx = x + 0.5f - 64, dy = y + 0.5f - 64;
          uint8_t* p = disc->pixels().data() + (size_t(y) * 128 + x) * 4;
          p[0] = p[1] = p[2] = 255;
          p[3] = dx * dx + dy * dy <= 60.0f * 60.0f ? 255 : 0;
        }
      disc->Apply();
      // Added before the dim, so that the mark is there when the dim tests for it.
      auto* go = engine::GameObject::CreateChild(canvas->transform(), "Hole", true);
      go->rectTransform()->sizeDelta = {300, 300};
      hole = go->AddComponent<engine::Image>();
      hole->sprite = engine::Sprite::Create(disc);
      hole->stencil = engine::Graphic::Stencil::Mark;
    }
    engine::Image* dim = fill("Dim", engine::Color(0, 0, 0, 0.8f));
    if (withHole) dim->stencil = engine::Graphic::Stencil::SkipMarked;
  }
  ~Layer() { engine::UI::Detach(); }
};

void Draw(benchmark::State& state, bool withHole) {
  Layer l(withHole);
  auto r = engine::Renderer::CreateOffscreen(1080, 1920);
  // Untimed draws first, to keep one-time work of the first frames out of the figures.
  for (int i = 0; i < 3; ++i) engine::UIRenderer::DrawAll(*r, engine::Color::black());
  for (auto _ : state) engine::UIRenderer::DrawAll(*r, engine::Color::black());
}
void BM_DimWithHole(benchmark::State& state) {
  Draw(state, true);
}
void BM_DimWithoutHole(benchmark::State& state) {
  Draw(state, false);
}
BENCHMARK(BM_DimWithHole)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DimWithoutHole)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
