#pragma once

// Core's own start-up wiring: its audio managers and haptics answer the sound hooks, its language
// step takes its place in the loader, and a low-memory notice drops the caches.
struct CoreSetup {
  static void Install();
};
