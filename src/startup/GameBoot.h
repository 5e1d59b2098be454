#pragma once

// The start-up registry: the one place above every subsystem folder. It registers every folder's
// script classes, lets each built subsystem fill the hooks that lower folders call it through, and
// creates the start-up loader, which runs the whole loading sequence over the next frames.
class GameBoot {
 public:
  // Script classes of every folder, so prefabs that carry them load (the game and the tools).
  static void RegisterScripts();
  // Each built subsystem fills its hooks; safe to run more than once.
  static void InstallSubsystems();
  static void Start();
  // The orders' doors into the app shell (banner, rewards popup, main menu steps).
  static void LinkProgressToShell();
};
