/*
 * Keeps the localisation package's current language, the font fallbacks and the change event in
 * step. Start-up and a pick from the language list both set the current code first and call
 * CheckFontFallBack after it, because that method reads the code back to choose the font. Of the
 * two, only the pick raises the finish event. One static table links native names to codes for
 * display, lookup and selection. GetEnglish stands apart: it reads English text whatever language
 * is current, through an index cached in static fields.
 */
#include "core/LanguageManager.h"

#include <algorithm>

#include "core/AssetSystem.h"
#include "core/GameLog.h"
#include "core/Resettable.h"
#include "core/TMP_FontAsset.h"
#include "engine/Application.h"
#include "engine/Debug.h"
#include "engine/l10n/Localization.h"
#include "engine/render/Font.h"

using engine::l10n::Localization;

const std::vector<std::pair<std::string, std::string>>& LanguageManager::LocalizedLanguageNameToCode() {
  static const std::vector<std::pair<std::string, std::string>> table = {
      {"English", "en"},      {"Español", "es"}, {"Deutsch", "de"},     {"Français", "fr"}, {"Italiano", "it"},
      {"Português", "pt-BR"}, {"한국어", "ko"},  {"日本語", "ja"},      {"Русский", "ru"},  {"Indonesian", "id"},
      {"Türkçe", "tr"},       {"Dutch", "nl"},   {"繁體中文", "zh-TW"}, {"中文", "zh-CN"},
  };
  return table;
}

engine::Event<>& LanguageManager::OnLanguageChangeFinishEvent() {
  static engine::Event<> e;
  static bool registered = false;
  // The lambda needs no capture because e is a static local. It also drops the cached English
  // index, so the first GetEnglish after a reset looks it up again.
  core::EnsureReset(&e, registered, [] {
    e.Clear();
    EnglishIndex = -1;
    EnglishIndexSet = false;
  });
  return e;
}

std::string LanguageManager::LanguageFontKey(const std::string& code) {
  if (code == "ko") return "TMPFont_ko";
  if (code == "ru") return "TMPFont_ru";
  // These three codes share one font asset, so moving between them leads to the same fallback
  // font.
  if (code == "ja" || code == "zh-TW" || code == "zh-CN") return "TMPFont_cn";
  return {};
}

std::string LanguageManager::CurrentLangaugeCode() {
  return Localization::currentLanguageCode();
}
void LanguageManager::set_CurrentLangaugeCode(const std::string& code) {
  Localization::set_currentLanguageCode(code);
}
bool LanguageManager::CurrentLanguageIsEnglish() {
  return CurrentLangaugeCode() == "en";
}

std::string LanguageManager::GetCurrentLanguageName() {
  std::string code = CurrentLangaugeCode();
  for (auto& [name, c] : LocalizedLanguageNameToCode())
    if (c == code) return name;
  // A code outside the table, such as "sv", is logged and returned as it is, so the caller gets
  // the code in place of a name.
  engine::Debug::LogError(
      "Could not find current language in LocalizedLanguageNameToCode dictionary for language code: " + code);
  return code;
}

int32_t LanguageManager::GetLanguageIndex(const std::string& language) {
  auto& sources = Localization::sources();
  // Only the first source is consulted; -1 means there is none.
  if (sources.empty()) return -1;
  return sources.front().GetLanguageIndex(language, true, true);
}

void LanguageManager::CheckDownloadOrSetDefault(const std::string& code) {
  // An empty code becomes "en"; other codes are passed on without a check against the table.
  set_CurrentLangaugeCode(code.empty() ? "en" : code);
}

void LanguageManager::SelectStartupLanguage() {
  std::string saved = Localization::SavedLanguageName();
  core::GameLog::Log("[LanguageManager] saved language: " + saved);
  // A saved choice wins: the device language is read only when nothing was saved.
  if (!saved.empty()) {
    std::string code = Localization::GetLanguageCode(saved);
    core::GameLog::Log("[LanguageManager] saved language code: " + code);
    CheckDownloadOrSetDefault(code);
    CheckFontFallBack();
    return;
  }
  std::string device = Localization::SystemLanguageName(engine::Application::systemLanguage());
  // The name lookup below is given the bracketed spelling of the two Chinese variants; other
  // device names go in unchanged.
  if (device == "ChineseSimplified")
    device = "Chinese (Simplified)";
  else if (device == "ChineseTraditional")
    device = "Chinese (Traditional)";
  core::GameLog::Log("[LanguageManager] device language: " + device);
  std::string supported = Localization::GetSupportedLanguage(device, false);
  std::string code = Localization::GetLanguageCode(supported);
  core::GameLog::Log("[LanguageManager] start-up language code: " + code);
  CheckDownloadOrSetDefault(code);
  CheckFontFallBack();
}

void LanguageManager::CheckFontFallBack() {
  using Font = TMP_FontAsset;
  auto* assets = AssetSystem::Instance();
  std::shared_ptr<Font> normal, bold, language;
  // The callbacks capture locals by reference and the results are read a few lines down, so
  // LoadAsset has to call back before it returns. A later callback would write to variables that
  // are gone.
  auto hNormal = assets->LoadAsset<Font>(kFontNormal, [&](std::shared_ptr<Font> f) { normal = f; });
  auto hBold = assets->LoadAsset<Font>(kFontNormalBold, [&](std::shared_ptr<Font> f) { bold = f; });
  std::string key = LanguageFontKey(CurrentLangaugeCode());
  engine::assets::AsyncOperationHandle<Font> hLanguage;
  if (!key.empty()) hLanguage = assets->LoadAsset<Font>(key, [&](std::shared_ptr<Font> f) { language = f; });
  if (normal) {
    // One list object shared by both fonts, so they never disagree.
    auto list = std::make_shared<Font::FallbackList>();
    if (language) list->push_back(language);
    // A fresh list replaces the old one, so going from "ko" to "en" leaves an empty list and not
    // the previous language's font.
    normal->fallbackFontAssetTable = list;
    if (bold) bold->fallbackFontAssetTable = list;
    // Labels draw with the shared normal font: its faces, then its fallbacks'; bold labels with the
    // shared bold font and the same fallbacks.
    engine::Font::SetDefaultFaces(normal->ToFont()->files);
    if (bold) engine::Font::SetDefaultBoldFaces(bold->ToFont()->files);
  }
  if (language) assets->Release(hLanguage);
  if (normal) assets->Release(hNormal);
  if (bold) assets->Release(hBold);
}

std::string LanguageManager::GetEnglish(const std::string& localizationKey) {
  // The flag marks the cache as filled, not the value, because -1 is also a possible answer of the
  // lookup.
  if (!EnglishIndexSet) {
    EnglishIndex = GetLanguageIndex("English");
    EnglishIndexSet = true;
  }
  if (localizationKey.empty()) return {};
  auto& sources = Localization::sources();
  if (sources.empty()) return {};
  const auto& src = sources.front();
  // An unknown term comes back as its own key, while an empty key or a missing source gives empty
  // text.
  if (!src.ContainsTerm(localizationKey)) return localizationKey;
  std::string out;
  src.TryGetTranslation(localizationKey, EnglishIndex, out);
  return out;
}

std::vector<std::string> LanguageManager::GetLanguageToDisplay() {
  std::vector<std::string> names;
  for (auto& [name, code] : LocalizedLanguageNameToCode()) names.push_back(name);
  return names;
}

void LanguageManager::SetNewLanguage(std::string name) {
  if (name == "...") return;
  // The match below is exact, so a carriage return left on the name ("Deutsch\r") would make it
  // fail.
  name.erase(std::remove(name.begin(), name.end(), '\r'), name.end());
  const auto& table = LocalizedLanguageNameToCode();
  auto it = std::find_if(table.begin(), table.end(), [&](auto& e) { return e.first == name; });
  // An unknown name changes nothing and raises no event.
  if (it == table.end()) return;
  // Picking the current language again skips the setter, yet the fonts are still rebuilt and the
  // event still fires.
  if (it->second != CurrentLangaugeCode()) set_CurrentLangaugeCode(it->second);
  CheckFontFallBack();
  OnLanguageChangeFinishEvent().Invoke();
}
