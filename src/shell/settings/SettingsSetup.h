#pragma once

// Puts the settings page, its small popups and the wallpaper skins in their places: registers their
// layouts' script classes, fills the skin store's doors and its start-up step. Safe to call twice.
class SettingsSetup {
 public:
  static void RegisterScripts();
  static void Install();
};
