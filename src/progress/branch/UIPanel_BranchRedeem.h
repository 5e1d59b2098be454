#pragma once
#include <vector>

#include "board/model/MergeLevelManager.h"
#include "engine/Component.h"
#include "engine/Event.h"
#include "engine/Object.h"
#include "progress/branch/BranchDefinitions.h"
#include "ui/UIPanelBase.h"

namespace engine {
class Button;
class GameObject;
class RectTransform;
class ScrollRect;
class Text;
}  // namespace engine
class BranchRedeemCell;

// The board a panel request names: the data's own board, else the "levelType:N" request id.
MergeLevelType BoardOfPanelData(const Torvel::UI::UIDataBase* data);

class UIPanelData_BranchRedeem : public UIPanelDataBase {
 public:
  explicit UIPanelData_BranchRedeem(MergeLevelType board)
      : UIPanelDataBase("UIPanel_BranchRedeem", UIShowLayer::Popup), levelType(board) {
    SetUniqueID("levelType:" + std::to_string(static_cast<int32_t>(board)));
  }
  MergeLevelType levelType;
};

// The list of a ladder's cells, one per milestone, first goal at the top.
class BranchRedeemScrollController : public engine::MonoBehaviour {
 public:
  std::vector<BranchRewardDefinition> _data;
  MergeLevelType curLevelType = MergeLevelType::none;
  engine::ScrollRect* scrollRect = nullptr;
  engine::RectTransform* content = nullptr;
  int32_t preloadStart = 0, preloadEnd = 0;
  std::vector<engine::Ref<BranchRedeemCell>> cells;
  static constexpr float kCellHeight = 245;

  static void Register();
  void Awake() override;
  void SetData(const std::vector<BranchRewardDefinition>* ladder, MergeLevelType board);
  void JumpToCurrentData(int32_t index);
};

// The reward ladder of a branch season or festival board: every milestone, the points, the time
// left, and the claim of each reached milestone.
class UIPanel_BranchRedeem : public UIPanelBase {
 public:
  MergeLevelType curLevelType = MergeLevelType::none;
  bool updateTag = false;
  float updateInterval = 1.1f;

  engine::Text* t_Title = nullptr;
  engine::Text* t_PointsLabel = nullptr;
  engine::Text* t_Points = nullptr;
  engine::Text* t_TimeLeft = nullptr;
  engine::Button* btn_Enter = nullptr;
  engine::Text* t_Enter = nullptr;
  engine::Text* t_CannotEnter = nullptr;
  engine::Button* btn_Close = nullptr;
  BranchRedeemScrollController* scrollController = nullptr;

  static void Register();
  static void Open(MergeLevelType board);

  void OnInitUI() override;
  engine::Routine OnShowUI() override;
  engine::Routine OnHideUI() override;
  void Update() override;
  void Tick(float deltaTime);
  void SetUp();
  void Enter();

 private:
  engine::Subscription resetSub_;
};
