#include "startup/BranchWiring.h"

#include "core/Resettable.h"
#include "progress/branch/BranchSystem.h"
#include "progress/branch/UI_PagePlay_Slider.h"
#include "progress/daily/UI_Panel_Daily.h"
#include "progress/dungeon/SideBoardLinks.h"
#include "shell/Page_Play.h"
#include "shell/ShellNeighbours.h"

void BranchWiring::Install() {
  auto& n = ShellNeighbours::Get();
  n.branchIsOpen = [] { return BranchSystem::Instance()->GetIsOpen(); };
  n.branchSliderCheckRefreshUI = [] {
    if (auto& f = UI_PagePlay_Slider::refreshAction()) f();
  };
  n.branchLastRewardCount = [] { return BranchSystem::Instance()->LastRewardList.size(); };
  // The strip tells the play page when it shows or hides.
  static engine::Subscription relay;
  static bool registered = false;
  core::EnsureReset(&relay, registered, [] { relay = {}; });
  relay = UI_PagePlay_Slider::checkIsHasSlider().Add([](bool shown) { Page_Play::checkIsHasSlider().Invoke(shown); });

  // The dungeon page's branch cell and the end-of-season consolation popup.
  auto& side = SideBoardLinks::Get();
  side.branchBoard = [] { return static_cast<int32_t>(BranchSystem::Instance()->SeasonBoard()); };
  side.branchIsOpen = [] { return BranchSystem::Instance()->GetIsOpen(); };
  side.branchIsActive = [] { return BranchSystem::Instance()->IsActive(); };
  side.branchClaimedAllTask = [] { return BranchSystem::Instance()->ClaimedAllTask(); };
  side.branchUnlockLevel = [] { return BranchSystem::Instance()->Remote_UnlockLevel; };
  side.branchEndTime = [] { return BranchSystem::Instance()->Branch_EndTime; };
  side.branchEnterGame = [] { BranchSystem::Instance()->EnterGame(); };
  static engine::Subscription seasonRelay, resetRelay;
  static bool seasonRegistered = false;
  core::EnsureReset(&seasonRelay, seasonRegistered, [] {
    seasonRelay = {};
    resetRelay = {};
  });
  seasonRelay = BranchSystem::Instance()->RefreshBranchEvent.Add([] { SideBoardLinks::Get().refreshBranchEvent.Invoke(); });
  resetRelay = BranchSystem::Instance()->refreshByReset.Add([] { SideBoardLinks::Get().refreshBranchEvent.Invoke(); });
  auto& end = DailyPanelBranchEnd::Get();
  end.lastRewardList = [] { return BranchSystem::Instance()->LastRewardList; };
  end.guaranteedRewards = [] { return BranchSystem::Instance()->GuaranteedRewards; };
  end.lastTitleKey = [] {
    const BranchControlDefinition* row = BranchSystem::Instance()->GetLastBranchControl();
    return row ? row->Title : std::string();
  };
}
