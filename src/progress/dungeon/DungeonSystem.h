#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "board/model/MergeLevelManager.h"
#include "core/CustomJSONObject.h"
#include "core/SingletonMono.h"
#include "engine/Event.h"
#include "progress/dungeon/DungeonDefinition.h"

// Dungeon progress: which dungeons are done, the love points collected on each board, and the
// state each dungeon shows on the dungeon page.
class DungeonSystem : public Singleton<DungeonSystem> {
 public:
  static constexpr const char* kSaveKeyComplete = "CompletedDungeon";
  static constexpr const char* kSaveKeyScore = "DungeonScore";
  // The love scores travel in the cloud copy under this key; older copies lack it.
  static constexpr const char* kCloudScoreKey = "dungeonScoreDic";

  // In the order each dungeon was first shown.
  std::vector<std::pair<MergeLevelType, DungeonState>> DungeonStateDic;
  std::vector<MergeLevelType> completeDungeonList;
  std::vector<std::pair<std::string, int32_t>> dungeonScoreDic;
  engine::Event<> CheckDungeonEventByComplete;
  engine::Event<> CheckDungeonEventByOpen;
  MergeLevelType completeType = MergeLevelType::none;

  void InitDungeonSystem();
  const std::vector<std::pair<MergeLevelType, DungeonState>>& GetCurrentDungeonState();
  void CheckDungeonsState();
  void CheckDungeon();
  void DungeonComplete(MergeLevelType t);
  void AddDungeonScore(MergeLevelType t, int32_t score);
  int32_t GetDungeonScore(MergeLevelType t) const;
  bool IsCompleted(MergeLevelType t) const;
  DungeonState StateOf(MergeLevelType t) const;

  // The goal of an open dungeon board is met: its love score, or its target item on the board.
  bool IsGoalMet(MergeLevelType t) const;
  // Records the completion and pays the rewards in one step (a kill between them can neither lose
  // the rewards nor let them be paid again); the page's completion sequence follows later through
  // DungeonComplete. False, nothing paid, when the dungeon is done already or has no definition.
  bool ClaimDungeonRewards(MergeLevelType t, std::function<void()> afterPopup);

  Sorvex::Utils::JSONNode GetSaveDataToFirestore() const;
  void SetSaveDataFromFirestore(const Sorvex::Utils::JSONNode& dict);

 private:
  void SaveCompleted() const;
  void SaveScores() const;
  void SetState(MergeLevelType t, DungeonState s);
};

// One pack of the first dungeon's shop sheet. Read on demand only; nothing turns it into stock.
class Dungeon1Function {
 public:
  static constexpr const char* configName = "Dungeon1Function";
  std::string SaveID;
  std::string RandomItemPondID;
  int32_t currencyID = 0;  // CurrencyID: Free 5, Gems 3, Coins 2, NONE 0
  int32_t Cost = 0;
  int32_t purchaseLimit = 0;
  int32_t refreshTime = 0;

  static std::vector<Dungeon1Function>& Definitions();
  static void Init();
  static void Init(const Sorvex::Utils::JSONNode& table);
  void LoadBaseData(const Sorvex::Utils::JSONNode& row);
};
