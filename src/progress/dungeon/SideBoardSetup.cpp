/*
 * Connects the daily event and the dungeons to the rest of the game by filling tables of
 * callbacks; almost nothing runs here at once. Install registers loaders, named start-up steps,
 * the handler for the "love" reward, and the answers that the board view, the progress links and
 * the push notifications ask for. The callbacks look up their system or definition when called, so
 * they see the state of that moment. RegisterScripts is separate and makes the panel and cell
 * scripts known to the engine.
 */
#include "progress/dungeon/SideBoardSetup.h"

#include "board/model/MergeLevelManager.h"
#include "board/panels/BoardPanelLinks.h"
#include "board/view/BoardViewServices.h"
#include "core/StartupSteps.h"
#include "engine/Transform.h"
#include "game/BoardPanelHooks.h"
#include "game/EventsHooks.h"
#include "game/GameConfig.h"
#include "game/GameManager.h"
#include "game/PlayerData.h"
#include "game/ProgressHooks.h"
#include "game/RewardKinds.h"
#include "game/TimeManager.h"
#include "progress/ProgressLinks.h"
#include "progress/branch/BranchDefinitions.h"
#include "progress/branch/BranchSystem.h"
#include "progress/branch/FestivalLinks.h"
#include "progress/daily/DailyActiveSystem.h"
#include "progress/daily/DailyDefinition.h"
#include "progress/daily/UI_Panel_Daily.h"
#include "progress/dungeon/DungeonSystem.h"
#include "progress/dungeon/Page_Dungeon.h"
#include "progress/dungeon/UIPanel_DungeonTask.h"
#include "sdk/PushNotificationSystem.h"

void SideBoardSetup::RegisterScripts() {
  UIPanel_DungeonTask::Register();
  UI_Panel_Daily::Register();
  DailyItem::Register();
  DailyGoItem::Register();
  Page_Dungeon::Register();
}

void SideBoardSetup::Install() {
  GameConfig::SetLoader(2, "DungeonDefinition.LoadDungeonDefinitions",
                        [] { DungeonDefinition::LoadDungeonDefinitions(); });
  GameConfig::SetLoader(2, "DailyDefinition.LoadDailyDefinitions", [] { DailyDefinition::LoadDailyDefinitions(); });
  auto& steps = core::StartupSteps::Get().steps;
  // Steps are stored under their names, so a renamed key no longer matches whatever runs the step
  // by that name.
  steps["DungeonSystem.InitDungeonSystem"] = [] { DungeonSystem::Instance()->InitDungeonSystem(); };
  steps["DailyActiveSystem.TryInitDailyActiveSystem"] = [] {
    DailyActiveSystem::Instance()->TryInitDailyActiveSystem();
  };

  // "love": the score of the daily board in play, or of the dungeon board.
  RewardKinds::Register("love", "progress/dungeon", [](const RewardGrant& g) {
    // The board is read when the reward is granted, so the score goes to the board in play at that
    // time. Every board that is not a daily one is passed on to the dungeon score.
    MergeLevelType board = MergeLevelManager::Instance().CurrentLevelType;
    if (MergeLevelManager::IsDailyActive(board))
      DailyActiveSystem::Instance()->AddDailyLoveScore(g.reward.num);
    else
      DungeonSystem::Instance()->AddDungeonScore(board, g.reward.num);
    // The score is already added at this point; a closed board panel skips only the display.
    if (!BoardPanelHooks::Get().isMergePanelActive()) return;
    engine::Transform* counter = BoardPanelHooks::Get().mergePanelLoveCounter();
    // With no flight, or no counter to fly to, the task item is refreshed directly instead.
    if (!g.needFly || !counter) {
      ProgressHooks::Get().refreshTaskItem();
    } else {
      // The flight ends later, so the callback holds the counter through a Ref and checks that the
      // game manager still exists before bouncing it.
      g.FlyTo(
          counter,
          [c = engine::Ref<engine::Transform>(counter)] {
            if (GameManager::Exists()) GameManager::Instance()->CounterBounce(c.get());
          },
          0);
    }
  });

  auto& p = ProgressLinks::Get();
  p.tryInitDailyActiveSystem = [] { DailyActiveSystem::Instance()->TryInitDailyActiveSystem(); };
  p.checkDungeon = [] { DungeonSystem::Instance()->CheckDungeon(); };

  BoardPanelLinks::Get().boardGoals = [](int32_t lt, std::vector<MergeRewardItem>& score,
                                         std::vector<MergeRewardItem>& goals) {
    // The daily table is tried before the dungeon table, and a board found in neither returns
    // false with both output lists untouched. A daily definition has one score, wrapped here into
    // a list of one; a dungeon's score is a list already.
    auto t = static_cast<MergeLevelType>(lt);
    if (const DailyDefinition* d = DailyDefinition::Find(t)) {
      score = {d->Score};
      goals = d->AmiMergeItems;
      return true;
    }
    if (const DungeonDefinition* d = DungeonDefinition::Find(t)) {
      score = d->Score;
      goals = d->AmiMergeItems;
      return true;
    }
    return false;
  };

  // The order check mark on a side board's item: it is the shown item of something the board still
  // wants (an open branch or festival task, the daily event's or the dungeon's goal).
  BoardViewServices::Get().isSideBoardGoalItem = [](MergeLevelType kind, const std::string& itemName) {
    // Items are matched by the name of the prefab they are shown as, not by the reward's own name.
    auto wants = [&](const std::vector<MergeRewardItem>& items) {
      for (const auto& item : items)
        if (item.ShowRewardPrefabName() == itemName) return true;
      return false;
    };
    if (MergeLevelManager::IsBranch(kind) || MergeLevelManager::IsFestivalBranch(kind)) {
      // The list is taken by value, so the loop walks its own copy of the open task ids.
      const std::vector<std::string> open = MergeLevelManager::IsBranch(kind)
                                                ? BranchSystem::Instance()->CurTaskList
                                                : FestivalLinks::Get().curTaskList(static_cast<int32_t>(kind));
      // An id without a definition for this board is skipped, not treated as an error.
      for (const auto& id : open)
        if (const BranchDefinition* task = BranchDefinition::Find(kind, id); task && wants(task->needItemList))
          return true;
      // Branch and festival boards end here and are never looked up in the daily or dungeon
      // tables.
      return false;
    }
    if (MergeLevelManager::IsDailyActive(kind)) {
      const DailyDefinition* daily = DailyDefinition::Find(kind);
      return daily && wants(daily->AmiMergeItems);
    }
    // Any remaining board kind is tried as a dungeon; if it has no definition the answer is false.
    const DungeonDefinition* dungeon = DungeonDefinition::Find(kind);
    return dungeon && wants(dungeon->AmiMergeItems);
  };

  auto& push = PushNotificationSystem::sources();
  // Queried on demand, so a notification sees the daily state at that time and not the one at
  // start-up.
  push.dailyNoComplete = [] { return DailyActiveSystem::Instance()->GetNoComplete(); };
  push.dailyType = [] { return static_cast<int32_t>(DailyActiveSystem::Instance()->Daily_Type); };
}
