#include "progress/ProgressSetup.h"

#include "board/model/BoardServices.h"
#include "game/GameConfig.h"
#include "core/StartupSteps.h"
#include "game/ProgressHooks.h"
#include "progress/AchievementConfig.h"
#include "progress/AchievementManager.h"
#include "progress/MergeChapterRewardDefinition.h"
#include "progress/TaskGoalsDefinition.h"
#include "progress/TaskGoalsManager.h"
#include "progress/Item_GiftBag.h"
#include "progress/Item_Task.h"
#include "progress/UIPanel_CompleteLevel.h"
#include "progress/UIPanel_Jigsaw.h"
#include "progress/UIPanel_LevelRewards.h"
#include "progress/UIPanel_Task.h"
#include "progress/UI_TaskItem.h"

void ProgressSetup::Install() {
  RegisterScripts();
  GameConfig::SetLoader(2, "AchievementConfig.Init", [] { AchievementConfig::Init(); });
  GameConfig::SetLoader(2, "TaskGoalsDefinition.Init", [] { TaskGoalsDefinition::Init(); });
  GameConfig::SetLoader(3, "MergeChapterRewardDefinition.LoadDefinition",
                        [] { MergeChapterRewardDefinition::LoadDefinition(); });
  GameConfig::SetLoader(3, "MergeStarRewardDefinition.LoadDefinition", [] { MergeStarRewardDefinition::LoadDefinition(); });

  auto& steps = core::StartupSteps::Get().steps;
  steps["TaskGoalsManager.LoadData"] = [] { TaskGoalsManager::Instance()->LoadData(); };
  steps["AchievementManager.InitSystem"] = [] { AchievementManager::Instance()->InitSystem(); };
  ProgressHooks::Get().updateAchievement = [](const std::string& kind, int32_t value) {
    AchievementType t = AchievementTypeFromFeeder(kind);
    if (t != AchievementType::none) AchievementManager::Instance()->UpdateAchievement(static_cast<int32_t>(t), value);
  };
  BoardServices::Get().curOrderLevel = [] { return TaskGoalsManager::Instance()->curLevelIndex; };
}

void ProgressSetup::RegisterScripts() {
  UI_TaskItem::Register();
  Item_Task::Register();
  Item_GiftBag::Register();
  UIPanel_Task::Register();
  UIPanel_LevelRewards::Register();
  UIPanel_StarRewards::Register();
  UIPanel_CompleteLevel::Register();
  UIPanel_Jigsaw::Register();
}
