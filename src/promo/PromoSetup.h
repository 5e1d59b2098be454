#pragma once

// Promotions: in-app message offers, redemption codes, cross-promotion, loading promotion, remote
// gift and resume promotion.
struct PromoSetup {
  static void RegisterScripts();
  // Registers the start-up steps and fills the loading screen's promotion slots.
  static void Install();
};
