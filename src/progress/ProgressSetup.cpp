/*
 * Plugs orders, chests and achievements into the game core by storing lambdas in its registries;
 * no table is loaded while Install runs. Table loaders go to GameConfig and load steps to
 * StartupSteps, while the other entries let the core and the board panel ask the order and
 * achievement managers for their current state. The lambdas fetch the manager instances when they
 * are called, so Install itself doesn't touch the managers.
 */
#include "progress/ProgressSetup.h"

#include "board/model/BoardServices.h"
#include "board/panels/BoardPanelLinks.h"
#include "core/StartupSteps.h"
#include "game/GameConfig.h"
#include "game/ProgressHooks.h"
#include "progress/AchievementConfig.h"
#include "progress/AchievementManager.h"
#include "progress/Item_GiftBag.h"
#include "progress/MergeChapterRewardDefinition.h"
#include "progress/TaskGoalsDefinition.h"
#include "progress/TaskGoalsManager.h"
#include "progress/UIPanel_CompleteLevel.h"
#include "progress/UIPanel_Jigsaw.h"
#include "progress/UIPanel_LevelRewards.h"
#include "ui/UISystem.h"

void ProgressSetup::Install() {
  GameConfig::SetLoader(2, "AchievementConfig.Init", [] { AchievementConfig::Init(); });
  GameConfig::SetLoader(2, "TaskGoalsDefinition.Init", [] { TaskGoalsDefinition::Init(); });
  GameConfig::SetLoader(3, "MergeChapterRewardDefinition.LoadDefinition",
                        [] { MergeChapterRewardDefinition::LoadDefinition(); });
  GameConfig::SetLoader(3, "MergeStarRewardDefinition.LoadDefinition",
                        [] { MergeStarRewardDefinition::LoadDefinition(); });

  auto& steps = core::StartupSteps::Get().steps;
  // Stored by name, so running Install again replaces the steps instead of doubling them.
  steps["TaskGoalsManager.LoadData"] = [] { TaskGoalsManager::Instance()->LoadData(); };
  steps["AchievementManager.InitSystem"] = [] { AchievementManager::Instance()->InitSystem(); };
  ProgressHooks::Get().updateAchievement = [](const std::string& kind, int32_t value) {
    AchievementType t = AchievementTypeFromFeeder(kind);
    // A feeder name that maps to no achievement type is ignored.
    if (t != AchievementType::none) AchievementManager::Instance()->UpdateAchievement(static_cast<int32_t>(t), value);
  };
  BoardServices::Get().curOrderLevel = [] { return TaskGoalsManager::Instance()->curLevelIndex; };

  // The board panel's order strip and finish button.
  auto& bp = BoardPanelLinks::Get();
  bp.returnSortTask = [] { return TaskGoalsManager::Instance()->ReturnSortTask(); };
  bp.leftTaskIdList = [] { return TaskGoalsManager::Instance()->leftTaskIdList; };
  bp.isCompleteAllChapter = [] { return TaskGoalsManager::Instance()->IsCompleteAllChapter; };
  // On false `out` is left as it was, so the caller must test the result before using it.
  bp.taskDefinition = [](const std::string& id, PanelTaskDefinition& out) {
    auto def = TaskGoalsDefinition::Find(id);
    // A closed order is no order: its rewards can't be paid a second time.
    if (!def || !TaskGoalsManager::Instance()->IsTaskOpen(id)) return false;
    out.levelIndex = def->levelIndex;
    out.needItemList = def->needItemList;
    // GetMyReward rather than the raw list: it swaps random entries for real items, and the first
    // call for such an order draws and saves them.
    out.rewardItemList = def->GetMyReward();
    return true;
  };
  bp.removeTaskfromList = [](const std::string& id) { TaskGoalsManager::Instance()->RemoveTaskfromList(id); };
  // True when at least one open order needs the item; ids without a definition are passed over.
  bp.isOrderItem = [](const std::string& item) {
    for (auto& id : TaskGoalsManager::Instance()->leftTaskIdList)
      if (auto def = TaskGoalsDefinition::Find(id))
        for (auto& need : def->needItemList)
          if (need.ShowRewardPrefabName() == item) return true;
    return false;
  };
  // Filled only while empty, so an opener that was set earlier wins.
  if (!bp.openPanel)
    bp.openPanel = [](const std::string& name) {
      UISystem::Instance()->ShowUI(std::make_shared<UIPanelDataBase>(name, UIShowLayer::Popup));
    };
}

// Install doesn't call this, so start-up code has to run both.
void ProgressSetup::RegisterScripts() {
  Item_GiftBag::Register();
  UIPanel_LevelRewards::Register();
  UIPanel_StarRewards::Register();
  UIPanel_CompleteLevel::Register();
  UIPanel_Jigsaw::Register();
}
