#pragma once

// The offers built on the shop: each area registers its scripts and fills its slots from here.
struct OffersSetup {
  static void RegisterScripts();
  static void Install();
};
