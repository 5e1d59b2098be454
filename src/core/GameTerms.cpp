/*
 * Looks up display texts in two steps: the localisation service, then a map filled from the
 * English files in the l10n folder. The map is filled by the first lookup that the service cannot
 * answer, and stays until Reload or a reset clears it. Both steps failing, Get returns the term
 * itself while Has returns false.
 */
#include "core/GameTerms.h"

#include <filesystem>
#include <fstream>
#include <sstream>
#include <unordered_map>

#include <nlohmann/json.hpp>

#include "core/Resettable.h"
#include "engine/Debug.h"
#include "engine/assets/Assets.h"
#include "engine/l10n/Localization.h"

namespace fs = std::filesystem;

namespace {
struct State {
  std::unordered_map<std::string, std::string> terms;
  bool loaded = false;
  bool registered = false;
};
State& St() {
  static State s;
  core::EnsureReset(&s, s.registered, [] {
    St().terms.clear();
    St().loaded = false;
  });
  return s;
}
void Load(State& s) {
  // Set before reading, so a missing folder or a bad file is not tried again on every lookup.
  s.loaded = true;
  std::error_code ec;
  fs::path dir = fs::path(engine::assets::Loader::assetsFolder()) / "l10n";
  for (auto it = fs::directory_iterator(dir, ec); !ec && it != fs::directory_iterator(); it.increment(ec)) {
    const fs::path& p = it->path();
    // The game core's own English files: "<name>.en.json" (the same flat format as en.json).
    if (p.extension() != ".json" || p.stem().extension() != ".en") continue;
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    // The false argument turns off parse exceptions; broken text yields a discarded value, which
    // the object test below rejects.
    nlohmann::json j = nlohmann::json::parse(ss.str(), nullptr, false);
    if (!j.is_object()) {
      engine::Debug::LogError("[GameTerms] not a flat term object: " + p.string());
      continue;
    }
    for (auto& [k, v] : j.items())
      if (v.is_string()) s.terms[k] = v.get<std::string>();
  }
}
}  // namespace

std::string GameTerms::Get(const std::string& term) {
  // The localisation service first (current language), then the game core's English terms.
  std::string out;
  if (engine::l10n::Localization::TryGetTranslation(term, out)) return out;
  State& s = St();
  if (!s.loaded) Load(s);
  auto it = s.terms.find(term);
  return it == s.terms.end() ? term : it->second;
}

void GameTerms::Get(const std::string& term, std::string& out) {
  if (engine::l10n::Localization::TryGetTranslation(term, out)) return;
  State& s = St();
  if (!s.loaded) Load(s);
  auto it = s.terms.find(term);
  out = it == s.terms.end() ? term : it->second;
}

bool GameTerms::Has(const std::string& term) {
  if (engine::l10n::Localization::ContainsTerm(term)) return true;
  State& s = St();
  if (!s.loaded) Load(s);
  return s.terms.count(term) > 0;
}

std::string GameTerms::Format(const std::string& term, const std::string& arg0) {
  std::string t = Get(term);
  auto pos = t.find("{0}");
  if (pos != std::string::npos) t.replace(pos, 3, arg0);
  return t;
}

void GameTerms::Reload() {
  // Only empties the map; the files are read again by a later lookup.
  St().terms.clear();
  St().loaded = false;
}
