/*
 * Holds the single table of links from the board panels to the systems above them and wraps the
 * advert entries with a fallback for when they are unset. Controller chooses between the test
 * board and the real adapter on each call, so setting or clearing the fixture takes effect at
 * once.
 */
#include "board/panels/BoardPanelLinks.h"

#include "board/panels/BoardControllerAdapter.h"
#include "core/Resettable.h"
#include "engine/Debug.h"

BoardPanelLinks& BoardPanelLinks::Get() {
  static BoardPanelLinks links;
  static bool registered = false;
  core::EnsureReset(&links, registered, [] {
    links = BoardPanelLinks{};
    // These flags are static members, so assigning a fresh object above doesn't touch them and
    // they are cleared by hand.
    ManualEnterMergePanel = false;
    ManualExitMergePanel = false;
  });
  return links;
}

MergePanelControllerOps* BoardPanelLinks::Controller() {
  MergePanelControllerOps* fixture = Get().fixtureController;
  return fixture ? fixture : &BoardControllerAdapter::Ops();
}

bool BoardPanelLinks::CanShowAD(int32_t tag) {
  auto& l = Get();
  return l.canShowADNormal ? l.canShowADNormal(tag) : false;
}

bool BoardPanelLinks::TryPlayInterstitialAD(int32_t moment, float delay) {
  auto& l = Get();
  return l.tryPlayInterstitialAD ? l.tryPlayInterstitialAD(moment, delay) : false;
}

void BoardPanelLinks::PlayAd(engine::Vector3 worldPos, int32_t tag, std::function<void()> completed,
                             const std::string& adKey, std::function<void()> failed) {
  auto& l = Get();
  if (l.playAd) {
    l.playAd(worldPos, tag, std::move(completed), adKey, std::move(failed));
    return;
  }
  // No advert manager: no advert.
  if (failed) failed();
}
