// Every sprite key that the prefabs, the configuration tables and the game's code name must draw a
// picture (a file or an art-table entry), never the labelled placeholder.
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "engine/Application.h"
#include "engine/render/ArtBook.h"
#include "engine/render/EmojiGlyphs.h"
#include "engine/render/Texture.h"
#include "harness/Harness.h"

using namespace engine;
namespace fs = std::filesystem;

namespace kastel::test {
namespace {

std::string ReadAll(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

using Found = std::map<std::string, std::string>;  // key -> where it was named

void WalkPrefab(const nlohmann::json& j, const std::string& field, const std::string& where, Found& out) {
  if (j.is_object()) {
    // A script's "bind" lists name widgets by path, not pictures.
    for (auto& [k, v] : j.items())
      if (k != "bind") WalkPrefab(v, k, where, out);
  } else if (j.is_array()) {
    for (auto& v : j) WalkPrefab(v, field, where, out);
  } else if (j.is_string()) {
    std::string low = field;
    for (auto& c : low) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    bool spriteField =
        low == "texture" || low.find("sprite") != std::string::npos || low.find("icon") != std::string::npos;
    const std::string& s = j.get_ref<const std::string&>();
    if (spriteField && !s.empty()) out.emplace(s, where + " field " + field);
  }
}

class ArtKeysTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    if (!EmojiGlyphs::Available()) GTEST_SKIP() << "no colour emoji font";
  }
  fs::path assets() const { return Application::streamingAssetsPath(); }
  nlohmann::json Items() const {
    return nlohmann::json::parse(ReadAll(assets() / "config" / "MergeObjectConfig.json"))["MergeObjectConfig"];
  }
  Found NamedKeys() const;
};

// Every sprite key the prefabs, the configuration tables and the game's code name.
Found ArtKeysTest::NamedKeys() const {
  Found keys;
  for (auto& f : fs::directory_iterator(assets() / "prefabs")) {
    // Test_* prefabs are the engine tests' own fixtures, not game content.
    if (f.path().extension() != ".json" || f.path().filename().string().rfind("Test_", 0) == 0) continue;
    WalkPrefab(nlohmann::json::parse(ReadAll(f.path())), "", "prefab " + f.path().filename().string(), keys);
  }
  // Items by their view's key and by the bare name rewards use; every reward name in every table.
  nlohmann::json items = Items();
  for (auto& [id, row] : items.items()) {
    std::string name = row["PrefabName"].get<std::string>();
    keys.emplace("Items[" + name + "]", "MergeObjectConfig " + id);
    keys.emplace(name, "MergeObjectConfig " + id);
  }
  std::regex reward(R"(^\s*([A-Za-z][A-Za-z0-9_]*)\s*,\s*-?\d+\s*$)");
  for (auto& f : fs::directory_iterator(assets() / "config")) {
    if (f.path().extension() != ".json") continue;
    std::function<void(const nlohmann::json&)> walk = [&](const nlohmann::json& j) {
      if (j.is_structured()) {
        for (auto& v : j) walk(v);
      } else if (j.is_string()) {
        std::stringstream cells(j.get<std::string>());
        std::string part;
        std::smatch m;
        while (std::getline(cells, part, ';'))
          if (std::regex_match(part, m, reward)) keys.emplace(m[1].str(), "table " + f.path().filename().string());
      }
    };
    walk(nlohmann::json::parse(ReadAll(f.path())));
  }
  // Keys written in the game's code: "Atlas[Name]" literals.
  std::regex literal(R"rx("([A-Za-z][A-Za-z0-9_]*\[[A-Za-z0-9_\-]+\])")rx");
  fs::path src = fs::path(KASTEL_TESTS_DIR).parent_path() / "src";
  for (auto& f : fs::recursive_directory_iterator(src)) {
    if (f.path().extension() != ".cpp" && f.path().extension() != ".h") continue;
    std::string text = ReadAll(f.path());
    for (std::sregex_iterator it(text.begin(), text.end(), literal), end; it != end; ++it)
      keys.emplace((*it)[1].str(), "code " + fs::relative(f.path(), src).string());
  }
  return keys;
}

TEST_F(ArtKeysTest, EveryNamedKeyDrawsAPicture) {
  const Found keys = NamedKeys();
  ASSERT_GT(keys.size(), 100u);

  std::string fallbacks;
  for (auto& [key, where] : keys) {
    auto s = Sprites::Load(key);
    if (s->placeholder) fallbacks += "\n  " + key + " (" + where + ")";
  }
  EXPECT_TRUE(fallbacks.empty()) << "keys drawn as placeholders:" << fallbacks;
  EXPECT_TRUE(ArtBook::Errors().empty()) << ArtBook::Errors()[0];
}

// An icon is a picture: a key of the icon atlas that a shape pattern catches (a name holding "tab"
// and "on", say) would draw a button or bar shape where the player expects a symbol.
TEST_F(ArtKeysTest, IconsDrawPicturesNotInterfaceShapes) {
  std::string shapes;
  size_t icons = 0;
  for (auto& [key, where] : NamedKeys()) {
    if (key.rfind("Icons[", 0) != 0 ||
        fs::exists(assets() / "sprites" / "Icons" / (key.substr(6, key.size() - 7) + ".png")))
      continue;
    ++icons;
    const ArtEntry* e = ArtBook::Find(key);
    if (!e || !e->style.empty() || (e->layers.empty() && e->pick.empty()))
      shapes += "\n  " + key + " (" + where + "): " + (e ? "style '" + e->style + "' from " + e->where : "no entry");
  }
  EXPECT_GT(icons, 20u);
  EXPECT_TRUE(shapes.empty()) << "icons drawn as shapes:" << shapes;
}

// A chain is one theme with a different glyph per level, and its backings grow with the item
// table's Rarity.
TEST_F(ArtKeysTest, ChainLevelsDifferInShapeAndFollowRarity) {
  std::map<std::string, std::set<std::string>> shapes;
  nlohmann::json items = Items();
  for (auto& [id, row] : items.items()) {
    std::string name = row["PrefabName"].get<std::string>();
    const ArtEntry* e = ArtBook::Find("Items[" + name + "]");
    ASSERT_TRUE(e) << name;
    EXPECT_GE(e->grade, row.value("Rarity", 0)) << name;
    std::string chain = name.substr(0, name.find_last_of('_')), shape;
    for (auto& l : e->layers) shape += l.glyph + l.text + "|";
    EXPECT_TRUE(shapes[chain].insert(shape).second) << name << " repeats a picture of its chain";
  }
}

}  // namespace
}  // namespace kastel::test
