#pragma once

// Joins the shop's data to the main menu's banner and top notice bar, which sit above the shop.
struct ShopShellWiring {
  static void Install();
};
