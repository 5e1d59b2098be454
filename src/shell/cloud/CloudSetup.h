#pragma once

// Puts cloud save in its places: the panels' script classes, the start-up steps of the cloud check,
// the forced download and the account block, and the game core's upload door. Safe to call again.
class CloudSetup {
 public:
  static void RegisterScripts();
  static void Install();
};
