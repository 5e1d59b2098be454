#include "startup/BranchWiring.h"

#include "core/Resettable.h"
#include "progress/branch/UI_PagePlay_Slider.h"
#include "shell/Page_Play.h"

void BranchWiring::Install() {
  // The strip tells the play page when it shows or hides.
  static engine::Subscription relay;
  static bool registered = false;
  core::EnsureReset(&relay, registered, [] { relay = {}; });
  relay = UI_PagePlay_Slider::checkIsHasSlider().Add([](bool shown) { Page_Play::checkIsHasSlider().Invoke(shown); });
}
