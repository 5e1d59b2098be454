#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/Component.h"
#include "engine/Object.h"
#include "progress/collection/DailyTaskDefinition.h"
#include "progress/collection/UIPanel_DailyTask.h"

namespace engine {
class Button;
class GameObject;
class Text;
class Transform;
}  // namespace engine

// One slot's row in the daily-task panel: the task, its progress, its rewards, and a go-to or claim button.
class UI_DailyTaskItem : public engine::MonoBehaviour {
 public:
  static constexpr int32_t kRewardPlaces = 3;

  std::vector<engine::GameObject*> taskBgs;  // by state
  std::vector<engine::Button*> taskBtns;     // 0 go-to, 1 claim
  std::vector<engine::Text*> t_Btns;         // by state
  std::vector<engine::Text*> lbl_reward;
  engine::GameObject* hasClaimTag = nullptr;
  engine::Text* t_TaskDesc = nullptr;
  engine::Transform* targetTrans = nullptr;
  engine::Text* t_Progress = nullptr;
  std::vector<engine::Transform*> rewardTran;
  DailyTaskState _state = DailyTaskState::NotFinish;
  std::shared_ptr<DailyTaskDefinition> dailyTaskDefinition;
  engine::Ref<UIPanel_DailyTask> uIPanel_DailyTask;
  int32_t hasItemNum = 0;

  static void Register();

  void Awake() override;
  void InitItem(std::shared_ptr<DailyTaskDefinition> definition, UIPanel_DailyTask* panel);
  void RefreshItem();
  void RefreshItemState();
  bool ReturnIsComplete() const { return _state == DailyTaskState::Finish; }
  bool ReturnHasClaim() const { return _state == DailyTaskState::HasClaim; }
  // Guarded: pays once, and only a task that is met when pressed.
  bool ClaimBtnClick();
  void GotoBtnClick();
};
