#pragma once
#include <string>
#include <utility>
#include <vector>

#include "board/model/MergeLevelManager.h"
#include "engine/Math.h"
#include "engine/Object.h"
#include "ui/UIPanelBase.h"

namespace engine {
class Button;
class GameObject;
class Slider;
class Text;
class Transform;
}  // namespace engine
class Item_Task;

class UIPanelData_BranchTask : public UIPanelDataBase {
 public:
  explicit UIPanelData_BranchTask(MergeLevelType board)
      : UIPanelDataBase("UIPanel_BranchTask", UIShowLayer::Popup), levelType(board) {
    SetUniqueID("levelType:" + std::to_string(static_cast<int32_t>(board)));
  }
  MergeLevelType levelType;
};

// The open tasks of a branch or festival branch board, the board's points and the bar toward the
// next milestone. A finished task is paid, leaves the board with its items and sends its points
// flying into the bar one icon per point.
class UIPanel_BranchTask : public UIPanelBase {
 public:
  MergeLevelType curLevelType = MergeLevelType::none;
  std::vector<std::pair<std::string, engine::Ref<Item_Task>>> saveTaskDic;
  int32_t flyPointCount = 0;

  engine::Text* t_Title = nullptr;
  engine::Text* t_ScoreLabel = nullptr;
  engine::Text* t_Score = nullptr;
  engine::Transform* taskGrid = nullptr;
  engine::Slider* slider = nullptr;
  engine::Text* t_Progress = nullptr;
  engine::Button* btn_Close = nullptr;
  engine::Button* btn_Main = nullptr;
  engine::Text* t_Main = nullptr;
  engine::GameObject* redDot = nullptr;
  engine::GameObject* hint = nullptr;

  static void Register();
  void OnInitUI() override;
  engine::Routine OnShowUI() override;
  engine::Routine OnHideUI() override;
  void RefreshTaskItem();
  void RefreshUI();
  void RefreshSlider(bool tween);
  void RefreshTaskView(MergeLevelType board, const std::string& taskId, engine::Vector3 startPos);

 private:
  bool IsBranchBoard() const { return MergeLevelManager::IsBranch(curLevelType); }
  std::vector<std::string> OpenTasks() const;
  void FlyPoints(int32_t points, engine::Vector3 from);
};
