/*
 * Fills tables of callbacks through which board, side-board and progress code reach the festival
 * system by plain board number. The festival doors turn the number into a MergeLevelType and ask
 * the singleton at call time, capturing nothing, so they can be installed before festival data
 * exists. The two start-up steps are only stored here under their names; windows and records
 * appear once those steps run, and until then lookups meet empty maps. Refresh requests from both
 * sides end in one function that raises two events.
 */
#include "events/festival/FestivalSetup.h"

#include "core/StartupSteps.h"
#include "events/festival/CombinatieGiftManager.h"
#include "events/festival/FestivalSystem.h"
#include "events/festival/SpinWheel.h"
#include "events/festival/UIPanel_CombinatieGift.h"
#include "events/festival/UIPanel_FestivalRedeem.h"
#include "game/GameConfig.h"
#include "game/SkinHooks.h"
#include "progress/ProgressLinks.h"
#include "progress/branch/FestivalLinks.h"
#include "progress/dungeon/SideBoardLinks.h"

namespace {
// The number is not checked here; a board without a festival gets the system's answer for a
// missing window or record.
MergeLevelType T(int32_t board) {
  return static_cast<MergeLevelType>(board);
}
FestivalSystem& F() {
  return FestivalSystem::Instance();
}

// Festival listeners hear the refresh first, then the side board's, which keeps an event of its
// own.
void RaiseRefresh() {
  F().refreshFestival.Invoke();
  SideBoardLinks::Get().refreshFestival.Invoke();
}
}  // namespace

void FestivalSetup::RegisterScripts() {
  UIPanel_FestivalRedeem::Register();
  FestivalRewardItem::Register();
  UIPanel_CombinatieGift::Register();
  Item_CombinatieGift::Register();
  UIIcon_SpinWheel::Register();
  UI_Spin_Item::Register();
}

void FestivalSetup::Install() {
  GameConfig::SetLoader(3, "FestivalRewardDefinition.LoadDefinition",
                        [] { FestivalRewardDefinition::LoadDefinition(); });
  auto& steps = core::StartupSteps::Get().steps;
  steps["FestivalSystem.InitSystem"] = [] { F().InitSystem(); };
  // Its own failures are logged inside: the chain that runs it goes on.
  steps["CombinatieGiftManager.Init"] = [] { CombinatieGiftManager::Instance().Init(); };
  CombinatieGiftManager::WatchPurchases();

  auto& f = FestivalLinks::Get();
  f.isFestivalOpen = [](int32_t b) { return F().IsFestivalOpen(T(b)); };
  f.isActive = [](int32_t b) { return F().IsActive(T(b)); };
  f.festivalEndTime = [](int32_t b) { return F().GetFestivalEndTime(T(b)); };
  f.curTaskList = [](int32_t b) { return F().ReturnCurTaskListByType(T(b)); };
  f.completeTaskById = [](int32_t b, const std::string& id) { F().CompleteTaskById(T(b), id); };
  f.curScore = [](int32_t b) { return F().ReturnCurScore(T(b)); };
  f.canClaimRewardCount = [](int32_t b) { return F().GetCanClaimRewardCount(T(b)); };
  f.isRewardClaimed = [](int32_t b, int32_t goal, bool gem) { return F().IsRewardClaimed(T(b), goal, gem); };
  f.claimReward = [](int32_t b, int32_t goal, bool gem) { return F().ClaimReward(T(b), goal, gem); };
  f.rewardsList = [](int32_t b) { return F().GetRewardsList(T(b)); };
  f.setFestivalSkin = [](int32_t b) { SkinHooks::Get().setFestivalSkin(b); };
  f.refreshFestival = [] { RaiseRefresh(); };

  auto& side = SideBoardLinks::Get();
  side.festivalIsOpen = [](int32_t b) { return F().IsFestivalOpen(T(b)); };
  side.festivalIsActive = [](int32_t b) { return F().IsActive(T(b)); };
  // Counts the free track only; unclaimed luxury rewards do not hold this back.
  side.festivalClaimedAll = [](int32_t b) { return F().HasClaimAllReward(T(b)); };
  side.festivalEndTime = [](int32_t b) { return F().GetFestivalEndTime(T(b)); };

  ProgressLinks::Get().refreshFestival = [] { RaiseRefresh(); };
}
