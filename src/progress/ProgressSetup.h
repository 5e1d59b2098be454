#pragma once

// Joins the orders, levels, chests and achievements to the game core: their table loaders take
// their places in the start-up load, their load steps join the game manager's data load, the game
// core's achievement and order doors reach them, and their panels are registered with the prefab
// loader. Run once at start-up, before the configuration load.
struct ProgressSetup {
  static void Install();
  // The script classes of the chests, level rewards and jigsaw (once per process); the order rows and
  // panels are progress/orders' (OrdersSetup).
  static void RegisterScripts();
};
