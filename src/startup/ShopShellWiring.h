#pragma once

// Joins the shop's coin bags to the main menu's banner, which sits above the shop: a change of the
// bags refreshes it.
struct ShopShellWiring {
  static void Install();
};
