#pragma once
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/CustomJSONObject.h"
#include "core/MergeRewardItem.h"
#include "core/OrderedDict.h"

class TaskGoalsDefinition;

// One order of the order table with the two display flags the order views keep on it.
struct TaskData {
  std::shared_ptr<TaskGoalsDefinition> taskDefinition;
  bool isComplete = false;
  bool isCompletePart = false;
  std::string taskStory;
};

// The orders of one level: the ordinary ones in table order and the final one.
struct TaskLevelData {
  std::vector<std::string> taskIdList;
  std::string finalTaskId;
  int32_t maxTaskNum = 0;
  std::string curChapterPic;
  std::string previewPic;
  std::string downloadLabel;
};

// The levels whose final orders name one chapter picture.
struct ChapterData {
  std::vector<std::string> taskIdList;
  std::string title;
  std::string minLevel;
  std::string maxLevel;
};

// One row of "Goals_Main" and, statically, the order tables of the whole main line.
class TaskGoalsDefinition {
 public:
  static constexpr const char* k_DataResourceFileName = "Goals_Main";
  static constexpr const char* saveKey_randomReward = "Goals_main_MainTaskRandomReward";
  static constexpr const char* k_RemoteKey = "goals_main_config";

  std::string taskId;
  std::vector<MergeRewardItem> needItemList;
  std::vector<MergeRewardItem> rewardItemList;
  std::string PictureName;
  std::string CharacterPic;
  std::string Text;
  std::vector<int32_t> UnLockAreaIndexList;
  std::vector<MergeRewardItem> ChapterRewardList;
  std::string AtlasPic;
  std::string curChapterPic;
  std::string previewChapterPic;
  int32_t levelIndex = 0;
  std::string downloadLabel;

  static OrderedDict<TaskData>& TaskDefinitionsDict();
  static std::map<int32_t, TaskLevelData>& taskLevelDataDic();
  static OrderedDict<ChapterData>& ChapterDataDic();
  static OrderedDict<int32_t>& UnlockSkinDic();
  static OrderedDict<std::vector<std::string>>& RandomRewardSaveDic();
  static const MergeRewardItem& defineReward();

  // The table from the configuration reader, the remote override, then the saved picks.
  static void Init();
  static void Init(const Sorvex::Utils::JSONNode& table);
  static void LoadRemoteConfig();
  // The override text applied against an app version (what LoadRemoteConfig does with the remote value).
  static void ApplyRemoteConfig(const std::string& text, const std::string& appVersion);
  static void LoadRandomData();
  static void SaveRandomData();
  static void RemoveTaskRandomReward(const std::string& taskId);

  bool HasRandomReward() const;
  std::vector<MergeRewardItem> GetMyReward() const;
  // Null when the id is not in the table or its row has no rewards.
  static std::unique_ptr<std::vector<MergeRewardItem>> GetRandomReward(const std::string& taskId);
  // One item of a random producer chain at the level the name gives; an empty reward (nothing to
  // grant) for a level below 1.
  static MergeRewardItem GetRandomConRewardItem(const std::string& rewardName);

  // The row of an order id, or null.
  static std::shared_ptr<TaskGoalsDefinition> Find(const std::string& taskId);
  // Empties every table (a reload starts from nothing).
  static void Clear();
};
