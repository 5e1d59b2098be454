#pragma once
#include <cstdint>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "engine/Application.h"
#include "engine/Event.h"

namespace engine::l10n {

struct LanguageData {
  std::string name;  // English name as the tables spell it: "English", "Chinese (Simplified)"
  std::string code;  // "en", "zh-CN"
  bool enabled = true;
};

// One table of terms: a column per language. Read from assets/l10n/ (format in its README).
class TermSource {
 public:
  const std::vector<LanguageData>& languages() const { return languages_; }
  // Column of a language by name or code; with `allowDiscardRegion` "pt" finds "pt-BR" and
  // "Chinese" finds "Chinese (Simplified)". -1 when there is none.
  int32_t GetLanguageIndex(const std::string& language, bool allowDiscardRegion = true, bool skipDisabled = true) const;
  bool ContainsTerm(const std::string& term) const { return terms_.count(term) != 0; }
  // The text of a term in a column; false when the term or its text in that column is missing.
  bool TryGetTranslation(const std::string& term, int32_t languageIndex, std::string& out) const;
  std::vector<std::string> GetTermsList() const;

  // Loading: a column per file or a whole table. False (with `error`) leaves the source as it was.
  bool LoadFolder(const std::string& dir, std::string& error);
  bool AddLanguage(const LanguageData& lang, const std::map<std::string, std::string>& terms);
  void Clear();

 private:
  std::vector<LanguageData> languages_;
  std::map<std::string, std::vector<std::string>> terms_;  // term -> text per column ("" = missing)
};

// The localisation service: current language, supported languages, terms by key. Missing
// terms fall back to English.
class Localization {
 public:
  // The preference entry that keeps the chosen language's name.
  static constexpr const char* kLanguagePrefsKey = "Kastel_Language";

  // Reads assets/l10n/ unless done already; tests may point it elsewhere.
  static void LoadSources(const std::string& dir = {});
  static std::vector<TermSource>& sources();

  static std::string currentLanguageCode();
  // Switches by code (or a code's base language); unknown codes are ignored. Saves the choice.
  static void set_currentLanguageCode(const std::string& code);
  static std::string currentLanguage();
  static void set_currentLanguage(const std::string& name);
  // The saved language name; empty when none was chosen yet.
  static std::string SavedLanguageName();

  static std::vector<std::string> GetAllLanguages(bool skipDisabled = true);
  static std::vector<std::string> GetAllLanguagesCode(bool skipDisabled = true);
  static std::string GetLanguageCode(const std::string& languageName);
  // The supported language that best matches a name or code (exact, then base language); empty
  // when none does.
  static std::string GetSupportedLanguage(const std::string& language, bool ignoreDisabled = false);

  // The term in the current language, else English, else the term itself.
  static std::string GetTranslation(const std::string& term);
  static bool TryGetTranslation(const std::string& term, std::string& out, const std::string& languageCode = {});
  static bool ContainsTerm(const std::string& term);

  // The device's language from the environment (LANG, LC_ALL) and its engine spelling.
  static std::string DeviceLanguageCode() { return engine::DeviceLanguageCode(); }
  static std::string SystemLanguageName(SystemLanguage lang);

  // Raised after the language changed.
  static Event<>& languageChanged();
};

// "{0} of {1}" with its arguments; "{{" and "}}" are literal braces, unknown indexes stay.
std::string Format(const std::string& pattern, const std::vector<std::string>& args);

template <class T>
std::string ToText(const T& v) {
  if constexpr (std::is_convertible_v<T, std::string>) {
    return std::string(v);
  } else {
    std::ostringstream ss;
    ss.imbue(std::locale::classic());
    ss << v;
    return ss.str();
  }
}
template <class... Args>
std::string Format(const std::string& pattern, const Args&... args) {
  return Format(pattern, std::vector<std::string>{ToText(args)...});
}

}  // namespace engine::l10n
