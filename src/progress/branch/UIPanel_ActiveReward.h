#pragma once
#include <functional>
#include <vector>

#include "board/model/MergeLevelManager.h"
#include "core/MergeRewardItem.h"
#include "engine/Object.h"
#include "progress/branch/BranchDefinitions.h"
#include "ui/UIPanelBase.h"

namespace engine {
class Button;
class Text;
class Transform;
}  // namespace engine
class Item_GiftBag;

class UIPanel_ActiveRewardData : public UIPanelDataBase {
 public:
  explicit UIPanel_ActiveRewardData(MergeLevelType board)
      : UIPanelDataBase("UIPanel_ActiveReward", UIShowLayer::Popup), _mergeLevel(board) {}
  MergeLevelType _mergeLevel;
};

// The rewards of a branch season's next milestone: claim them once the points reach the goal, or
// enter the board to earn more. Opened only with its panel data.
class UIPanel_ActiveReward : public UIPanelBase {
 public:
  MergeLevelType mergeLevel = MergeLevelType::none;
  std::vector<MergeRewardItem> mergeRewards;
  bool canReward = false;
  std::vector<engine::Ref<Item_GiftBag>> item_Shows;
  std::function<void()> clickCB;

  Item_GiftBag* itemTemplate = nullptr;
  engine::Transform* itemParent = nullptr;
  engine::Transform* spareParent = nullptr;
  engine::Button* btn_Close = nullptr;
  engine::Button* btn_GetReward = nullptr;
  engine::Button* btn_Enter = nullptr;
  engine::Button* btn_GetRewardDisabled = nullptr;
  engine::Text* t_Title = nullptr;
  engine::Text* t_GetReward = nullptr;
  engine::Text* t_Enter = nullptr;
  engine::Text* t_Disabled = nullptr;

  static void Register();
  void OnInitUI() override;
  engine::Routine OnShowUI() override;
  void Fill();
  void GetRewardClicked();
  // The next milestone of the qualifying boards, or null.
  static const BranchRewardDefinition* GetRewardDef(MergeLevelType board);
};
