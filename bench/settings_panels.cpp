// What the settings popups cost on the booted game, after their first build:
//   BM_OpenSettingsPage   "UIPanel_Setting" shown again: the request, its show step (captions,
//                         player id, sign-in line) and the frames until it is up; `frames_us` is the
//                         same number of frames with nothing opened, so the open's share is the
//                         difference (budget: 5 ms)
//   BM_OpenSkinChooser    the same for "UIPanel_ChooseSkin" (lock states, in-use mark, order)
//   BM_LanguageChange     a language button's choice on the open chooser to every registered page
//                         rewritten on the next frame, between two languages whose glyphs were drawn
//                         once before (budget: 30 ms)
// Each reports min / median / max over its runs.
#include <filesystem>
#include <memory>
#include <string>

#include <benchmark/benchmark.h>

#include "BenchSupport.h"
#include "engine/Debug.h"
#include "engine/Runtime.h"
#include "engine/Singletons.h"
#include "engine/ui/UI.h"
#include "game/GameLoader.h"
#include "native/StandIn.h"
#include "shell/settings/NamePanels.h"
#include "startup/GameBoot.h"
#include "ui/UISystem.h"

namespace {

struct Game {
  std::string dir;
  std::unique_ptr<engine::Runtime> rt;
  Game() {
    dir = (std::filesystem::temp_directory_path() / "kastel-bench-settings").string();
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    engine::SingletonRegistry::ResetAll();
    engine::RuntimeOptions o;
    o.profileDir = dir;
    o.assetsDir = KASTEL_ASSETS;
    o.virtualClock = true;
    o.headless = true;
    o.logToFile = false;
    rt = std::make_unique<engine::Runtime>(o);
    engine::Debug::SetEchoLevel(engine::LogType::Error);
    engine::UI::Attach(*rt);
    native::Install(dir);
    GameBoot::Start();
    for (int i = 0; i < 3600 && !GameLoader::IsLoadingFinish; ++i) rt->Step();
    UIPanelBase* board = nullptr;
    if (UISystem::Instance()->TryGetUIOnlyOpen("UIPanel_Merge", board)) UISystem::Instance()->HideUI(board);
    for (int i = 0; i < 240; ++i) rt->Step();
  }
  ~Game() {
    rt->Quit();
    native::Uninstall();
    engine::UI::Detach();
    rt.reset();
    engine::SingletonRegistry::ResetAll();
    std::filesystem::remove_all(dir);
  }
  static UIPanelBase* Panel(const std::string& name) {
    UIPanelBase* p = nullptr;
    return UISystem::Instance()->TryGetUIOnlyOpen(name, p) ? p : nullptr;
  }
  // Shows the panel and steps until its show has ended; the frames it took.
  int Open(const std::string& name) {
    UISystem::Instance()->ShowUI(std::make_shared<UIPanelDataBase>(name, UIShowLayer::Popup));
    int frames = 0;
    for (; frames < 120 && (!Panel(name) || UISystem::Instance()->HasUIInShow()); ++frames) rt->Step();
    return frames;
  }
  void Close(const std::string& name) {
    if (UIPanelBase* p = Panel(name)) UISystem::Instance()->HideUI(p);
    for (int i = 0; i < 120 && (Panel(name) || UISystem::Instance()->HasUIInShow()); ++i) rt->Step();
  }
};

void OpenBench(benchmark::State& state, const std::string& name) {
  Game g;
  if (!GameLoader::IsLoadingFinish) {
    state.SkipWithError("the game did not boot");
    return;
  }
  g.Open(name);  // the first build
  if (!Game::Panel(name)) {
    state.SkipWithError((name + " did not open").c_str());
    return;
  }
  g.Close(name);
  kastel::bench::Samples opens, frames;
  for (auto _ : state) {
    int n = 0;
    opens.Measure([&] { n = g.Open(name); });
    g.Close(name);
    frames.Measure([&] {
      for (int i = 0; i < n; ++i) g.rt->Step();
    });
  }
  opens.Report(state);
  frames.Report(state, "frames_");
}

void BM_OpenSettingsPage(benchmark::State& state) {
  OpenBench(state, "UIPanel_Setting");
}
BENCHMARK(BM_OpenSettingsPage)->Unit(benchmark::kMillisecond)->Iterations(30);

void BM_OpenSkinChooser(benchmark::State& state) {
  OpenBench(state, "UIPanel_ChooseSkin");
}
BENCHMARK(BM_OpenSkinChooser)->Unit(benchmark::kMillisecond)->Iterations(30);

void BM_LanguageChange(benchmark::State& state) {
  Game g;
  g.Open("UIPanel_Setting");
  g.Open("UIPanel_ChooseLanguage");
  auto* chooser = dynamic_cast<UIPanel_ChooseLanguage*>(Game::Panel("UIPanel_ChooseLanguage"));
  if (!chooser) {
    state.SkipWithError("the language chooser did not open");
    return;
  }
  // English and Spanish once each, so their glyphs are drawn before the timing.
  for (int i : {1, 0}) {
    chooser->ChooseLanguageClick(i);
    g.rt->Step();
    g.rt->Step();
  }
  kastel::bench::Samples changes, frames;
  int next = 1;
  for (auto _ : state) {
    changes.Measure([&] {
      chooser->ChooseLanguageClick(next);
      g.rt->Step();  // the refresh runs on the frame after the choice
    });
    next = 1 - next;
    frames.Measure([&] { g.rt->Step(); });
  }
  changes.Report(state);
  frames.Report(state, "frame_");
}
BENCHMARK(BM_LanguageChange)->Unit(benchmark::kMillisecond)->Iterations(40);

}  // namespace

BENCHMARK_MAIN();
