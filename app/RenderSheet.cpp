/*
 * Builds a list of titled picture rows and hands it to ArtSheet, which writes the image. Item rows
 * come from the item table: items are grouped into chains by prefab name, chains are ordered by
 * their lowest id and items by level. Labels use the English terms where one is found. Fixed rows
 * of other picture keys follow, and the result serves as the program's exit status.
 */
#include "RenderSheet.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>

#include <nlohmann/json.hpp>

#include "engine/Application.h"
#include "engine/render/ArtSheet.h"

namespace {

using json = nlohmann::json;

json ReadJson(const std::filesystem::path& p) {
  std::ifstream in(p);
  // A file that is missing or does not parse gives a null value, so callers test is_object before
  // using it.
  if (!in) return {};
  try {
    return json::parse(in);
  } catch (const std::exception&) {
    return {};
  }
}

// English names of the items, from every English term file.
std::map<std::string, std::string> EnglishTerms(const std::filesystem::path& dir) {
  std::map<std::string, std::string> terms;
  std::error_code ec;
  // With the error code a missing folder gives an empty loop instead of an exception; the labels
  // then fall back to prefab names.
  for (auto& f : std::filesystem::directory_iterator(dir, ec)) {
    std::string name = f.path().filename().string();
    // The size test keeps size() - 8 from wrapping on short names. For example "items.en.json" is
    // read and "items.de.json" is skipped.
    if (name != "en.json" && (name.size() < 8 || name.substr(name.size() - 8) != ".en.json")) continue;
    json j = ReadJson(f.path());
    if (!j.is_object()) continue;
    for (auto& [k, v] : j.items())
      if (v.is_string()) terms.emplace(k, v.get<std::string>());
  }
  return terms;
}

}  // namespace

int RenderSheet(const std::string& out) {
  std::filesystem::path assets = engine::Application::streamingAssetsPath();
  json table = ReadJson(assets / "config" / "MergeObjectConfig.json");
  if (!table.is_object() || !table.contains("MergeObjectConfig") || !table["MergeObjectConfig"].is_object()) {
    std::fprintf(stderr, "kastel: can't read the item table in %s\n", (assets / "config").string().c_str());
    return 1;
  }
  auto terms = EnglishTerms(assets / "l10n");
  struct Item {
    int64_t id = 0;
    int64_t level = 0;
    std::string prefab, name;
  };
  std::map<std::string, std::vector<Item>> chains;
  std::map<std::string, int64_t> chainOrder;
  for (auto& [rowKey, row] : table["MergeObjectConfig"].items()) {
    // The prefab name gives both the chain and the picture key, so a row without one can't be
    // drawn.
    if (!row.is_object() || !row.contains("PrefabName") || !row["PrefabName"].is_string()) continue;
    Item it;
    it.prefab = row["PrefabName"].get<std::string>();
    it.id = row.value("ItemID", int64_t(0));
    it.level = row.value("Level", int64_t(0));
    // The chain is the text before the last underscore: "Blender_5" belongs to "Blender". A name
    // without an underscore is a chain of its own.
    std::string chain = it.prefab.substr(0, it.prefab.find_last_of('_'));
    std::string nameKey = row.value("Key - Name", std::string());
    auto t = terms.find(nameKey);
    it.name = t != terms.end() ? t->second : it.prefab;
    // Keeps the chain's lowest id whatever order the rows come in: ids 205, 201, 203 leave 201.
    if (!chainOrder.count(chain) || chainOrder[chain] > it.id) chainOrder[chain] = it.id;
    chains[chain].push_back(it);
  }
  // The maps are sorted by chain name, so the pairs are turned round to sort by first id, with the
  // name deciding ties.
  std::vector<std::pair<int64_t, std::string>> order;
  for (auto& [c, first] : chainOrder) order.emplace_back(first, c);
  std::sort(order.begin(), order.end());
  std::vector<engine::ArtSheetRow> rows;
  for (auto& [first, chain] : order) {
    auto& items = chains[chain];
    std::sort(items.begin(), items.end(), [](const Item& a, const Item& b) { return a.level < b.level; });
    engine::ArtSheetRow row;
    row.title = chain;
    for (auto& it : items) row.cells.push_back({"Items[" + it.prefab + "]", std::to_string(it.level) + " " + it.name});
    rows.push_back(std::move(row));
  }
  auto extra = [&](std::string title, std::vector<std::string> keys) {
    engine::ArtSheetRow row;
    row.title = std::move(title);
    // The label is the part inside the brackets: "Icons[coins]" is cut to "coins]" here and loses
    // the "]" in the next loop. A key without "[" is its own label.
    for (auto& k : keys) row.cells.push_back({k, k.substr(k.find('[') == std::string::npos ? 0 : k.find('[') + 1)});
    for (auto& c : row.cells)
      if (!c.label.empty() && c.label.back() == ']') c.label.pop_back();
    rows.push_back(std::move(row));
  };
  extra("Currencies", {"Icons[coins]", "Icons[gems]", "Icons[energy]", "Icons[exp]", "Icons[stars]", "Icons[needle]",
                       "Icons[love]", "Icons[points]", "Icons[ad]"});
  extra("States", {"Board[State_Locked]", "Board[State_Boxed]", "Board[State_Bubble]", "Board[State_Charging]",
                   "Board[State_Done]", "Icons[Chest]", "Icons[Booster]", "Icons[Gift]", "Icons[Key]"});
  extra("Interface", {"UI[Panel]", "UI[ButtonGreen]", "UI[ButtonBlue]", "UI[ButtonRed]", "UI[ButtonYellow]", "UI[Tab]",
                      "UI[ProgressBar]", "UI[BarFill]", "UI[RedPoint]"});
  extra("Board", {"Board[TileLight]", "Board[TileDark]", "Board[BoardFrame]", "Board[Bg_Main]", "Board[Bg_Dungeon]",
                  "Board[Bg_Branch]", "Board[Bg_Festival]", "HeadIconAtlas[Chef_Round]", "Logo[en]"});
  if (!engine::ArtSheet::Save(rows, out)) {
    std::fprintf(stderr, "kastel: could not write %s\n", out.c_str());
    return 1;
  }
  // Only the written path goes to stdout, while errors go to stderr.
  std::fprintf(stdout, "%s\n", out.c_str());
  return 0;
}
