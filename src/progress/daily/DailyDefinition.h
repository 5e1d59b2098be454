#pragma once
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "board/model/MergeLevelManager.h"
#include "core/CustomJSONObject.h"
#include "core/MergeRewardItem.h"

// One daily event board kind as the event sheet gives it (rows of one kind merged).
class DailyDefinition {
 public:
  static constexpr const char* configName = "MergeDailyEvent";

  MergeLevelType type = MergeLevelType::none;
  int32_t unlockChapter = 0;
  std::vector<MergeRewardItem> AmiMergeItems;
  MergeRewardItem Score;
  std::string pictureName;
  std::string characterPic;
  std::string textTitle;

  // Filled once at configuration load, in sheet order.
  static std::vector<std::pair<MergeLevelType, DailyDefinition>>& DailyDefDic();
  static const DailyDefinition* Find(MergeLevelType t);

  static void LoadDailyDefinitions();
  static void LoadDailyDefinitions(const Sorvex::Utils::JSONNode& table);
};

// "name,count;name,count": the pieces that split into two with a whole count, in order.
std::vector<MergeRewardItem> ParseRewardPieces(const std::string& cell);
