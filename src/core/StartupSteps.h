#pragma once
#include <functional>
#include <map>
#include <string>

#include "engine/Routine.h"

namespace core {

// The start-up registry: steps owned by other subsystems, run by the game manager's data load and the
// loader in their fixed places, by name ("RewardBoxManager.LoadData", ...). Each owner registers its
// steps when it installs; a step nobody registered is skipped.
struct StartupSteps {
  std::map<std::string, std::function<void()>> steps;
  // Step sequences by name ("UI_MainMenu.InitUI", "AssetSystem.PreloadMergeItems"); unset: done at once.
  std::map<std::string, std::function<engine::Routine()>> routines;

  static StartupSteps& Get();
  // Runs a named step; an error is logged and play goes on.
  static void Step(const std::string& step);
  // A named step sequence, or an empty one.
  static engine::Routine RunRoutine(std::string step);
  static bool Has(const std::string& step);
};

}  // namespace core
