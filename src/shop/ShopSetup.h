#pragma once

// The shop's data half at start-up: table loaders, the shop's start-up steps, billing and the
// game core's shop slots.
struct ShopSetup {
  static void Install();
};
