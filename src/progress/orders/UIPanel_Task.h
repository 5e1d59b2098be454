#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "core/MergeRewardItem.h"
#include "core/OrderedDict.h"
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

// The main line's order panel: the open orders of the level, the progress slider, the level reward,
// delivery from a row and, once every order is delivered, the completion of the level.
class UIPanel_Task : public UIPanelBase {
 public:
  engine::Text* text_Title = nullptr;
  engine::Text* text_CompleteAllTask = nullptr;
  engine::Transform* itemGrid = nullptr;
  engine::GameObject* completeTaskTag = nullptr;
  engine::Transform* rewardGrid = nullptr;
  engine::Slider* slider = nullptr;
  engine::Text* t_Slider = nullptr;
  engine::Button* closeBtn = nullptr;
  engine::Button* notCompleteBtn = nullptr;
  engine::Text* notCompleteText = nullptr;
  engine::Button* completeBtn = nullptr;
  engine::Text* completeText = nullptr;
  engine::GameObject* doubleRewardRoot = nullptr;
  engine::Button* doubleCompleteBtn_C = nullptr;
  engine::Text* doubleCompleteText_C = nullptr;
  engine::Button* doubleCompleteBtn_N = nullptr;
  engine::Text* doubleCompleteText_N = nullptr;
  engine::Button* singleCompleteBtn = nullptr;
  engine::Text* singleCompleteText = nullptr;

  std::vector<MergeRewardItem> rewardList;
  float curCompletetaskNum = 0;
  float oldCompleteTaskNum = 0;
  int32_t maxTaskNum = 0;
  std::vector<engine::Ref<engine::GameObject>> saveRewardList;
  OrderedDict<engine::Ref<Item_Task>> saveTaskDic;

  static constexpr int32_t kTaskDoubleRewardTag = 5;
  static void Register();

  void OnInitUI() override;
  engine::Routine OnShowUI() override;
  void Update() override;

  void RefreshFinalReward();
  void SetupLanguageText();
  void RefreshBtnActive();
  void RefreshBtnState(bool canWatch);
  void RefreshTaskItem();
  void RefreshTaskView(const std::string& id, engine::Vector3 startPos);
  void PlayTweenYellowStarFly(const std::string& asset, engine::Vector3 from, engine::Vector3 to);
  void AllTaskCompleteBtnClick();
  void DoubleRewardBtnClick();
  void CheckGiftOrActivity();
  // The systems told about a completed level and the level-complete popup.
  static void CheckGiftOrActivityStatic();
  static void DoTutorKivGetRewardStatic();
  void CloseBtnClick();
  void DoTutorKivGetReward();

  // Completes the level in one step: the level reward (twice when doubled) and the chapter reward
  // credited, the next level opened and everything saved. False (nothing done) while orders are
  // open. Static so that an advertisement that answers after the panel went away still completes.
  static bool CompleteLevel(bool doubled, std::vector<MergeRewardItem>& granted, std::string& source);

 private:
  void Hide();
  void ShowGrantedThenContinue(std::vector<MergeRewardItem> granted, const std::string& source);
  bool completing_ = false;
};
