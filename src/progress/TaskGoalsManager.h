#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "core/CustomJSONObject.h"
#include "core/SingletonMono.h"
#include "engine/Event.h"

// The player's place on the main line: the level in play, its open orders and final order, the
// yellow stars not yet spent, and whether the last level of the game is done.
class TaskGoalsManager : public Singleton<TaskGoalsManager> {
 public:
  static constexpr const char* kSaveKey = "GoalsTask";
  static constexpr const char* kSaveKeyCurLv = "SaveKey_curLV";

  int32_t curLevelIndex = 0;
  std::vector<std::string> leftTaskIdList;
  std::string finalTaskId;
  int32_t YellowStarNum = 0;
  bool IsCompleteAllChapter = false;

  static engine::Event<int32_t>& changeLevelAction();

  void LoadData();
  void SaveData();
  void ChangeToNextLevel();
  void AddTaskToList();
  // Closes an open order: out of the list, its random picks dropped, one star, saved. False (and
  // nothing changed but the picks) for an id that was not open, so a second close grants nothing.
  bool RemoveTaskfromList(const std::string& taskId);
  void TryCommitOrderNum();
  bool DeductStar(int32_t count);
  int32_t GetLeftTaskCount() const { return static_cast<int32_t>(leftTaskIdList.size()); }
  int32_t ReturnStarCount() const { return YellowStarNum; }
  bool IsTaskOpen(const std::string& taskId) const;

  std::vector<std::string>& ReturnSortTask();
  bool HasTaskCanClaim() const;
  std::vector<std::string> GetLackTaskItemList() const;

  Sorvex::Utils::JSONNode GetSaveDataToFirestore() const;
  void SetSaveDataFromFirestore(const Sorvex::Utils::JSONNode& dict);

  // The game's highest level; 0 while it is unknown (no cap is applied then).
  static int32_t PlayerMaxLevel();

 private:
  void StartAtFirstLevel(const std::string& why);
  int32_t ClampLevel(int32_t level, const char* where) const;
};
