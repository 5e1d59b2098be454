#pragma once

// The order rows and order panels every board kind shows (main line, branch, daily event, side
// boards): their script classes, registered with the prefab loader once per process.
struct OrdersSetup {
  static void RegisterScripts();
};
