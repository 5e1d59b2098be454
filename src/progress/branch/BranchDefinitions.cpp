/*
 * Builds the lookup tables for branch seasons, their tasks and their milestone rewards. Seasons
 * come from rows made in code, while tasks and milestones are read from config sheets; all three
 * turn a board name into a MergeLevelType through one name table. The loaders fill static
 * containers whose clearing is handed to core::EnsureReset, and the lookups only read them, so a
 * loader has to run first. Lookups return pointers into these containers, which a clear makes
 * invalid.
 */
#include "progress/branch/BranchDefinitions.h"

#include "core/BoardText.h"
#include "core/Resettable.h"
#include "game/GameConfig.h"

using Sorvex::Utils::JSONNode;

namespace {
struct NamedBoard {
  const char* name;
  MergeLevelType board;
};
// Several names may lead to one board, as with SpurLine2 and branch_halloween. A new board needs
// an entry here, or its rows resolve to none.
constexpr NamedBoard kBoards[] = {
    {"SpurLine1", MergeLevelType::branch1},
    {"SpurLine2", MergeLevelType::branch_halloween},
    {"SpurLine3", MergeLevelType::branch_christmas},
    {"SpurLine4", MergeLevelType::branch_SpurLine4},
    {"SpurLine5", MergeLevelType::branch_SpurLine5},
    {"SpurLine6", MergeLevelType::branch_SpurLine6},
    {"SpurLine7", MergeLevelType::branch_SpurLine7},
    {"SpurLine8", MergeLevelType::branch_SpurLine8},
    {"Festival1", MergeLevelType::halloween},
    {"Festival2", MergeLevelType::christmas},
    {"Festival3", MergeLevelType::lover},
    {"Festival4", MergeLevelType::thanksgiving},
    {"Festival5", MergeLevelType::newYear},
    // The built-in season rows name two boards by their own words.
    {"branch_halloween", MergeLevelType::branch_halloween},
    {"branch_christmas", MergeLevelType::branch_christmas},
};

// "name,count" with exactly two non-empty parts and a whole count.
bool TaskCell(const std::string& cell, MergeRewardItem& out) {
  // "Coin,5" gives Coin with 5, while "Coin,", "Coin,x" and "Coin,5,rare" are refused. On refusal
  // out keeps its old value, so callers must test the result.
  auto parts = BoardText::Split(cell, ',');
  int32_t n = 0;
  if (parts.size() != 2 || parts[0].empty() || parts[1].empty() || !BoardText::TryInt(parts[1], n)) return false;
  out = MergeRewardItem(parts[0], n);
  return true;
}

// Keeps the order of the names, so rows of the first sheet are loaded before those of the second.
std::vector<JSONNode> Sheets(const std::vector<std::string>& names) {
  std::vector<JSONNode> out;
  for (auto& n : names) out.push_back(GameConfig::GetConfig(n));
  return out;
}
}  // namespace

// Ignores case and returns none for an unknown name, which each loader then handles in its own
// way.
MergeLevelType BranchBoardOfName(const std::string& name) {
  for (auto& b : kBoards)
    if (BoardText::EqualsIgnoreCase(name, b.name)) return b.board;
  return MergeLevelType::none;
}

// --- seasons ---------------------------------------------------------------------------------

std::map<int32_t, BranchControlDefinition>& BranchControlDefinition::TotalBranchCnfDict() {
  // A function-local static exists from its first use, so other static code can call this without
  // depending on start-up order.
  static std::map<int32_t, BranchControlDefinition> d;
  static bool registered = false;
  core::EnsureReset(&d, registered, [] { d.clear(); });
  return d;
}

const std::vector<int32_t>& BranchControlDefinition::OpenBranchList() {
  // LoadDefinition also builds rows for 1 to 3, so being in the season map does not mean being in
  // this list.
  static const std::vector<int32_t> v{4, 5, 6, 7, 8};
  return v;
}

void BranchControlDefinition::LoadDefinition() {
  static const char* kTypes[] = {"SpurLine1", "branch_halloween", "branch_christmas", "SpurLine4",
                                 "SpurLine5", "SpurLine6",        "SpurLine7",        "SpurLine8"};
  // For v = 3 the row gets ID 1003, Version 3, type branch_christmas from kTypes[2] and the title
  // key Obj/SpurLine/SpurLine3Title. The map sorts by version, so counting down has no effect on
  // the result.
  for (int v = 8; v >= 1; --v) {
    std::string n = std::to_string(v);
    LoadBaseData({{"ID", "100" + n},
                  {"Version", n},
                  {"ActivityType", kTypes[v - 1]},
                  {"Title", "Obj/SpurLine/SpurLine" + n + "Title"},
                  {"Des", "Obj/SpurLine/SpurLine" + n + "Describe"}});
  }
}

void BranchControlDefinition::LoadBaseData(const std::map<std::string, std::string>& row) {
  BranchControlDefinition d;
  // Returns false for a missing column and leaves out alone, so the field keeps the default of its
  // type.
  auto cell = [&](const char* k, std::string& out) {
    auto it = row.find(k);
    if (it == row.end()) return false;
    out = it->second;
    return true;
  };
  std::string t;
  if (cell("ID", t)) d.BranchId = t;
  int32_t v = 0;
  // A version that is empty or not a number leaves the default in place, and the row is then
  // stored under that default.
  if (cell("Version", t) && !t.empty() && BoardText::TryInt(t, v)) d.BranchVersion = v;
  // A type that is present but unknown drops the whole row, whereas a row with no type column is
  // still stored with the default board.
  if (cell("ActivityType", t)) {
    MergeLevelType b = BranchBoardOfName(t);
    if (t.empty() || b == MergeLevelType::none) return;
    d.BranchType = b;
  }
  if (cell("Title", t)) d.Title = t;
  if (cell("Des", t)) d.Des = t;
  // One season per version: a later row with the same version replaces the earlier one.
  TotalBranchCnfDict()[d.BranchVersion] = d;
}

// Null for an unknown version; the lookup does not add an empty entry, as operator[] would.
const BranchControlDefinition* BranchControlDefinition::Find(int32_t version) {
  auto& d = TotalBranchCnfDict();
  auto it = d.find(version);
  return it == d.end() ? nullptr : &it->second;
}

// --- tasks -----------------------------------------------------------------------------------

const std::vector<std::string>& BranchDefinition::branchConfigs() {
  static const std::vector<std::string> v{"MergeSpurLine", "MergeFestival"};
  return v;
}

std::map<MergeLevelType, OrderedDict<BranchDefinition>>& BranchDefinition::allBranchdefDic() {
  static std::map<MergeLevelType, OrderedDict<BranchDefinition>> d;
  static bool registered = false;
  core::EnsureReset(&d, registered, [] { d.clear(); });
  return d;
}

void BranchDefinition::Init() {
  Init(Sheets(branchConfigs()));
}

// Takes the sheets as a parameter, so the same parsing serves the configured sheets and any others
// passed in. A sheet without rows is skipped and the rest still load.
void BranchDefinition::Init(const std::vector<JSONNode>& sheets) {
  for (const JSONNode& sheet : sheets) {
    Sorvex::Utils::JSONDict* rows = GameConfig::Rows(sheet);
    if (!rows) continue;
    for (auto& [key, row] : *rows) {
      (void)key;
      BranchDefinition d;
      d.id = GameConfig::Cell(row, "ID");
      d.branchType = BranchBoardOfName(GameConfig::Cell(row, "ActivityType"));
      MergeRewardItem r;
      // Cells that do not parse are left out, so the list has zero to two entries and Aim2 can end
      // up at index 0. Do not take the index for the column number.
      for (const char* c : {"Aim1", "Aim2"})
        if (TaskCell(GameConfig::Cell(row, c), r)) d.needItemList.push_back(r);
      for (const char* c : {"Reward1", "Reward2"})
        if (TaskCell(GameConfig::Cell(row, c), r)) d.rewardItemList.push_back(r);
      std::string next = GameConfig::Cell(row, "Next");
      // "12;13" gives two following ids; an empty cell leaves the list empty instead of holding
      // one empty id.
      if (!next.empty()) d.nextIdList = BoardText::Split(next, ';');
      d.pictureName = GameConfig::Cell(row, "Picture Name");
      d.characterPic = GameConfig::Cell(row, "CharacterPic");
      d.Text = GameConfig::Cell(row, "Text");
      // Both sheets feed one dictionary, split by board. Rows with an unknown board name are filed
      // under none.
      allBranchdefDic()[d.branchType].Set(d.id, d);
    }
  }
}

// Ids are looked up within one board, so two boards may use the same id. A board without tasks
// gives null and is not created by asking.
const BranchDefinition* BranchDefinition::Find(MergeLevelType board, const std::string& id) {
  auto& all = allBranchdefDic();
  auto it = all.find(board);
  return it == all.end() ? nullptr : it->second.Find(id);
}

// Counts only the branch point rewards: 3 points next to 50 of another item give 3, and a task
// without points gives 0.
int32_t BranchDefinition::PointsReward() const {
  int32_t p = 0;
  for (auto& r : rewardItemList)
    if (r.IsRewardBranchPoint()) p += r.num;
  return p;
}

// --- milestones ------------------------------------------------------------------------------

const std::vector<std::string>& BranchRewardDefinition::configArray() {
  static const std::vector<std::string> v{"MergeSpurLineReward", "MergeFestivalReward"};
  return v;
}

std::map<MergeLevelType, std::vector<BranchRewardDefinition>>& BranchRewardDefinition::BranchRewardDict() {
  static std::map<MergeLevelType, std::vector<BranchRewardDefinition>> d;
  static bool registered = false;
  core::EnsureReset(&d, registered, [] { d.clear(); });
  return d;
}

void BranchRewardDefinition::LoadDefinition() {
  LoadDefinition(Sheets(configArray()));
}

void BranchRewardDefinition::LoadDefinition(const std::vector<JSONNode>& sheets) {
  for (const JSONNode& sheet : sheets) {
    Sorvex::Utils::JSONDict* rows = GameConfig::Rows(sheet);
    if (!rows) continue;
    for (auto& [key, row] : *rows) {
      (void)key;
      BranchRewardDefinition d;
      d.LoadBaseData(row);
      // Rows are appended in reading order, without sorting by goalPoint. Loading again needs an
      // empty dictionary first, or each step would appear twice.
      BranchRewardDict()[d.levelType].push_back(d);
    }
  }
}

void BranchRewardDefinition::LoadBaseData(const JSONNode& row) {
  bool present = false;
  std::string type = GameConfig::Cell(row, "ActivityType", &present);
  MergeLevelType board = present ? BranchBoardOfName(type) : MergeLevelType::none;
  // The board is checked before anything is written, so a row with a missing or unknown type
  // leaves the object as it was.
  if (board == MergeLevelType::none) return;
  int32_t goal = 0;
  std::string points = GameConfig::Cell(row, "CountPoints");
  // A missing or unreadable goal becomes 0; the row is still kept.
  goalPoint = !points.empty() && BoardText::TryInt(points, goal) ? goal : 0;
  rewardDataList.clear();
  rewardRareNumList.clear();
  for (int n = 1; n <= 2; ++n) {
    std::string cell = GameConfig::Cell(row, "Reward" + std::to_string(n));
    if (cell.empty()) continue;
    auto parts = BoardText::Split(cell, ',');
    int32_t count = 0;
    // Three parts are required here, unlike task cells: "Coin,5,rare" gives Coin with 5 and a flag
    // of 1, "Coin,5,normal" a flag of 0, and "Coin,5" is skipped.
    if (parts.size() != 3 || !BoardText::TryInt(parts[1], count)) continue;
    rewardDataList.emplace_back(parts[0], count);
    // Pushed together with the reward, so entry i of both lists describes the same item even when
    // the first cell was skipped.
    rewardRareNumList.push_back(!parts[2].empty() && BoardText::EqualsIgnoreCase(parts[2], "rare") ? 1 : 0);
  }
  levelType = board;
}

const std::vector<BranchRewardDefinition>* BranchRewardDefinition::Ladder(MergeLevelType board) {
  // Refuses none outright, so rows filed under it are not handed out as a ladder. Null also means
  // a board without milestones.
  if (board == MergeLevelType::none) return nullptr;
  auto& d = BranchRewardDict();
  auto it = d.find(board);
  return it == d.end() ? nullptr : &it->second;
}
