#pragma once

// The rewarded-advert manager, its wait panel and the interstitial pacing: fills every advert door
// of the board panel, the orders, the energy popup and the shell.
struct AdsSetup {
  static void RegisterScripts();
  static void Install();
};
