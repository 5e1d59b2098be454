#pragma once
#include <deque>
#include <map>
#include <string>
#include <vector>

#include "board/model/MergeLevelManager.h"
#include "core/MergeRewardItem.h"

// Per board kind, the queue of earned board items waiting to be placed.
class RewardBoxManager {
 public:
  using RewardDic = std::map<MergeLevelType, std::vector<std::string>>;

  static RewardBoxManager& Instance();

  RewardDic rewardItemDic;

  static constexpr const char* kSaveKey = "RewardBox_Reward";
  static constexpr const char* kTutorialKey = "RewardBox_FixedTutorial";

  void AddRewardItem(MergeLevelType levelType, const MergeRewardItem& reward, bool refresh);
  void AddFixeItem(std::deque<std::string>* names);
  void TryAddTutorialItem();
  bool TrySpawnItem(MergeLevelType levelType, std::string& name) const;
  void TryDestroyItemAndSaveData(MergeLevelType levelType, const std::string& name);
  void SaveData();
  void LoadData();
  void ClearData();
  // A copy: the cloud layer must not change the queues behind the box's back.
  RewardDic GetSaveDataToFirestore() const { return rewardItemDic; }
  void SetSaveDataFromFirestore(const RewardDic* map);
  void ResetDataFromFirestore(const std::vector<std::string>&) { SaveData(); }
  void TryAddEditorItem() {}

  // The saved JSON form, {"mainLine":["A","B"]}.
  static std::string ToJson(const RewardDic& map);
  // Throws on text that is not that form.
  static RewardDic FromJson(const std::string& text);
};
