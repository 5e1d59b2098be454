// What a frame of the UI costs on a board-like canvas: cells of two images and a text in a grid.
// Each case reports CPU time per frame (min, median, max) and heap allocations per frame (per run).
//   unchanged/N   nothing changes between frames (headless: layout, pointer, canvas order);
//                 raycasts_per_frame is 0 once the still pointer has been cast
//   one_moved/63  one cell's item slides every frame, as under a drag
//   offscreen/63  the whole canvas drawn offscreen at 1080x1920 in the software renderer
//   window_idle   a window (logical 1080x1920 in 540x960) with nothing changing
//   window_moved  the same window with one cell moving, so every frame is drawn
// The window cases need a display (xvfb-run -a) and are skipped without; they draw with SDL's
// software renderer unless SDL_RENDER_DRIVER names another.
#include <benchmark/benchmark.h>

#define KASTEL_BENCH_COUNT_ALLOCATIONS
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "BenchSupport.h"
#include "engine/Application.h"
#include "engine/GameObject.h"
#include "engine/Runtime.h"
#include "engine/render/Renderer.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Layout.h"
#include "engine/ui/UI.h"
#include "engine/ui/UIRenderer.h"

namespace {

using kastel::bench::Samples;

struct Board {
  kastel::bench::ScratchRuntime scratch;
  engine::GameObject* canvas = nullptr;
  std::vector<engine::RectTransform*> items;
  bool windowed = false;

  Board(int cells, bool window) : scratch("ui-frame") {
    engine::Screen::SetSize(1080, 1920);
    engine::UIOptions o;
    o.window = window;
    windowed = engine::UI::Attach(*scratch.runtime, o) && window;
    canvas = engine::GameObject::Create("Canvas", true);
    canvas->AddComponent<engine::Canvas>();
    canvas->AddComponent<engine::CanvasScaler>();
    canvas->AddComponent<engine::GraphicRaycaster>();
    auto* bg = engine::GameObject::CreateChild(canvas->transform(), "Background", true);
    bg->rectTransform()->anchorMin = {0, 0};
    bg->rectTransform()->anchorMax = {1, 1};
    bg->rectTransform()->sizeDelta = {0, 0};
    bg->AddComponent<engine::Image>()->color = engine::Color(0.85f, 0.78f, 0.62f, 1);

    int cols = cells <= 63 ? 7 : (cells <= 126 ? 9 : 15);
    float cell = (1040.0f - (cols - 1) * 6.0f) / static_cast<float>(cols);
    auto* grid = engine::GameObject::CreateChild(canvas->transform(), "Grid", true);
    auto* grt = grid->rectTransform();
    grt->anchorMin = {0.5f, 1};
    grt->anchorMax = {0.5f, 1};
    grt->pivot = {0.5f, 1};
    grt->anchoredPosition = {0, -300};
    grt->sizeDelta = {1040, 1500};
    auto* g = grid->AddComponent<engine::GridLayoutGroup>();
    g->cellSize = {cell, cell};
    g->spacing = {6, 6};
    g->constraint = engine::GridLayoutGroup::Constraint::FixedColumnCount;
    g->constraintCount = cols;
    auto bgSprite = engine::Sprites::Load("Board[cell_bg]");
    for (int i = 0; i < cells; ++i) {
      auto* c = engine::GameObject::CreateChild(grt, "Cell" + std::to_string(i), true);
      auto* back = c->AddComponent<engine::Image>();
      back->sprite = bgSprite;
      back->type = engine::Image::Type::Sliced;
      auto* item = engine::GameObject::CreateChild(c->transform(), "Item", true);
      item->rectTransform()->anchorMin = {0, 0};
      item->rectTransform()->anchorMax = {1, 1};
      item->rectTransform()->sizeDelta = {-16, -16};
      item->AddComponent<engine::Image>()->sprite =
          engine::Sprites::Load("Items[Bread_" + std::to_string(i % 6 + 1) + "]");
      items.push_back(item->rectTransform());
      auto* label = engine::GameObject::CreateChild(c->transform(), "Level", true);
      label->rectTransform()->anchorMin = {1, 0};
      label->rectTransform()->anchorMax = {1, 0};
      label->rectTransform()->pivot = {1, 0};
      label->rectTransform()->sizeDelta = {60, 40};
      auto* t = label->AddComponent<engine::Text>();
      t->text = std::to_string(i % 9 + 1);
      t->fontSize = 28;
      t->alignment = engine::TextAnchor::LowerRight;
    }
    // Settle: first layout, glyphs and uploads.
    for (int i = 0; i < 5; ++i) scratch.runtime->Step();
  }
  ~Board() { engine::UI::Detach(); }

  void Step() { scratch.runtime->Step(); }
  uint64_t Casts() const { return engine::UI::eventSystem() ? engine::UI::eventSystem()->raycasts() : 0; }
  // One cell's item slides back and forth, as under a drag.
  void MoveOne(int frame) { items[items.size() / 2]->anchoredPosition = {static_cast<float>(frame % 40) - 20.0f, 0}; }
};

// Pointer casts per frame: a still pointer over an unchanged tree is not cast again.
void ReportCasts(benchmark::State& state, const Board& b, uint64_t before, const Samples& st) {
  if (!st.us.empty()) state.counters["raycasts_per_frame"] = static_cast<double>(b.Casts() - before) / st.us.size();
}

void BM_UnchangedFrame(benchmark::State& state) {
  Board b(static_cast<int>(state.range(0)), false);
  Samples st;
  uint64_t casts = b.Casts();
  for (auto _ : state) st.Measure([&] { b.Step(); });
  st.Report(state, "", true);
  ReportCasts(state, b, casts, st);
  state.counters["cells"] = static_cast<double>(state.range(0));
}
BENCHMARK(BM_UnchangedFrame)->Arg(63)->Arg(126)->Arg(300)->Unit(benchmark::kMicrosecond);

void BM_OneCellMovedFrame(benchmark::State& state) {
  Board b(63, false);
  Samples st;
  uint64_t casts = b.Casts();
  int frame = 0;
  for (auto _ : state)
    st.Measure([&] {
      b.MoveOne(++frame);
      b.Step();
    });
  st.Report(state, "", true);
  ReportCasts(state, b, casts, st);
}
BENCHMARK(BM_OneCellMovedFrame)->Unit(benchmark::kMicrosecond);

void BM_OffscreenDraw(benchmark::State& state) {
  Board b(63, false);
  auto r = engine::Renderer::CreateOffscreen(1080, 1920);
  for (int i = 0; i < 3; ++i) engine::UIRenderer::DrawAll(*r, engine::Color::black());
  Samples st;
  for (auto _ : state) st.Measure([&] { engine::UIRenderer::DrawAll(*r, engine::Color::black()); });
  st.Report(state, "", true);
}
BENCHMARK(BM_OffscreenDraw)->Unit(benchmark::kMicrosecond);

void WindowFrames(benchmark::State& state, bool move) {
  // The goal is set for SDL's software renderer; a driver named by the caller wins.
  setenv("SDL_RENDER_DRIVER", "software", 0);
  Board b(63, true);
  if (!b.windowed) {
    state.SkipWithError("no window could be opened (run under xvfb-run -a)");
    for (auto _ : state) {
    }
    return;
  }
  Samples st;
  int frame = 0;
  for (auto _ : state)
    st.Measure([&] {
      if (move) b.MoveOne(++frame);
      b.Step();
    });
  st.Report(state, "", true);
}
void BM_WindowIdleFrame(benchmark::State& state) {
  WindowFrames(state, false);
}
void BM_WindowRedrawnFrame(benchmark::State& state) {
  WindowFrames(state, true);
}
BENCHMARK(BM_WindowIdleFrame)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_WindowRedrawnFrame)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
