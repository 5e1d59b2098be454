#pragma once
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "engine/Event.h"

// Language selection over the localisation package, and the fallback fonts the language needs.
class LanguageManager {
 public:
  // Native name to code, in the order the language list shows them.
  static const std::vector<std::pair<std::string, std::string>>& LocalizedLanguageNameToCode();
  static inline int32_t EnglishIndex = -1;
  static inline bool EnglishIndexSet = false;
  static engine::Event<>& OnLanguageChangeFinishEvent();

  static constexpr const char* kFontNormal = "TMPFont_Normal";
  static constexpr const char* kFontNormalBold = "TMPFont_NormalBold";
  // The language font of a code; empty for none.
  static std::string LanguageFontKey(const std::string& code);

  static std::string CurrentLangaugeCode();
  static void set_CurrentLangaugeCode(const std::string& code);
  static bool CurrentLanguageIsEnglish();
  static std::string GetCurrentLanguageName();
  static int32_t GetLanguageIndex(const std::string& language);
  static void SelectStartupLanguage();
  static void CheckDownloadOrSetDefault(const std::string& code);
  static void CheckFontFallBack();
  static std::string GetEnglish(const std::string& localizationKey);
  static std::vector<std::string> GetLanguageToDisplay();
  static void SetNewLanguage(std::string chosenLanguageWithLocalizedName);
};
