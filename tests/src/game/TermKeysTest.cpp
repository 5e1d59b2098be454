// Every localisation key written as a literal in the game's code has an English text, so no player
// ever reads a raw key. A literal that is no key itself passes when keys continue it with a number
// (the code adds the number: "Obj/Notice/Energy/Text" + 1..2).
#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <regex>
#include <set>
#include <sstream>
#include <string>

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
