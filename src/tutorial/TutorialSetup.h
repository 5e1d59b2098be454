#pragma once

// Joins the tutorial subsystem to the start-up: the action sequence registry's load step and the
// panel framework's sequence lookups.
struct TutorialSetup {
  static void Install();
  // The layer's and the help popup's script classes, for the prefab loader.
  static void RegisterScripts();
};
