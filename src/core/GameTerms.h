#pragma once
#include <string>

// Texts of the game core's terms: the localisation service's current language, else the game
// core's own English file assets/l10n/game.en.json. A missing term reads as the term itself.
class GameTerms {
 public:
  static std::string Get(const std::string& term);
  // The same text written over `out`, whose storage is reused (for texts set again and again).
  static void Get(const std::string& term, std::string& out);
  static bool Has(const std::string& term);
  // Replaces the first "{0}" of the term's text.
  static std::string Format(const std::string& term, const std::string& arg0);
  static void Reload();
};
