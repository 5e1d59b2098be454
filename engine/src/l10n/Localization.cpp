/*
 * Loads translations from JSON files and looks them up by term and language. A TermSource holds a
 * list of languages and, for each term, a row of texts in the same order, so a language's index is
 * also its column. The Localization functions share one State; lookups reach it through Ready,
 * which registers the reset and loads the default folder on first use. They consult the first
 * source, trying the wanted language and then English. Format stands apart and fills numbered
 * placeholders in a text.
 */
#include "engine/l10n/Localization.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>

#include <nlohmann/json.hpp>

#include "engine/Debug.h"
#include "engine/FileText.h"
#include "engine/PlayerPrefs.h"
#include "engine/Singletons.h"
#include "engine/assets/Catalog.h"
#include "engine/prefab/PrefabJson.h"

namespace engine::l10n {

namespace fs = std::filesystem;

namespace {

std::string Lower(std::string s) {
  // tolower needs an unsigned value, as a negative char is undefined there. It works byte by byte,
  // so letters of several UTF-8 bytes aren't folded as letters.
  for (auto& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// "pt-BR" -> "pt", "Chinese (Simplified)" -> "chinese".
std::string Base(const std::string& s) {
  std::string l = Lower(s);
  auto cut = l.find_first_of("-_(");
  // "chinese (simplified)" is cut to "chinese " with a space at the end, which the loop below
  // removes so that it equals plain "chinese".
  if (cut != std::string::npos) l = l.substr(0, cut);
  while (!l.empty() && l.back() == ' ') l.pop_back();
  return l;
}

bool ReadJson(const fs::path& p, nlohmann::json& out, std::string& error) {
  std::string text;
  if (!ReadWholeFile(p.string(), text)) {
    error = "can't read " + p.string();
    return false;
  }
  out = ParseJson(text);
  // A parse failure is reported by a discarded value, so it must be checked before anything is
  // read from it.
  if (out.is_discarded()) {
    error = p.string() + " is not valid JSON";
    return false;
  }
  return true;
}

}  // namespace

// --- source ----------------------------------------------------------------------------------

int32_t TermSource::GetLanguageIndex(const std::string& language, bool allowDiscardRegion, bool skipDisabled) const {
  // Exact matches are tried over the whole list before any region is dropped. With pt-PT and pt-BR
  // listed, "pt-BR" gives 1, while "pt-AO" finds no exact match and gives 0 in the second pass, or
  // -1 if allowDiscardRegion is false.
  std::string want = Lower(language);
  for (size_t i = 0; i < languages_.size(); ++i) {
    const auto& l = languages_[i];
    // A skipped language still counts towards the index, which must remain its column in the term
    // rows.
    if (skipDisabled && !l.enabled) continue;
    if (Lower(l.name) == want || Lower(l.code) == want) return static_cast<int32_t>(i);
  }
  if (!allowDiscardRegion) return -1;
  std::string base = Base(language);
  for (size_t i = 0; i < languages_.size(); ++i) {
    const auto& l = languages_[i];
    if (skipDisabled && !l.enabled) continue;
    if (Base(l.name) == base || Base(l.code) == base) return static_cast<int32_t>(i);
  }
  return -1;
}

// Accepts the -1 of a failed language search and simply returns false. An empty text counts as
// untranslated, so callers can fall back, and out is left untouched on failure.
bool TermSource::TryGetTranslation(const std::string& term, int32_t index, std::string& out) const {
  auto it = terms_.find(term);
  if (it == terms_.end() || index < 0 || static_cast<size_t>(index) >= it->second.size()) return false;
  const std::string& t = it->second[static_cast<size_t>(index)];
  if (t.empty()) return false;
  out = t;
  return true;
}

std::vector<std::string> TermSource::GetTermsList() const {
  std::vector<std::string> out;
  out.reserve(terms_.size());
  for (auto& [k, v] : terms_) out.push_back(k);
  return out;
}

// Refuses a language without a code, or whose code matches a listed name or code in any case,
// before changing anything.
bool TermSource::AddLanguage(const LanguageData& lang, const std::map<std::string, std::string>& terms) {
  if (lang.code.empty() || GetLanguageIndex(lang.code, false, false) >= 0) return false;
  languages_.push_back(lang);
  size_t n = languages_.size();
  // Every row must stay as wide as the language list. Adding a third language widens rows to 3 and
  // writes its texts at position 2; terms it lacks keep an empty text there.
  for (auto& [k, v] : terms_) v.resize(n);
  for (auto& [k, v] : terms) {
    auto& col = terms_[k];
    col.resize(n);
    col[n - 1] = v;
  }
  return true;
}

// Both go together, because row positions mean nothing without the language list.
void TermSource::Clear() {
  languages_.clear();
  terms_.clear();
}

bool TermSource::LoadFolder(const std::string& dir, std::string& error) {
  // Everything is built here and moved into this object only at the end, so a failed load leaves
  // the old content intact.
  TermSource next;
  nlohmann::json list;
  fs::path root(dir);
  if (!ReadJson(root / "languages.json", list, error)) return false;
  if (!list.contains("languages") || !list["languages"].is_array()) {
    error = "languages.json needs a \"languages\" list";
    return false;
  }
  // The folder's file names, listed once for every language.
  std::vector<std::string> names;
  {
    // With the error code, a folder that can't be opened gives an empty list instead of an
    // exception.
    std::error_code ec;
    for (auto& entry : fs::directory_iterator(root, ec)) names.push_back(entry.path().filename().string());
  }
  // Every language's terms first, then each term's row made once at its full width (adding the
  // languages one by one widened every row once per language).
  std::vector<std::map<std::string, std::string>> columns;
  for (auto& l : list["languages"]) {
    LanguageData lang;
    lang.name = l.value("name", "");
    lang.code = l.value("code", "");
    lang.enabled = l.value("enabled", true);
    // Without a "file" entry, the code "pt-BR" reads "pt-BR.json".
    std::string file = l.value("file", lang.code + ".json");
    // The file name comes from data, so it is checked before being joined to the folder.
    if (lang.code.empty() || !assets::IsSafeRelativePath(file)) {
      error = "a language of languages.json has no code or a bad file name";
      return false;
    }
    std::map<std::string, std::string> terms;
    std::error_code ec;
    // The language's main file, then every "<part>.<code>.json" beside it, so each part of the
    // game keeps its own terms file.
    std::vector<std::string> files;
    // The main file may be missing; the language then has only the terms of its part files, or
    // none.
    if (fs::exists(root / file, ec)) files.push_back(file);
    std::vector<std::string> parts;
    // For "en" this is ".en.json": "menu.en.json" matches, while "en.json" is too short to.
    const std::string tail = "." + lang.code + ".json";
    for (const std::string& n : names)
      if (n != file && n.size() > tail.size() && n.compare(n.size() - tail.size(), tail.size(), tail) == 0)
        parts.push_back(n);
    // Directory order isn't fixed, and the first text of a repeated term is kept, so sorting makes
    // the result the same on every machine.
    std::sort(parts.begin(), parts.end());
    files.insert(files.end(), parts.begin(), parts.end());
    for (const std::string& f : files) {
      nlohmann::json t;
      if (!ReadJson(root / f, t, error)) return false;
      if (!t.is_object()) {
        error = f + " must map terms to texts";
        return false;
      }
      // The file's terms come sorted: each is tried just after the last (no search when it goes there).
      auto hint = terms.begin();
      for (auto& [k, v] : t.items()) {
        // Numbers, lists and nested objects are passed over without an error.
        if (!v.is_string()) continue;
        auto& text = v.get_ref<std::string&>();
        const size_t had = terms.size();
        auto at = terms.try_emplace(hint, k, std::move(text));  // a kept term leaves `text` as it is
        // An unchanged size means the term was already there. That test must come first, because
        // after an insertion the text has been moved away. Equal duplicates give no warning.
        if (terms.size() == had && at->second != text)
          Debug::LogWarning("Localisation: term '" + k + "' of " + f +
                            " differs from an earlier file; the first is kept");
        hint = std::next(at);
      }
    }
    if (next.GetLanguageIndex(lang.code, false, false) >= 0) {
      error = "the language " + lang.code + " is listed twice";
      return false;
    }
    // Languages and columns are appended together, so position i means the same language in both.
    next.languages_.push_back(lang);
    columns.push_back(std::move(terms));
  }
  const size_t width = columns.size();
  for (size_t i = 0; i < width; ++i) {
    // Terms come in order: each goes in just before where the last one's successor is (no search),
    // its key and text moved out of the language's own table.
    auto hint = next.terms_.begin();
    while (!columns[i].empty()) {
      // Taking the node out of the map makes its key movable, which a key inside a map isn't.
      auto term = columns[i].extract(columns[i].begin());
      auto at = next.terms_.try_emplace(hint, std::move(term.key()));
      auto& row = at->second;
      // Only a newly made row is empty; one made by an earlier language already has full width.
      // With three languages, a term found only in the second ends as an empty text, its text, and
      // an empty text.
      if (row.empty()) row.resize(width);
      row[i] = std::move(term.mapped());
      hint = std::next(at);
    }
  }
  *this = std::move(next);
  return true;
}

// --- service ---------------------------------------------------------------------------------

namespace {

struct State {
  std::vector<TermSource> sources;
  bool loaded = false;
  std::string code = "en";
  bool registered = false;
  Event<> changed;
};

// Gives the state without loading anything, for the code that does the loading or the reset.
// Others go through Ready.
State& S() {
  static State s;
  return s;
}

// Returns to the state before first use and drops the listeners of the change event. With both
// flags false, the next Ready registers and loads again.
void Reset() {
  auto& s = S();
  s.sources.clear();
  s.loaded = false;
  s.code = "en";
  s.registered = false;
  s.changed.Clear();
}

State& Ready() {
  auto& s = S();
  if (!s.registered) {
    s.registered = true;
    SingletonRegistry::Register(&s, Reset);
  }
  if (!s.loaded) Localization::LoadSources();
  return s;
}

// Null when no source could be loaded, which each caller has to handle. The pointer refers into
// the vector, so it lasts only until the sources change.
const TermSource* First() {
  auto& s = Ready();
  return s.sources.empty() ? nullptr : &s.sources.front();
}

}  // namespace

// An empty folder name means the default one. If reading fails, the sources loaded before are
// kept.
void Localization::LoadSources(const std::string& dir) {
  auto& s = S();
  if (!s.registered) {
    s.registered = true;
    SingletonRegistry::Register(&s, Reset);
  }
  // Set before reading, so a missing or broken folder is reported once rather than on each lookup.
  s.loaded = true;
  std::string folder = dir.empty() ? Application::streamingAssetsPath() + "/l10n" : dir;
  TermSource src;
  std::string error;
  if (!src.LoadFolder(folder, error)) {
    Debug::LogError("Localisation: " + error);
    return;
  }
  s.sources.clear();
  s.sources.push_back(std::move(src));
  // The saved choice wins over the default.
  std::string saved = SavedLanguageName();
  if (!saved.empty()) {
    // A saved language that is no longer listed, or is now disabled, is ignored and the code stays
    // as it was. The change event isn't raised here.
    int32_t i = s.sources.front().GetLanguageIndex(saved, false, true);
    if (i >= 0) s.code = s.sources.front().languages()[static_cast<size_t>(i)].code;
  }
}

// Gives the list itself, so callers can alter it, but the lookups in this class use only its first
// entry.
std::vector<TermSource>& Localization::sources() {
  return Ready().sources;
}

std::string Localization::currentLanguageCode() {
  return Ready().code;
}

void Localization::set_currentLanguageCode(const std::string& code) {
  auto& s = Ready();
  const TermSource* src = First();
  if (!src) return;
  // Regions may be dropped here: asking for "pt-AO" selects a listed "pt-BR" if there is no closer
  // match. Unknown and disabled languages change nothing.
  int32_t i = src->GetLanguageIndex(code, true, true);
  if (i < 0) return;
  const LanguageData& l = src->languages()[static_cast<size_t>(i)];
  // Saved before the comparison below, so picking the language already in use is still recorded as
  // a choice.
  PlayerPrefs::SetString(kLanguagePrefsKey, l.name);
  PlayerPrefs::Save();
  if (l.code == s.code) return;
  // Changed before the event is raised, so listeners that ask for texts get the new language.
  s.code = l.code;
  s.changed.Invoke();
}

std::string Localization::currentLanguage() {
  const TermSource* src = First();
  if (!src) return {};
  // Disabled languages count here, so the current one still has a name if it was disabled later.
  int32_t i = src->GetLanguageIndex(Ready().code, false, false);
  return i < 0 ? std::string() : src->languages()[static_cast<size_t>(i)].name;
}

void Localization::set_currentLanguage(const std::string& name) {
  const TermSource* src = First();
  if (!src) return;
  int32_t i = src->GetLanguageIndex(name, false, true);
  // Goes through the code setter, which does the saving and raises the event.
  if (i >= 0) set_currentLanguageCode(src->languages()[static_cast<size_t>(i)].code);
}

// Reads only the preferences and never calls Ready, so LoadSources can use it while loading. Empty
// when no choice was saved.
std::string Localization::SavedLanguageName() {
  return PlayerPrefs::GetString(kLanguagePrefsKey, "");
}

std::vector<std::string> Localization::GetAllLanguages(bool skipDisabled) {
  std::vector<std::string> out;
  if (const TermSource* src = First())
    for (auto& l : src->languages())
      if (!skipDisabled || l.enabled) out.push_back(l.name);
  return out;
}

// Keeps the order of GetAllLanguages, so for the same flag the two lists match by position.
std::vector<std::string> Localization::GetAllLanguagesCode(bool skipDisabled) {
  std::vector<std::string> out;
  if (const TermSource* src = First())
    for (auto& l : src->languages())
      if (!skipDisabled || l.enabled) out.push_back(l.code);
  return out;
}

// Matches codes as well as names, so passing "en" returns the listed code for "en". Regions aren't
// dropped.
std::string Localization::GetLanguageCode(const std::string& name) {
  const TermSource* src = First();
  if (!src) return {};
  int32_t i = src->GetLanguageIndex(name, false, false);
  return i < 0 ? std::string() : src->languages()[static_cast<size_t>(i)].code;
}

// Turns a loose name or code into the listed name: "en-US" gives "English" when that language is
// listed with the code "en".
std::string Localization::GetSupportedLanguage(const std::string& language, bool ignoreDisabled) {
  const TermSource* src = First();
  if (!src || language.empty()) return {};
  int32_t i = src->GetLanguageIndex(language, true, ignoreDisabled);
  return i < 0 ? std::string() : src->languages()[static_cast<size_t>(i)].name;
}

bool Localization::TryGetTranslation(const std::string& term, std::string& out, const std::string& languageCode) {
  const TermSource* src = First();
  if (!src || term.empty()) return false;
  std::string code = languageCode.empty() ? Ready().code : languageCode;
  // An unlisted code gives index -1, which the lookup refuses, so it ends in the English attempt
  // as well.
  if (src->TryGetTranslation(term, src->GetLanguageIndex(code, false, false), out)) return true;
  // A term not yet translated shows in English.
  return src->TryGetTranslation(term, src->GetLanguageIndex("en", false, false), out);
}

// A term without any text comes back as itself, so the caller always has something to show.
std::string Localization::GetTranslation(const std::string& term) {
  std::string out;
  if (TryGetTranslation(term, out)) return out;
  return term;
}

bool Localization::ContainsTerm(const std::string& term) {
  const TermSource* src = First();
  return src && src->ContainsTerm(term);
}

// The names are fixed English words and need no loaded source. The switch has no default, which
// lets compilers warn when a new enum value isn't handled.
std::string Localization::SystemLanguageName(SystemLanguage lang) {
  switch (lang) {
    case SystemLanguage::English:
      return "English";
    case SystemLanguage::Spanish:
      return "Spanish";
    case SystemLanguage::German:
      return "German";
    case SystemLanguage::French:
      return "French";
    case SystemLanguage::Italian:
      return "Italian";
    case SystemLanguage::Portuguese:
      return "Portuguese";
    case SystemLanguage::Korean:
      return "Korean";
    case SystemLanguage::Japanese:
      return "Japanese";
    case SystemLanguage::Russian:
      return "Russian";
    case SystemLanguage::Indonesian:
      return "Indonesian";
    case SystemLanguage::Turkish:
      return "Turkish";
    case SystemLanguage::Dutch:
      return "Dutch";
    case SystemLanguage::ChineseSimplified:
      return "ChineseSimplified";
    case SystemLanguage::ChineseTraditional:
      return "ChineseTraditional";
    case SystemLanguage::Chinese:
      return "Chinese";
    case SystemLanguage::Thai:
      return "Thai";
    case SystemLanguage::Vietnamese:
      return "Vietnamese";
    case SystemLanguage::Unknown:
      break;
  }
  return "Unknown";
}

// The listeners belong to the shared state, so after a Reset they must be added again.
Event<>& Localization::languageChanged() {
  return Ready().changed;
}

// The pattern "{0}/{1} {{x}}" with the arguments 3 and 5 gives "3/5 {x}". Inserted arguments
// aren't scanned again, so braces inside them stay as they are.
std::string Format(const std::string& pattern, const std::vector<std::string>& args) {
  std::string out;
  out.reserve(pattern.size());
  for (size_t i = 0; i < pattern.size(); ++i) {
    char c = pattern[i];
    if ((c == '{' || c == '}') && i + 1 < pattern.size() && pattern[i + 1] == c) {
      out += c;
      ++i;
      continue;
    }
    if (c == '{') {
      size_t close = pattern.find('}', i);
      // An empty "{}" and a brace that is never closed are copied as plain text.
      if (close != std::string::npos && close > i + 1) {
        std::string inner = pattern.substr(i + 1, close - i - 1);
        // In "{0:N2}" only the "0" is used; whatever follows the comma or colon is dropped without
        // formatting.
        std::string digits = inner.substr(0, inner.find_first_of(",:"));
        bool numeric =
            !digits.empty() && std::all_of(digits.begin(), digits.end(), [](char d) { return d >= '0' && d <= '9'; });
        // At most five digits, so stoul can't overflow and throw.
        if (numeric && digits.size() < 6) {
          size_t idx = std::stoul(digits);
          // An index beyond the arguments falls through, which leaves the placeholder visible in
          // the output.
          if (idx < args.size()) {
            out += args[idx];
            // The loop's own step then moves past the closing brace.
            i = close;
            continue;
          }
        }
      }
    }
    out += c;
  }
  return out;
}

}  // namespace engine::l10n
