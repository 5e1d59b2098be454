/*
 * Declares an order cell that serves both main line and branch orders with one set of need slots
 * and two sets of reward and button widgets, suffixed _M and _B. One Init method decides the kind,
 * the matching Refresh method may then run as often as the board changes, and the panel reads the
 * result through IsCompleteTask and IsCompletePart.
 */
#pragma once
#include <array>
#include <optional>
#include <string>
#include <vector>

#include "engine/Component.h"
#include "engine/Object.h"
#include "progress/TaskGoalsDefinition.h"
#include "progress/branch/BranchDefinitions.h"

namespace engine {
class Button;
class GameObject;
class Image;
class Text;
class Transform;
}  // namespace engine
class UIPanel_Task;
class UIPanel_BranchTask;

// One order in the order panel's list: its needs with the counts on the board, its rewards, the
// asker's head and the deliver button that hands the order to the panel.
class Item_Task : public engine::MonoBehaviour {
 public:
  // Sizes the slot array and bounds the loops over the needs; raising it also takes a matching
  // Slot_ child in the prefab.
  static constexpr int32_t kSlots = 2;
  // Widgets of one need, filled by Awake; any of them stays null if the prefab lacks that child.
  struct Slot {
    engine::Transform* NeedItemBg = nullptr;
    engine::GameObject* notCompleteItemBgs = nullptr;
    engine::GameObject* completeItemBgs = nullptr;
    engine::Transform* itemRoot = nullptr;
    engine::GameObject* completeTag = nullptr;
    engine::Text* t_ItemNum = nullptr;
    engine::Text* t_CompleteNum = nullptr;
    engine::Button* showItemInfos = nullptr;
  };

  engine::Image* headIcon = nullptr;
  engine::GameObject* completeBg = nullptr;
  std::array<Slot, kSlots> slots;
  engine::Text* t_Reward = nullptr;
  engine::GameObject* mainLineRoot = nullptr;
  engine::Transform* rewardRoot_M = nullptr;
  engine::Text* t_RewardExp = nullptr;
  engine::Button* btn_Complete_M = nullptr;
  engine::Text* t_Complete_M = nullptr;
  engine::Button* btn_NotComplete_M = nullptr;
  engine::Text* t_NotComplete_M = nullptr;
  engine::GameObject* branchRoot = nullptr;
  engine::Transform* rewardRoot_B = nullptr;
  engine::Text* t_RewardPoint = nullptr;
  engine::Button* btn_Complete_B = nullptr;
  engine::Text* t_Complete_B = nullptr;
  engine::Button* btn_NotComplete_B = nullptr;
  engine::Text* t_NotComplete_B = nullptr;

  // Filled for main line orders only; a branch order uses branchDefinition instead.
  TaskData taskData;
  // Valid after a refresh; until then it is false even if the board holds everything.
  bool isComplete = false;
  bool isCompletePart = false;
  std::vector<engine::Ref<engine::GameObject>> saveNeedItem;
  std::string taskId;
  // Only the panel given to Init is set, and the Ref is tested at delivery in case the panel has
  // gone.
  engine::Ref<UIPanel_Task> uiPanel_Task;
  engine::Ref<UIPanel_BranchTask> uiPanel_BranchTask;
  // Has a value only for a branch order whose definition was found.
  std::optional<BranchDefinition> branchDefinition;
  MergeLevelType branchType = MergeLevelType::none;

  static void Register();
  void Awake() override;

  void InitMainLineNeedItems(const std::string& id, UIPanel_Task* panel);
  void RefreshMainLineNeedItems();
  // A task of a branch or festival branch board, listed by the branch task panel.
  void InitBranchNeedItems(MergeLevelType levelType, const std::string& id, UIPanel_BranchTask* panel);
  void RefreshBranchNeedItems();
  bool IsCompleteTask() const { return isComplete; }
  bool IsCompletePart() const { return isCompletePart; }
  void CompleteBtnClick();

 private:
  void CreatReward();
  void CreatHeadIcon();
  void RefreshNeeds(const std::vector<MergeRewardItem>& needs, bool branch);
};
