#pragma once

// Registers the promotion panels, cells and cards with the prefab scripts.
struct PromoPanels {
  static void Register();
};
