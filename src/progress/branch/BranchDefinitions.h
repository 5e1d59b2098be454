#pragma once
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "board/model/MergeLevelManager.h"
#include "core/CustomJSONObject.h"
#include "core/MergeRewardItem.h"
#include "core/OrderedDict.h"

// The three static tables of the branch quests: the built-in season rows, the tasks of every branch
// and festival branch board, and their points ladders. Filled once by the configuration load.

// The board a sheet's "ActivityType" names (any letter case); none for an unknown name.
MergeLevelType BranchBoardOfName(const std::string& name);

// One season row: which board a season version plays.
class BranchControlDefinition {
 public:
  std::string BranchId;
  int32_t BranchVersion = 0;
  MergeLevelType BranchType = MergeLevelType::none;
  std::string Title;
  std::string Des;

  // Version to row, and the versions a new season may take, in rotation order.
  static std::map<int32_t, BranchControlDefinition>& TotalBranchCnfDict();
  static const std::vector<int32_t>& OpenBranchList();

  static void LoadDefinition();
  // One built-in row ("ID", "Version", "ActivityType", "Title", "Des").
  static void LoadBaseData(const std::map<std::string, std::string>& row);
  static const BranchControlDefinition* Find(int32_t version);
};

// One task of a branch or festival branch board.
class BranchDefinition {
 public:
  std::string id;
  std::vector<std::string> nextIdList;
  MergeLevelType branchType = MergeLevelType::none;
  std::vector<MergeRewardItem> needItemList;
  std::vector<MergeRewardItem> rewardItemList;
  std::string pictureName;
  std::string characterPic;
  std::string Text;

  static const std::vector<std::string>& branchConfigs();
  // Board to (task id to task), each board in the order its rows were read.
  static std::map<MergeLevelType, OrderedDict<BranchDefinition>>& allBranchdefDic();

  static void Init();
  // The task sheets given as tables, in reading order (tests).
  static void Init(const std::vector<Sorvex::Utils::JSONNode>& sheets);
  static const BranchDefinition* Find(MergeLevelType board, const std::string& id);
  // The sum of the task's rewards named "points" (any case).
  int32_t PointsReward() const;
};

// One milestone of a points ladder.
class BranchRewardDefinition {
 public:
  MergeLevelType levelType = MergeLevelType::none;
  int32_t goalPoint = 0;
  std::vector<MergeRewardItem> rewardDataList;
  std::vector<int32_t> rewardRareNumList;

  static const std::vector<std::string>& configArray();
  // Board to its milestones, in sheet order.
  static std::map<MergeLevelType, std::vector<BranchRewardDefinition>>& BranchRewardDict();

  static void LoadDefinition();
  static void LoadDefinition(const std::vector<Sorvex::Utils::JSONNode>& sheets);
  void LoadBaseData(const Sorvex::Utils::JSONNode& row);
  // The ladder of a board, or null.
  static const std::vector<BranchRewardDefinition>* Ladder(MergeLevelType board);
};
