// Every localisation key written as a literal in the game's code has an English text, so no player
// ever reads a raw key. A literal that is no key itself passes when keys continue it with a number
// (the code adds the number: "Obj/Notice/Energy/Text" + 1..2).
#include <cctype>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace kastel::test {
namespace {

std::string Text(const std::filesystem::path& p) {
  std::ifstream f(p, std::ios::binary);
  std::stringstream ss;
  ss << f.rdbuf();
  return ss.str();
}

std::set<std::string> EnglishKeys() {
  std::set<std::string> keys;
  for (auto& e : std::filesystem::directory_iterator(std::string(KASTEL_DEFAULT_ASSETS) + "/l10n")) {
    std::string name = e.path().filename().string();
    if (name != "en.json" && (name.size() < 8 || name.substr(name.size() - 8) != ".en.json")) continue;
    nlohmann::json j = nlohmann::json::parse(Text(e.path()), nullptr, false);
    EXPECT_TRUE(j.is_object()) << name;
    if (!j.is_object()) continue;
    for (auto& [k, v] : j.items())
      if (v.is_string()) keys.insert(k);
  }
  return keys;
}

bool ContinuedByNumber(const std::set<std::string>& keys, const std::string& stem) {
  for (auto it = keys.lower_bound(stem); it != keys.end() && it->compare(0, stem.size(), stem) == 0; ++it)
    if (it->size() > stem.size() && std::isdigit(static_cast<unsigned char>((*it)[stem.size()]))) return true;
  return false;
}

TEST(TermKeysTest, EveryLiteralKeyInTheCodeHasAnEnglishText) {
  const std::set<std::string> keys = EnglishKeys();
  ASSERT_FALSE(keys.empty());
  const std::regex literal(R"re("((?:Obj|Item|UI|Title)/[A-Za-z0-9_/.\-]*)")re");
  int seen = 0;
  for (auto& e : std::filesystem::recursive_directory_iterator(std::string(KASTEL_TESTS_DIR) + "/../src")) {
    std::string ext = e.path().extension().string();
    if (ext != ".cpp" && ext != ".h") continue;
    std::string code = Text(e.path());
    for (std::sregex_iterator m(code.begin(), code.end(), literal), end; m != end; ++m) {
      std::string key = (*m)[1];
      ++seen;
      EXPECT_TRUE(keys.count(key) || ContinuedByNumber(keys, key))
          << "\"" << key << "\" in " << e.path().filename().string() << " has no English text";
    }
  }
  EXPECT_GT(seen, 100) << "the scan found the code's keys";
}

}  // namespace
}  // namespace kastel::test

namespace kastel::test {
namespace {

// An item drawn with a glyph of the art table's keyword list is named with one of its words, so
// the name, the picture and the order card show the same thing; every item an order asks for is
// drawn with a listed glyph.
TEST(TermKeysTest, ItemNamesSayWhatTheirPicturesShow) {
  const std::string assets = KASTEL_DEFAULT_ASSETS;
  nlohmann::json art = nlohmann::json::parse(Text(assets + "/art/art.json"), nullptr, false);
  ASSERT_TRUE(art.is_object() && art.contains("keywords") && art.contains("chains"));
  nlohmann::json items = nlohmann::json::parse(Text(assets + "/config/MergeObjectConfig.json"), nullptr, false);
  nlohmann::json orders = nlohmann::json::parse(Text(assets + "/config/Goals_Main.json"), nullptr, false);
  ASSERT_TRUE(items.is_object() && orders.is_object());
  std::map<std::string, std::string> names;  // item -> English name
  for (auto& e : std::filesystem::directory_iterator(assets + "/l10n")) {
    std::string f = e.path().filename().string();
    if (f.size() < 8 || f.substr(f.size() - 8) != ".en.json") continue;
    nlohmann::json j = nlohmann::json::parse(Text(e.path()), nullptr, false);
    if (!j.is_object()) continue;
    for (auto& [row, r] : items.begin()->items()) {
      std::string key = r.value("Key - Name", "");
      std::string item = r.value("PrefabName", "");
      if (j.contains(key) && !names.count(item)) names[item] = j[key].get<std::string>();
    }
  }
  auto lower = [](std::string s) {
    for (char& ch : s) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    return s;
  };
  std::map<std::string, std::string> glyphOf;  // item -> its one glyph
  for (auto& [chain, c] : art["chains"].items())
    for (size_t i = 0; i < c["levels"].size(); ++i) {
      const auto& l = c["levels"][i];
      // A composed picture is named after its first (largest) glyph.
      std::string g = l.is_string() ? l.get<std::string>() : l.value("glyph", "");
      if (g.empty() && l.is_object() && l.contains("glyphs") && !l["glyphs"].empty())
        g = l["glyphs"][0].is_string() ? l["glyphs"][0].get<std::string>() : l["glyphs"][0].value("glyph", "");
      if (!g.empty()) glyphOf[chain + "_" + std::to_string(i + 1)] = g;
    }
  int checked = 0;
  for (auto& [item, glyph] : glyphOf) {
    if (!art["keywords"].contains(glyph) || !names.count(item)) continue;
    ++checked;
    bool said = false;
    for (auto& w : art["keywords"][glyph])
      said = said || lower(names[item]).find(w.get<std::string>()) != std::string::npos;
    EXPECT_TRUE(said) << item << " is drawn as " << glyph << " but named \"" << names[item] << "\"";
  }
  for (auto& [row, o] : orders.begin()->items())
    for (const char* cell : {"TargetPrefab_1", "TargetPrefab_2"}) {
      std::string need = o.value(cell, "");
      need = need.substr(0, need.find(','));
      if (need.empty()) continue;
      EXPECT_TRUE(glyphOf.count(need) && art["keywords"].contains(glyphOf[need]))
          << "order " << row << " asks for " << need << ", whose picture has no keywords";
    }
  EXPECT_GT(checked, 30);
}

}  // namespace
}  // namespace kastel::test
