#pragma once

// The shop's page half at start-up: its script classes, and the game core's slots that open or
// scroll the shop.
struct ShopPageSetup {
  static void RegisterScripts();
  static void Install();
};
