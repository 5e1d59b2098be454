#pragma once

namespace Torvel {

// Connects the online services to the facade's start-up (remote configuration, game messages),
// to the error reports (the signed-in player) and to the game manager's notification calls.
struct OnlineServices {
  // Safe to call more than once.
  static void Install();
  // Only the loader's steps of these services (SDKHelper.Instance, the cloud layer's two).
  static void InstallSteps();
};

}  // namespace Torvel
