/*
 * Builds one definition per dungeon from a sheet that spreads a dungeon over rows marked by state.
 * Rows with a known state add their pictures and texts under it; the row for the open state also
 * brings the unlock chapter, goals and rewards. Definitions stay in a shared static list in the
 * order the dungeons first occur, which the dungeon system relies on when it picks the next locked
 * one.
 */
#include "progress/dungeon/DungeonDefinition.h"

#include "core/BoardText.h"
#include "core/Resettable.h"
#include "game/GameConfig.h"
#include "progress/daily/DailyDefinition.h"

using Sorvex::Utils::JSONNode;

std::vector<std::pair<MergeLevelType, DungeonDefinition>>& DungeonDefinition::DungeonDefDic() {
  static std::vector<std::pair<MergeLevelType, DungeonDefinition>> d;
  static bool registered = false;
  // The list is static and loading appends to it, so it has to be emptied before a fresh load, or
  // goals and rewards would be doubled.
  core::EnsureReset(&d, registered, [] { d.clear(); });
  return d;
}

const DungeonDefinition* DungeonDefinition::Find(MergeLevelType t) {
  for (auto& [k, v] : DungeonDefDic())
    if (k == t) return &v;
  return nullptr;
}

void DungeonDefinition::LoadDungeonDefinitions() {
  LoadDungeonDefinitions(GameConfig::GetConfig(configName));
}

void DungeonDefinition::LoadDungeonDefinitions(const JSONNode& table) {
  Sorvex::Utils::JSONDict* rows = GameConfig::Rows(table);
  if (!rows) return;
  auto& dic = DungeonDefDic();
  for (auto& [key, row] : *rows) {
    (void)key;
    MergeLevelType t = MergeLevelType::none;
    if (!TryParseMergeLevelType(GameConfig::Cell(row, "DungeonType"), t) || t == MergeLevelType::none) continue;
    DungeonDefinition* def = nullptr;
    for (auto& [k, v] : dic)
      if (k == t) def = &v;
    if (!def) {
      dic.emplace_back(t, DungeonDefinition{});
      // Looked up anew for each row, since adding an entry can move the others and leave an older
      // pointer dangling.
      def = &dic.back().second;
      def->type = t;
    }
    // The sheet's words do not match the enum names: "unlock" is stored as locked and "conduct" as
    // unlock. A row with another word adds no pictures, texts or goals.
    std::string state = BoardText::ToLower(GameConfig::Cell(row, "State"));
    DungeonState s;
    if (state == "unlock")
      s = DungeonState::locked;
    else if (state == "conduct")
      s = DungeonState::unlock;
    else if (state == "finished")
      s = DungeonState::finished;
    else
      continue;
    bool has = false;
    std::string v = GameConfig::Cell(row, "Pic_Background", &has);
    if (has) def->AddBg(s, v);
    v = GameConfig::Cell(row, "Title_Key", &has);
    if (has) def->AddTitle(s, v);
    v = GameConfig::Cell(row, "Describe_Key", &has);
    if (has) def->AddDescription(s, v);
    v = GameConfig::Cell(row, "Pic_Photo", &has);
    if (has) def->AddPhoto(s, v);
    // From here on the values do not depend on a state, so they are taken from the "conduct" rows
    // alone.
    if (s != DungeonState::unlock) continue;
    v = GameConfig::Cell(row, "TaskDescribe_Key", &has);
    if (has) def->AddTaskDescribe_Key(DungeonState::unlock, v);
    int32_t n = 0;
    if (BoardText::TryInt(GameConfig::Cell(row, "UnlockChapter"), n)) def->unlockChapter = n;
    for (auto& r : ParseRewardPieces(GameConfig::Cell(row, "Aim"))) def->AmiMergeItems.push_back(r);
    for (auto& r : ParseRewardPieces(GameConfig::Cell(row, "Score"))) def->Score.push_back(r);
    // The four columns are joined into one flat list in column order: "A,1" followed by "B,2;C,1"
    // gives A, B, C.
    for (const char* col : {"Reward1", "Reward2", "Reward3", "Reward4"})
      for (auto& r : ParseRewardPieces(GameConfig::Cell(row, col))) def->ItemRewardList.push_back(r);
  }
}
