#include "board/view/BoardViewSetup.h"

#include "core/AssetSystem.h"
#include "core/StartupSteps.h"

void BoardViewSetup::Install() {
  // Idle item views for the main board are made while the loading screen still shows.
  core::StartupSteps::Get().routines["AssetSystem.PreloadMergeItems"] = [] {
    return AssetSystem::Instance()->PreloadMergeItems();
  };
}
