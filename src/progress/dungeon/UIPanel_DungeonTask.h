#pragma once
#include <vector>

#include "board/model/MergeLevelManager.h"
#include "core/MergeRewardItem.h"
#include "engine/Object.h"
#include "ui/UIPanelBase.h"

namespace engine {
class Button;
class GameObject;
class Text;
class Transform;
}  // namespace engine
class DungeonDefinition;

class UIPanelData_DungeonTask : public UIPanelDataBase {
 public:
  explicit UIPanelData_DungeonTask(MergeLevelType t)
      : UIPanelDataBase("UIPanel_DungeonTask", UIShowLayer::Popup), levelType(t) {}
  MergeLevelType levelType;
};

// The goal popup of a daily event or dungeon board: the goals with the player's progress, the
// rewards, and the complete button, live only when every shown goal is met.
class UIPanel_DungeonTask : public UIPanelBase {
 public:
  engine::Button* Btn_Close = nullptr;
  engine::Text* t_Title = nullptr;
  engine::Text* t_Desc = nullptr;
  engine::Transform* needItemRoot1 = nullptr;
  engine::Text* t_NeedItemNum1 = nullptr;
  engine::Transform* needItemRoot2 = nullptr;
  engine::Text* t_NeedItemNum2 = nullptr;
  engine::Text* t_Rewards = nullptr;
  engine::Transform* rewardsRoot = nullptr;
  engine::Button* btn_Complete = nullptr;
  engine::Text* t_Complete = nullptr;
  engine::GameObject* btn_NotComplete = nullptr;
  engine::Text* t_NotComplete = nullptr;

  MergeLevelType curLevelType = MergeLevelType::none;
  MergeRewardItem targetItem;
  const DungeonDefinition* definition = nullptr;
  std::vector<engine::Ref<engine::GameObject>> saveObjs;
  std::vector<engine::Ref<engine::GameObject>> rewardItemList;
  // The complete button was pressed in this showing; the close button waits for the board to go.
  bool completing = false;

  static void Register();
  void OnInitUI() override;
  engine::Routine OnShowUI() override;
  void RefreshUI();
  void RefreshDailyUI();
  void RefreshDungeonUI();
  void CloseBtnClick();
  void CompleteBtnClick();
  void DelayHide();

  // The main menu page shown after a dungeon board closes.
  static constexpr int32_t kDungeonPage = 4;
  static constexpr int32_t kPlayPage = 2;

 private:
  void Clear();
  void MakeRewards(const std::vector<MergeRewardItem>& rewards);
  void Goal(engine::Transform* root, const MergeRewardItem& goal);
  void SetButtons(bool met);
  void PlaceGoals(int32_t count);
};
