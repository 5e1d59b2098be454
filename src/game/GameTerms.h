#pragma once
#include <string>

// English texts of the game's terms, read from the flat term files in assets/l10n/ until the
// localisation service is in place. A missing term reads as the term itself, so it shows up.
class GameTerms {
 public:
  static std::string Get(const std::string& term);
  static bool Has(const std::string& term);
  // Replaces the first "{0}" of the term's text.
  static std::string Format(const std::string& term, const std::string& arg0);
  static void Reload();
};
