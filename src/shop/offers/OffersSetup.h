#pragma once

// The offers sold from shop/offers; each area of the folder has one line in each.
struct OffersSetup {
  static void RegisterScripts();
  static void Install();
};
