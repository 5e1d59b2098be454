/*
 * Turns the gift pack sheet into definitions held in one table for the process, reached by id
 * through Find or in sheet order through Order. Init empties that table, then converts each row:
 * text cells are copied, numbers go through the strict parsers below, and reward cells go through
 * ParseRewards. A row without a usable ID is dropped, while a bad number elsewhere leaves that
 * field at its default. Lookups see nothing until an Init has run.
 */
#include "shop/GiftPackageDefinition.h"

#include <cstdlib>

#include "core/Resettable.h"
#include "game/GameConfig.h"

namespace {
// The map sorts by id, so `order` keeps the sheet's sequence beside it. Both must be filled and
// cleared together, or Order would name ids that Find cannot resolve.
struct Table {
  std::map<int32_t, GiftPackageDefinition> dict;
  std::vector<int32_t> order;
  bool registered = false;
};
Table& T() {
  static Table t;
  // The callback clears the two containers instead of assigning a new Table, which leaves
  // `registered` as it is.
  core::EnsureReset(&t, t.registered, [] {
    T().dict.clear();
    T().order.clear();
  });
  return t;
}

// Accepts the text only if the whole of it is a number in int32 range; "12a" fails because `end`
// stops at the "a". A number too big for long long is clamped by strtoll and still fails the range
// test. On failure `out` is untouched, so callers can pass a field that already holds its default.
bool ParseInt(const std::string& text, int32_t& out) {
  if (text.empty()) return false;
  char* end = nullptr;
  long long v = std::strtoll(text.c_str(), &end, 10);
  if (!end || *end || v < INT32_MIN || v > INT32_MAX) return false;
  out = static_cast<int32_t>(v);
  return true;
}
bool ParseFloat(const std::string& text, float& out) {
  if (text.empty()) return false;
  char* end = nullptr;
  float v = std::strtof(text.c_str(), &end);
  if (!end || *end) return false;
  out = v;
  return true;
}
}  // namespace

std::map<int32_t, GiftPackageDefinition>& GiftPackageDefinition::GiftDefinitionsDict() {
  return T().dict;
}
std::vector<int32_t>& GiftPackageDefinition::Order() {
  return T().order;
}

// The pointer leads into the map itself, so it stays valid while other rows are added but dangles
// once Init clears the table.
GiftPackageDefinition* GiftPackageDefinition::Find(int32_t id) {
  auto it = T().dict.find(id);
  return it == T().dict.end() ? nullptr : &it->second;
}

// Matching is exact and case-sensitive. Unknown or empty text falls through to WeeklyCard, which
// is also the field's default, so a result of WeeklyCard does not prove that the cell said so.
GiftPackageType GiftPackageDefinition::TypeFromText(const std::string& t) {
  static const std::pair<const char*, GiftPackageType> kinds[] = {
      {"weeklyCard", GiftPackageType::WeeklyCard},     {"MonthlyCard", GiftPackageType::MonthlyCard},
      {"novice", GiftPackageType::NovicePackage},      {"novice2", GiftPackageType::NovicePackage},
      {"dressUp", GiftPackageType::DressUpPackage},    {"gourmet", GiftPackageType::GourmetPackage},
      {"general_1", GiftPackageType::General1Package}, {"general_2", GiftPackageType::General2Package},
      {"general_3", GiftPackageType::General3Package}, {"general_4", GiftPackageType::General4Package},
      {"push1", GiftPackageType::Push1Package},        {"usual", GiftPackageType::CommomPackage},
      {"supreme", GiftPackageType::SupremePackage},    {"daily", GiftPackageType::Daily},
      {"Dundaily", GiftPackageType::Dundaily},         {"dungeon1", GiftPackageType::Dungeon1},
      {"dungeon2", GiftPackageType::Dungeon2},         {"dungeon3", GiftPackageType::Dungeon3},
  };
  for (auto& [text, kind] : kinds)
    if (t == text) return kind;
  return GiftPackageType::WeeklyCard;
}

std::vector<MergeRewardItem> GiftPackageDefinition::ParseRewards(const std::string& cell) {
  std::vector<MergeRewardItem> out;
  size_t start = 0;
  // The `<=` lets an empty cell or a trailing ";" run one last pass on an empty item, which has no
  // comma and adds nothing.
  while (start <= cell.size()) {
    size_t semi = cell.find(';', start);
    std::string item = cell.substr(start, semi == std::string::npos ? std::string::npos : semi - start);
    size_t comma = item.find(',');
    int32_t count = 0;
    // Exactly one comma and a whole count are required. From "gold,10;a,b,3;gem,x" only gold with
    // 10 survives: the second item has two commas and the third has no number.
    if (comma != std::string::npos && item.find(',', comma + 1) == std::string::npos &&
        ParseInt(item.substr(comma + 1), count))
      out.emplace_back(item.substr(0, comma), count);
    if (semi == std::string::npos) break;
    start = semi + 1;
  }
  return out;
}

void GiftPackageDefinition::Init() {
  Init(GameConfig::GetConfig(kSheet));
}

void GiftPackageDefinition::Init(const Sorvex::Utils::JSONNode& table) {
  auto& t = T();
  // Clearing comes before the row check, so a table without rows leaves the definitions empty
  // rather than keeping the previous load.
  t.dict.clear();
  t.order.clear();
  auto* rows = GameConfig::Rows(table);
  if (!rows) return;
  for (auto& [key, row] : *rows) {
    GiftPackageDefinition d;
    if (!ParseInt(GameConfig::Cell(row, "ID"), d.GiftId)) continue;
    d.GiftType = TypeFromText(GameConfig::Cell(row, "BagType"));
    d.GiftName = GameConfig::Cell(row, "PagName");
    d.GiftViewIcon = GameConfig::Cell(row, "PagPic");
    d.MainViewIcon = GameConfig::Cell(row, "PagEntrancePic");
    ParseInt(GameConfig::Cell(row, "Unlock"), d.Unlock);
    d.SaveID = GameConfig::Cell(row, "Save ID");
    d.UnityID = GameConfig::Cell(row, "Unity ID");
    d.CoinOrGemRewardList = ParseRewards(GameConfig::Cell(row, "Reward1"));
    // Reward2 to Reward7 are joined into one list in column order; Reward1 stays apart in
    // CoinOrGemRewardList.
    for (int c = 2; c <= 7; ++c)
      for (auto& r : ParseRewards(GameConfig::Cell(row, "Reward" + std::to_string(c)))) d.ItemRewardList.push_back(r);
    d.GooglePlayID = GameConfig::Cell(row, "GooglePlayID");
    d.AppleID = GameConfig::Cell(row, "AppleID");
    ParseFloat(GameConfig::Cell(row, "OriginalPrice"), d.OriginalPrice);
    ParseFloat(GameConfig::Cell(row, "Cost"), d.Cost);
    ParseInt(GameConfig::Cell(row, "Continued"), d.DisappearTime);
    // A repeated id keeps its first place in the order but takes the content of its last row: ids
    // 3, 1, 3 give the order 3, 1, with the third row stored under 3.
    if (!t.dict.count(d.GiftId)) t.order.push_back(d.GiftId);
    t.dict[d.GiftId] = std::move(d);
  }
}
