/*
 * Fills the hook tables through which the game core and the board panel reach the branch quest, so
 * those callers need no direct link to it. Install sets the three table loaders and the season
 * start-up step, adds two reward kinds and sets the slider, push and board panel callbacks;
 * RegisterScripts makes the prefab components known. The callbacks look up BranchSystem and the
 * slider when called instead of keeping pointers, because either can be rebuilt or absent by then.
 * Task callbacks split by board: branch boards go to BranchSystem, others to FestivalLinks.
 */
#include "progress/branch/BranchSetup.h"

#include <algorithm>

#include "board/model/MergeLevelManager.h"
#include "board/panels/BoardPanelLinks.h"
#include "core/StartupSteps.h"
#include "engine/GameObject.h"
#include "engine/Transform.h"
#include "game/BoardPanelHooks.h"
#include "game/EventsHooks.h"
#include "game/GameConfig.h"
#include "game/GameManager.h"
#include "game/PlayerData.h"
#include "game/ProgressHooks.h"
#include "game/RewardKinds.h"
#include "game/TimeManager.h"
#include "progress/branch/BranchRedeemCell.h"
#include "progress/branch/BranchSystem.h"
#include "progress/branch/Branch_Slider.h"
#include "progress/branch/FestivalLinks.h"
#include "progress/branch/UIPanel_ActiveReward.h"
#include "progress/branch/UIPanel_BranchRedeem.h"
#include "progress/branch/UI_PagePlay_Slider.h"
#include "sdk/PushNotificationSystem.h"
#include "ui/UISystem.h"

void BranchSetup::RegisterScripts() {
  Branch_Slider::Register();
  UI_PagePlay_Slider::Register();
  UIPanel_BranchRedeem::Register();
  BranchRedeemCell::Register();
  BranchRedeemRewardItem::Register();
  UIPanel_ActiveReward::Register();
}

void BranchSetup::Install() {
  GameConfig::SetLoader(3, "BranchControlDefinition.LoadDefinition", [] { BranchControlDefinition::LoadDefinition(); });
  GameConfig::SetLoader(3, "BranchRewardDefinition.LoadDefinition", [] { BranchRewardDefinition::LoadDefinition(); });
  GameConfig::SetLoader(3, "BranchDefinition.Init", [] { BranchDefinition::Init(); });
  // InitBranchSystem reads all three tables, so this step has to run after the loaders above have
  // filled them.
  core::StartupSteps::Get().steps["BranchSystem.InitBranchSystem"] = [] {
    BranchSystem::Instance()->InitBranchSystem();
  };

  // "SubEXP": branch points, on a points branch board in view; "points": the flight to the slider.
  RewardKinds::Register("SubEXP", "progress/branch", [](const RewardGrant& g) {
    int32_t board = static_cast<int32_t>(MergeLevelManager::Instance().CurrentLevelType);
    // branch_SpurLine4..8
    bool pointBranch = board == 18 || board == 20 || board == 21 || board == 22 || board == 25;
    if (!pointBranch || !BoardPanelHooks::Get().isMergePanelActive()) return;
    // Points are credited and saved before the flight starts, so the animation is only display and
    // nothing is lost if it never lands.
    BranchSystem::Instance()->AddBranchPoint(g.reward.num);
    engine::Transform* counter = BoardPanelHooks::Get().mergePanelBranchCounter();
    // Without a flight no landing would show the change, so the task items are refreshed directly.
    if (!g.needFly || !counter) {
      ProgressHooks::Get().refreshTaskItem();
    } else {
      g.FlyTo(
          counter,
          [c = engine::Ref<engine::Transform>(counter)] {
            if (GameManager::Exists()) GameManager::Instance()->CounterBounce(c.get());
          },
          0);
    }
  });
  // No points are credited here: BranchSystem::CompleteTask does that for a task's branch point
  // rewards. While the task panel is on screen there is no flight either.
  RewardKinds::Register("points", "progress/branch", [](const RewardGrant& g) {
    UIPanelBase* panel = nullptr;
    if (UISystem::Instance()->TryGetUI("UIPanel_BranchTask", panel) && panel &&
        panel->gameObject()->activeInHierarchy())
      return;
    Branch_Slider* slider = Branch_Slider::Find();
    engine::Transform* target = slider ? slider->Target() : nullptr;
    g.FlyTo(
        target ? target->position() : engine::Vector3{0, 0, 0},
        [] {
          // Looked up again on landing, since the slider found at take-off may be gone.
          if (Branch_Slider* s = Branch_Slider::Find()) s->DoAniOut();
        },
        0);
  });

  auto& e = EventsHooks::Get();
  e.branchSlider = []() -> engine::Transform* {
    Branch_Slider* s = Branch_Slider::Find();
    return s ? s->Target() : nullptr;
  };
  e.branchSliderRefreshUI = [](bool finished) {
    if (Branch_Slider* s = Branch_Slider::Find()) s->RefreshUI(finished);
  };
  e.branchSliderDoAniIN = [] {
    if (Branch_Slider* s = Branch_Slider::Find()) s->DoAniIN();
  };

  auto& push = PushNotificationSystem::sources();
  push.branchIsOpen = [] { return BranchSystem::Instance()->GetIsOpen(); };
  push.branchEndTime = [] { return BranchSystem::Instance()->Branch_EndTime; };

  auto& bp = BoardPanelLinks::Get();
  bp.currentBranchTasks = [](int32_t levelType) {
    auto t = static_cast<MergeLevelType>(levelType);
    // The festival hook is optional: without it a board that is no branch board lists no tasks.
    if (MergeLevelManager::IsBranch(t)) return BranchSystem::Instance()->CurTaskList;
    auto& f = FestivalLinks::Get().curTaskList;
    return f ? f(levelType) : std::vector<std::string>{};
  };
  // Returns false and leaves out untouched for an unknown id, a branch task not in CurTaskList or
  // a closed festival. Finding the id in the table is not enough, because the table still holds
  // tasks completed earlier.
  bp.branchTaskDefinition = [](int32_t levelType, const std::string& id, PanelTaskDefinition& out) {
    auto t = static_cast<MergeLevelType>(levelType);
    const BranchDefinition* d = BranchDefinition::Find(t, id);
    if (!d) return false;
    // A task that is no longer open pays nothing a second time.
    if (MergeLevelManager::IsBranch(t)) {
      auto& open = BranchSystem::Instance()->CurTaskList;
      if (std::find(open.begin(), open.end(), id) == open.end()) return false;
    } else if (MergeLevelManager::IsFestivalBranch(t) && !FestivalLinks::Get().isFestivalOpen(levelType)) {
      return false;  // the festival has ended: its orders earn nothing
    }
    out.levelIndex = 0;
    out.needItemList = d->needItemList;
    out.rewardItemList = d->rewardItemList;
    return true;
  };
  // Branch boards give false here; only a festival branch board can end this way.
  bp.festivalBoardEnded = [](int32_t levelType) {
    return MergeLevelManager::IsFestivalBranch(static_cast<MergeLevelType>(levelType)) &&
           !FestivalLinks::Get().isFestivalOpen(levelType);
  };
  bp.completeBranchTask = [](int32_t levelType, const std::string& id) {
    if (MergeLevelManager::IsBranch(static_cast<MergeLevelType>(levelType)))
      BranchSystem::Instance()->CompleteTask(id);
    else
      FestivalLinks::Get().completeTaskById(levelType, id);
  };
  bp.claimedAllBranchTask = [] { return BranchSystem::Instance()->ClaimedAllTask(); };
}
