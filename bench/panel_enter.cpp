// Building and starting a panel's enter sequences: the storage popup's `UIPanelBase::ShowTween`,
// which looks up each element's description and builds its tween tree from the shared template
// (target: at most 20 us), and one "pop in" built by itself. The tweens are killed between
// iterations, outside the timing.
#include <benchmark/benchmark.h>

#include "BenchSupport.h"
#include "engine/assets/Assets.h"
#include "engine/prefab/Prefab.h"
#include "engine/tween/Tween.h"
#include "engine/ui/Canvas.h"
#include "tutorial/TutorialSetup.h"
#include "tutorial/actions/GameActionManager.h"
#include "ui/UIPanelBase.h"
#include "ui/UI_Base.h"

namespace {

struct Panel : kastel::bench::ScratchRuntime {
  UIPanelBase* panel = nullptr;
  TorvelCore::UI_Base* element = nullptr;
  explicit Panel(const char* key) : ScratchRuntime("panel-enter") {
    engine::assets::Loader::SetAssetsFolder(KASTEL_ASSETS);
    GameBoot::RegisterScripts();
    TutorialSetup::Install();
    TorvelCore::GameActionManager::InitWhenEngineStart();
    engine::GameObject* canvas = engine::GameObject::Create("Canvas", true);
    canvas->AddComponent<engine::Canvas>();
    std::string error;
    engine::GameObject* go = engine::PrefabLoader::Instantiate(key, canvas->transform(), &error);
    if (!go) return;
    panel = go->GetComponent<UIPanelBase>();
    element = go->GetComponentInChildren<TorvelCore::UI_Base>(true);
  }
  ~Panel() { engine::tween::KillAll(); }
};

void BM_PanelEnterSequence(benchmark::State& state) {
  Panel p("UIPanel_Store");
  if (!p.panel || !p.element) return state.SkipWithError("UIPanel_Store has no panel or no element");
  for (auto _ : state) {
    benchmark::DoNotOptimize(p.panel->ShowTween());
    state.PauseTiming();
    engine::tween::KillAll();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_PanelEnterSequence)->Unit(benchmark::kMicrosecond);

void BM_OnePopIn(benchmark::State& state) {
  Panel p("UIPanel_Store");
  if (!p.element) return state.SkipWithError("no element");
  for (auto _ : state) {
    benchmark::DoNotOptimize(p.element->RunEnterAction());
    state.PauseTiming();
    engine::tween::KillAll();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_OnePopIn)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
