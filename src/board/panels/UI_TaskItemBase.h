#pragma once
#include <memory>
#include <string>
#include <vector>

#include "core/MergeRewardItem.h"
#include "engine/Component.h"
#include "engine/Object.h"

namespace engine {
class Transform;
class GameObject;
class Sprite;
}  // namespace engine

// What the board panel's order strip asks of an order card; the order card view ("UI_TaskItem")
// derives it. The bodies do nothing so a card kind that lacks a board kind's form still builds.
class UI_TaskItemBase : public engine::MonoBehaviour {
 public:
  std::string taskId;
  bool isComplete = false;
  bool isCompletePart = false;
  bool isCompletebeforeRefresh = false;
  engine::Ref<engine::Transform> pointBranchTrans;
  engine::Ref<engine::Transform> loveItemTrans;

  virtual void InitMainLineItem(const std::string& id) { taskId = id; }
  virtual void InitBranchItem(const std::string& id) { taskId = id; }
  virtual void InitPiontBranchItem() {}
  virtual void InitLoveDungeonTaskItem(const MergeRewardItem&) {}
  virtual void InitCommonDungeonTaskItem(const MergeRewardItem&) {}
  virtual void InitLoveDailyTaskItem(const MergeRewardItem&) {}
  virtual void InitNormalDailyTaskItem(const std::vector<MergeRewardItem>&) {}
  virtual void RefreshMainLineItem() {}
  virtual void RefreshBranchItem() {}
  virtual void RefreshPiontBranchItem() {}
  virtual void RefreshLoveDungeonItem() {}
  virtual void RefreshCommonDungeonItem() {}
  virtual void RefreshLoveDailyItem() {}
  virtual void RefreshCommonDailyItem() {}
  // The character head sprite (may be none), the dialogue's term, the card's rewards.
  virtual std::shared_ptr<engine::Sprite> ReturnHeadIcon() { return nullptr; }
  virtual std::string ReturndDalogueText() { return {}; }
  virtual std::vector<MergeRewardItem> ReturnRewardItem() { return {}; }
};
