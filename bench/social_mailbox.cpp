// The mailbox open with 1000 mails, in a window (logical 1080x1920), as a player leaves it open:
//   BM_MailboxFrame/0  one frame with nothing changing
//   BM_MailboxFrame/1  one frame while the list scrolls down by 25 units a frame, so rows leave
//                      the view and are reused for the ones coming in
// Reports the CPU time of one frame as min / median / max (budget 0.3 ms drawn) and the rows the
// list has made (a few screens' worth, not one per mail). Needs a display (xvfb-run -a); without
// one it runs offscreen.
#include <benchmark/benchmark.h>

#include "BenchSupport.h"
#include "engine/Transform.h"
#include "engine/ui/ScrollRect.h"
#include "native/MailDocuments.h"
#include "native/StandIn.h"
#include "sdk/FirebaseSystem.h"
#include "shell/UI_MainMenu.h"
#include "social/UIPanel_Mail.h"
#include "ui/UISystem.h"

namespace {

using kastel::bench::BootedGame;

constexpr int kMails = 1000;

void BM_MailboxFrame(benchmark::State& state) {
  auto g = std::make_unique<BootedGame>(BootedGame::Profile("mailbox", kastel::bench::PlayedProfile()), true);
  if (!g->Boot() || !UI_MainMenu::Instance()) {
    state.SkipWithError("the game did not boot to the main menu");
    return;
  }
  g->Frames(120);
  const std::string uid = Torvel::Firebase::FirebaseSystem::Instance().FirebaseID();
  auto* standIn = native::StandIn::Current();
  if (uid.empty() || !standIn) {
    state.SkipWithError("no signed-in player");
    return;
  }
  for (int i = 0; i < kMails; ++i)
    native::mail::AddUserMail(standIn->cloud(), uid,
                              {{"id", 5000 + i},
                               {"record_time", 1700000000000LL + i},
                               {"expired_time", 4102444800000LL},
                               {"title", "Gift"},
                               {"gift", {{{"name", "Coins"}, {"num", 5}}}}});
  UISystem::Instance()->ShowUI(std::make_shared<UIPanelDataBase>("UIPanel_Mail", UIShowLayer::Popup));
  UIPanel_Mail* panel = nullptr;
  for (int i = 0; i < 1200; ++i) {
    g->Frames(1);
    panel = nullptr;
    UISystem::Instance()->TryGetUIOnlyOpen("UIPanel_Mail", panel);
    if (panel && panel->mailList.size() >= kMails) break;
  }
  if (!panel || panel->mailList.size() < kMails) {
    state.SkipWithError("the mailbox did not list the mails");
    return;
  }
  g->Frames(120);  // popped in, rows laid
  engine::ScrollRect* scroll = panel->goMails ? panel->goMails->GetComponent<engine::ScrollRect>() : nullptr;
  kastel::bench::Samples frames;
  for (auto _ : state) {
    if (state.range(0) == 1 && scroll && scroll->content) scroll->content->anchoredPosition.y += 25.0f;
    frames.Measure([&] { g->Frames(1); });
  }
  frames.Report(state);
  state.counters["mails"] = static_cast<double>(panel->mailList.size());
  state.counters["rows_made"] = static_cast<double>(panel->saveItems.size());
  state.counters["windowed"] = g->windowed ? 1 : 0;
}
BENCHMARK(BM_MailboxFrame)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond)->Iterations(600);

}  // namespace

BENCHMARK_MAIN();
