// The team page's joined view as a member leaves it open: the booted game at level index 7, a team
// made on the stand-in's server, 100 lines said in its room and listed, the team tab shown.
//   BM_JoinedViewIdleFrame/0  one frame with nothing happening; `allocs_per_run` is the heap
//                             allocations of one frame (budget: none), with min / median / max of
//                             its CPU time. Allocations made by other pages and by the stand-in's
//                             server (its bot timer) count too; KASTEL_BENCH_ALLOC_TRACE names them.
//   BM_JoinedViewIdleFrame/1  the same with the player's own help request out, so the view's
//                             one-hour countdown ticks once a second
#include <benchmark/benchmark.h>

#define KASTEL_BENCH_COUNT_ALLOCATIONS
#include "BenchSupport.h"
#include "progress/TaskGoalsManager.h"
#include "shell/UI_MainMenu.h"
#include "social/LeagueManager.h"
#include "social/TeamPage.h"
#include "ui/HVPageView.h"

namespace {

using kastel::bench::BootedGame;

constexpr int kLines = 100;

LeagueJoined* ShownJoinedView() {
  UI_MainMenu* menu = UI_MainMenu::Instance();
  auto* page = menu && menu->pageLeague ? menu->pageLeague->GetComponentInChildren<Page_League>(true) : nullptr;
  auto* joined = page ? page->goJoinedLeague : nullptr;
  return joined && joined->gameObject()->activeInHierarchy() ? joined : nullptr;
}

void BM_JoinedViewIdleFrame(benchmark::State& state) {
  auto g = std::make_unique<BootedGame>(BootedGame::Profile("joined-view", kastel::bench::PlayedProfile()));
  if (!g->Boot() || !UI_MainMenu::Instance()) {
    state.SkipWithError("the game did not boot to the main menu");
    return;
  }
  // The team feature opens at level index 7, as a level completion starts it.
  TaskGoalsManager::Instance()->curLevelIndex = 7;
  LeagueManager* m = LeagueManager::Instance();
  m->InitLeagueManager();
  for (int i = 0; i < 1200 && !m->isInitSucess; ++i) g->Frames(1);
  bool made = false;
  m->CreateLeague(
      {"Benchers" + std::to_string(state.range(0)), "flag_2", std::string(), "public", "the bench's team", 50, 0},
      [&] { made = true; }, nullptr);
  for (int i = 0; i < 1200 && !made; ++i) g->Frames(1);
  if (!made) {
    state.SkipWithError("the team was not made");
    return;
  }
  for (int i = 0; i < kLines; ++i) {
    m->SendLeagueChatMsg("a line of team chat number " + std::to_string(i));
    g->Frames(2);
  }
  for (int i = 0; i < 1200 && m->GetLeagueChatData().size() < kLines; ++i) g->Frames(1);
  HVPageView::SkipToPage(UI_MainMenu::kLeague);
  // The room's burst is listed 2 s after its last line; then everything settles.
  g->Frames(600);
  if (state.range(0) == 1) {
    m->RequestHelp();
    g->Frames(300);
  }
  LeagueJoined* view = ShownJoinedView();
  if (!view || m->GetLeagueChatData().size() < kLines) {
    const std::string why = std::string(view ? "the view is shown" : "the view is not shown") + " with " +
                            std::to_string(m->GetLeagueChatData().size()) + " lines, on page " +
                            std::to_string(m->currentPage);
    state.SkipWithError(why.c_str());
    return;
  }
  kastel::bench::Samples frames;
  for (auto _ : state) frames.Measure([&] { g->Frames(1); });
  frames.Report(state, "", true);
  state.counters["messages"] = static_cast<double>(m->GetLeagueChatData().size());
}
// 600 frames: ten seconds, so the once-a-second countdown is in the figure.
BENCHMARK(BM_JoinedViewIdleFrame)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond)->Iterations(600);

}  // namespace

BENCHMARK_MAIN();
