/*
 * Describes a dungeon board: what opens it, what finishes it, what it pays, and how it looks in
 * each state. The loader fills the entries through the Add methods, and readers fetch them by kind
 * and then ask for the text of a state. A text that the sheet did not give reads as an empty
 * string.
 */
#pragma once
#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "board/model/MergeLevelManager.h"
#include "core/CustomJSONObject.h"
#include "core/MergeRewardItem.h"

// Also serves as the key of the text maps; none is what the dungeon system answers for a dungeon
// it has not listed.
enum class DungeonState : int32_t { none = 0, locked = 1, unlock = 2, finished = 3 };

// One dungeon board with its goal, rewards and the pictures and texts of each state.
class DungeonDefinition {
 public:
  static constexpr const char* configName = "MergeDungeonSummary";

  MergeLevelType type = MergeLevelType::none;
  // Compared with the current level index; left at 0, the dungeon is open from level 0 on.
  int32_t unlockChapter = 0;
  std::vector<MergeRewardItem> AmiMergeItems;
  // A list because its size matters: exactly one entry is needed for a love goal.
  std::vector<MergeRewardItem> Score;
  std::vector<MergeRewardItem> ItemRewardList;
  std::map<DungeonState, std::string> bgDic, photoDic, titleDic, desDic, textDesDic;

  // A later row of the same state replaces the earlier text.
  void AddBg(DungeonState s, const std::string& v) { bgDic[s] = v; }
  void AddPhoto(DungeonState s, const std::string& v) { photoDic[s] = v; }
  void AddTitle(DungeonState s, const std::string& v) { titleDic[s] = v; }
  void AddDescription(DungeonState s, const std::string& v) { desDic[s] = v; }
  void AddTaskDescribe_Key(DungeonState s, const std::string& v) { textDesDic[s] = v; }
  std::string GetBg(DungeonState s) const { return Of(bgDic, s); }
  std::string GetPhoto(DungeonState s) const { return Of(photoDic, s); }
  std::string GetTitle(DungeonState s) const { return Of(titleDic, s); }
  std::string GetDescription(DungeonState s) const { return Of(desDic, s); }
  std::string GetTextDescription(DungeonState s) const { return Of(textDesDic, s); }

  // The love goal of a score dungeon (dungeon2 with exactly one score entry); 0 otherwise.
  bool IsLoveDungeon() const { return type == MergeLevelType::dungeon2 && Score.size() == 1; }

  // In the order each dungeon first occurs in the sheet.
  static std::vector<std::pair<MergeLevelType, DungeonDefinition>>& DungeonDefDic();
  static const DungeonDefinition* Find(MergeLevelType t);
  static void LoadDungeonDefinitions();
  static void LoadDungeonDefinitions(const Sorvex::Utils::JSONNode& table);

 private:
  // Searches with find, because operator[] would insert an empty entry and cannot be used on a
  // const map.
  static std::string Of(const std::map<DungeonState, std::string>& m, DungeonState s) {
    auto it = m.find(s);
    return it == m.end() ? std::string() : it->second;
  }
};
