// One frame of the runtime with 10,000 live behaviours and the UI attached (a canvas of 63 cells of
// two images and a text in a grid, as a board screen has), against a plain loop of the same virtual
// calls over the same objects. Both sides run in turn within one run; min and median per frame, the
// ratio of the medians and the heap allocations of a frame are reported.
#include <benchmark/benchmark.h>

#define KASTEL_BENCH_COUNT_ALLOCATIONS
#include <string>
#include <vector>

#include "BenchSupport.h"
#include "engine/Application.h"
#include "engine/GameObject.h"
#include "engine/Runtime.h"
#include "engine/render/Texture.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Layout.h"
#include "engine/ui/UI.h"

namespace {

class Spinner : public engine::MonoBehaviour {
 public:
  float angle = 0;
  void Update() override { angle += 1.0f; }
};

constexpr int kCount = 10000;

struct World : kastel::bench::ScratchRuntime {
  std::vector<Spinner*> spinners;
  World() : ScratchRuntime("frame") {
    engine::Screen::SetSize(1080, 1920);
    engine::UI::Attach(*runtime);
    for (int i = 0; i < kCount; ++i) spinners.push_back(engine::GameObject::Create("s")->AddComponent<Spinner>());
    auto* canvas = engine::GameObject::Create("Canvas", true);
    canvas->AddComponent<engine::Canvas>();
    canvas->AddComponent<engine::CanvasScaler>();
    canvas->AddComponent<engine::GraphicRaycaster>();
    auto* grid = engine::GameObject::CreateChild(canvas->transform(), "Grid", true);
    grid->rectTransform()->sizeDelta = {1040, 1300};
    auto* g = grid->AddComponent<engine::GridLayoutGroup>();
    g->cellSize = {140, 140};
    g->constraint = engine::GridLayoutGroup::Constraint::FixedColumnCount;
    g->constraintCount = 7;
    for (int i = 0; i < 63; ++i) {
      auto* c = engine::GameObject::CreateChild(grid->transform(), "Cell", true);
      c->AddComponent<engine::Image>()->sprite = engine::Sprites::Load("Board[cell_bg]");
      auto* item = engine::GameObject::CreateChild(c->transform(), "Item", true);
      item->AddComponent<engine::Image>()->sprite =
          engine::Sprites::Load("Items[Bread_" + std::to_string(i % 6 + 1) + "]");
      auto* label = engine::GameObject::CreateChild(c->transform(), "Level", true);
      label->AddComponent<engine::Text>()->text = std::to_string(i % 9 + 1);
    }
    for (int i = 0; i < 3; ++i) runtime->Step();
  }
  ~World() { engine::UI::Detach(); }
};

void BM_RuntimeFrameAgainstPlainLoop(benchmark::State& state) {
  World w;
  std::vector<engine::MonoBehaviour*> list(w.spinners.begin(), w.spinners.end());
  long allocations = 0, frames = 0;
  kastel::bench::Paired(
      state, "runtime",
      [&] {
        long before = kastel::bench::Allocations().load();
        w.runtime->Step();
        allocations += kastel::bench::Allocations().load() - before;
        ++frames;
      },
      "plain",
      [&] {
        for (auto* b : list) b->Update();
        benchmark::ClobberMemory();
      });
  state.counters["behaviours"] = kCount;
  state.counters["allocs_per_frame"] = frames ? static_cast<double>(allocations) / frames : 0;
}
BENCHMARK(BM_RuntimeFrameAgainstPlainLoop)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
