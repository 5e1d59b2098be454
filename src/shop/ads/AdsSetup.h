#pragma once

// The rewarded-advert manager, its wait panel and the interstitial pacing: fills every advert door
// of the board panel and the orders (the shell's, for the energy popup, in
// startup/ShopShellWiring).
struct AdsSetup {
  static void RegisterScripts();
  static void Install();
};
