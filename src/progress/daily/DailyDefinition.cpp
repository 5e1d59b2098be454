/*
 * Turns the rows of the daily event sheet into a list with one definition per board kind, and
 * looks definitions up by kind. The loader skips rows whose kind is missing, unknown or none, and
 * merges further rows of a kind into its existing entry. Lookups scan that shared static list, so
 * loading has to come first.
 */
#include "progress/daily/DailyDefinition.h"

#include "core/BoardText.h"
#include "core/Resettable.h"
#include "game/GameConfig.h"

using Sorvex::Utils::JSONNode;

std::vector<MergeRewardItem> ParseRewardPieces(const std::string& cell) {
  std::vector<MergeRewardItem> out;
  for (const std::string& piece : BoardText::Split(cell, ';')) {
    auto parts = BoardText::Split(piece, ',');
    int32_t n = 0;
    // A piece without exactly two parts, or whose count is no number, is dropped alone:
    // "A,2;B;C,x" gives just A with 2.
    if (parts.size() != 2 || !BoardText::TryInt(parts[1], n)) continue;
    out.emplace_back(parts[0], n);
  }
  return out;
}

std::vector<std::pair<MergeLevelType, DailyDefinition>>& DailyDefinition::DailyDefDic() {
  static std::vector<std::pair<MergeLevelType, DailyDefinition>> d;
  static bool registered = false;
  core::EnsureReset(&d, registered, [] { d.clear(); });
  return d;
}

// The pointer aims into the list's own storage, so a load that adds a kind can invalidate it; null
// means the kind has no entry.
const DailyDefinition* DailyDefinition::Find(MergeLevelType t) {
  for (auto& [k, v] : DailyDefDic())
    if (k == t) return &v;
  return nullptr;
}

void DailyDefinition::LoadDailyDefinitions() {
  LoadDailyDefinitions(GameConfig::GetConfig(configName));
}

void DailyDefinition::LoadDailyDefinitions(const JSONNode& table) {
  Sorvex::Utils::JSONDict* rows = GameConfig::Rows(table);
  if (!rows) return;
  auto& dic = DailyDefDic();
  for (auto& [key, row] : *rows) {
    (void)key;
    MergeLevelType t = MergeLevelType::none;
    if (!TryParseMergeLevelType(GameConfig::Cell(row, "ActivityType"), t) || t == MergeLevelType::none) continue;
    DailyDefinition* def = nullptr;
    for (auto& [k, v] : dic)
      if (k == t) def = &v;
    if (!def) {
      dic.emplace_back(t, DailyDefinition{});
      def = &dic.back().second;
      def->type = t;
    }
    bool has = false;
    std::string aims = GameConfig::Cell(row, "Aims", &has);
    // Aims pile up over the rows of a kind, while the score and texts below are overwritten by a
    // later row that has the cell.
    if (has)
      for (auto& r : ParseRewardPieces(aims)) def->AmiMergeItems.push_back(r);
    std::string score = GameConfig::Cell(row, "Score", &has);
    if (has) {
      auto parts = BoardText::Split(score, ',');
      int32_t n = 0;
      if (parts.size() == 2 && !parts[0].empty() && BoardText::TryInt(parts[1], n))
        def->Score = MergeRewardItem(parts[0], n);
    }
    std::string v = GameConfig::Cell(row, "Picture Name", &has);
    if (has) def->pictureName = v;
    v = GameConfig::Cell(row, "CharacterPic", &has);
    if (has) def->characterPic = v;
    v = GameConfig::Cell(row, "TextTitle", &has);
    if (has) def->textTitle = v;
  }
}
