#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>
#include <vector>

#include "GameTestSupport.h"
#include "board/model/BoardServices.h"
#include "board/model/MergeLevelManager.h"
#include "board/model/RewardBoxManager.h"
#include "board/view/BoardViewServices.h"
#include "core/AudioHooks.h"
#include "core/PlatformHooks.h"
#include "core/StartupSteps.h"
#include "engine/Debug.h"
#include "board/panels/BoardPanelLinks.h"
#include "game/BoardHooks.h"
#include "game/BoardPanelHooks.h"
#include "game/EventsHooks.h"
#include "game/GameLoader.h"
#include "game/GameManager.h"
#include "game/PlayerData.h"
#include "game/ProgressHooks.h"
#include "game/PromoHooks.h"
#include "game/ShellHooks.h"
#include "game/ShopHooks.h"
#include "game/TutorialHooks.h"
#include "progress/branch/FestivalLinks.h"
#include "progress/ProgressLinks.h"
#include "progress/daily/UI_Panel_Daily.h"
#include "progress/dungeon/SideBoardLinks.h"
#include "progress/collection/DailyTaskLinks.h"
#include "promo/PromoLinks.h"
#include "shell/ShellNeighbours.h"
#include "social/LeagueManager.h"
#include "social/MailSystem.h"
#include "shell/cloud/CloudSystem.h"
#include "sdk/PushNotificationSystem.h"
#include "sdk/SdkHooks.h"
#include "startup/GameBoot.h"
#include "ui/UIHooks.h"
#include "ui/UINeighbours.h"

namespace kastel::test {
namespace {

// The subsystems built so far. Whoever builds one adds it here and fills its slots at start-up.
// An owner named "x/part" is a piece of subsystem x that is built on its own.
const std::set<std::string> kBuilt = {"core",      "sdk",      "ui",       "game",         "board",
                                        "board/view", "board/play", "board/panels", "progress", "tutorial",
                                        "shell/menu", "collection book", "cloud save", "progress/daily",
                                        "progress/dungeon", "shop/stock", "shop/billing", "shop/page",
                                        "progress/branch", "promo", "shop/ads", "social"};

struct Slot {
  const char* name;
  const char* owner;
  std::function<bool()> filled;
};

#define SLOT(expr, owner) Slot{#expr, owner, [] { return static_cast<bool>(expr); }}
#define STEP(name, owner) Slot{name, owner, [] { return core::StartupSteps::Has(name); }}

std::vector<Slot> Table() {
  return {
      SLOT(core::AudioHooks::Get().playEffect, "core"),
      SLOT(core::AudioHooks::Get().playBGM, "core"),
      SLOT(core::AudioHooks::Get().haptic, "core"),
      SLOT(core::AudioHooks::Get().setHapticsActive, "core"),
      SLOT(core::PlatformHooks::Get().unloadUnusedAssets, "core"),
      SLOT(core::PlatformHooks::Get().logErrorToNative, "sdk"),
      SLOT(core::PlatformHooks::Get().getConfigValue, "sdk"),
      SLOT(core::PlatformHooks::Get().firebaseID, "sdk"),
      SLOT(core::PlatformHooks::Get().lastCacheFirebaseID, "sdk"),
      SLOT(core::PlatformHooks::Get().musicOn, "game"),
      SLOT(core::PlatformHooks::Get().effectOn, "game"),
      SLOT(UIHooks::Get().isShowBannerAD, "game"),
      SLOT(UIHooks::Get().bottomAdaptY, "game"),
      SLOT(UIHooks::Get().setNotchAdaptY, "game"),
      SLOT(PlayerData::linkedProviders().isLinked, "game"),
      SLOT(PlayerData::linkedProviders().displayName, "game"),
      SLOT(Torvel::SdkHooks::Get().pushNotification, "sdk"),
      SLOT(Torvel::SdkHooks::Get().initPushNotification, "sdk"),
      SLOT(Torvel::SdkHooks::Get().signInAuto, "sdk"),
      SLOT(Torvel::SdkHooks::Get().tryUploadToFirestoreData, "cloud save"),
      SLOT(Torvel::SdkHooks::Get().uploadActivityData, "events"),
      SLOT(PushNotificationSystem::sources().recoveryEnergySeconds, "game"),
      SLOT(PushNotificationSystem::sources().chargeOverSeconds, "board"),
      SLOT(PushNotificationSystem::sources().boxOpenSeconds, "board"),
      SLOT(PushNotificationSystem::sources().branchIsOpen, "progress/branch"),
      SLOT(PushNotificationSystem::sources().branchEndTime, "progress/branch"),
      SLOT(PushNotificationSystem::sources().dailyNoComplete, "progress/daily"),
      SLOT(PushNotificationSystem::sources().dailyType, "progress/daily"),
      SLOT(BoardServices::Get().getConfig, "game"),
      SLOT(BoardServices::Get().utcNow, "game"),
      SLOT(BoardServices::Get().isBattlePassPaid, "game"),
      SLOT(BoardServices::Get().isTutorialRunning, "game"),
      SLOT(BoardServices::Get().discoveryState, "game"),
      SLOT(BoardServices::Get().updateAchievement, "game"),
      SLOT(BoardServices::Get().invokeRefreshEvent, "ui"),
      SLOT(BoardServices::Get().trackEvent, "sdk"),
      SLOT(BoardServices::Get().trackEngagementTime, "sdk"),
      SLOT(BoardServices::Get().showMergePanel, "board/panels"),
      SLOT(BoardServices::Get().setMainViewAnimation, "shell/menu"),
      SLOT(BoardViewServices::Get().showEnergyPopup, "shell/menu"),
      SLOT(BoardServices::Get().tryNewDiscoveryItem, "game"),
      SLOT(BoardServices::Get().haptic, "core"),
      SLOT(BoardServices::Get().localize, "core"),
      SLOT(BoardServices::Get().instantiateAsset, "core"),
      SLOT(BoardServices::Get().buildItemView, "board/view"),
      SLOT(BoardServices::Get().currentController, "board/play"),
      SLOT(BoardHooks::Get().saveCurrentMap, "board"),
      SLOT(BoardHooks::Get().addRewardItem, "board"),
      SLOT(BoardHooks::Get().savedMainBoard, "board"),
      SLOT(BoardHooks::Get().currentLevelType, "board"),
      SLOT(BoardHooks::Get().isBoardItem, "board"),
      SLOT(BoardHooks::Get().isDailyActive, "board"),
      SLOT(BoardHooks::Get().commitByQuitGame, "board/play"),
      SLOT(BoardHooks::Get().discoveryState, "collection book"),
      SLOT(BoardHooks::Get().recordDiscovery, "collection book"),
      SLOT(BoardPanelLinks::Get().isDailyTaskItem, "collection book"),
      SLOT(ShellNeighbours::Get().collectionClaimableCount, "collection book"),
      SLOT(ShellNeighbours::Get().collectionPageEntered, "collection book"),
      SLOT(ShellNeighbours::Get().leagueIsShowRedPoint, "social"),
      SLOT(ShellNeighbours::Get().leagueHasLeague, "social"),
      SLOT(ShellNeighbours::Get().leagueEnergyGiftCount, "social"),
      SLOT(ShellNeighbours::Get().leagueRequestMyself, "social"),
      SLOT(ShellNeighbours::Get().leagueSetCurrentPage, "social"),
      SLOT(ShellNeighbours::Get().leagueSetInGuide, "social"),
      SLOT(ShellNeighbours::Get().showEmailCount, "social"),
      SLOT(Torvel::Mail::MailSystem::grantGift(), "social"),
      SLOT(DailyTaskLinks::Get().openEnergyPopup, "collection book"),
      SLOT(DailyTaskLinks::Get().refreshDailyTaskRedPoint, "collection book"),
      SLOT(DailyTaskLinks::Get().totalExp, "events"),
      SLOT(DailyTaskLinks::Get().curExpLevel, "events"),
      SLOT(DailyTaskLinks::Get().maxStage, "events"),
      SLOT(DailyTaskLinks::Get().stageRow, "events"),
      SLOT(DailyTaskLinks::Get().addExpByCompleteDailyTask, "events"),
      SLOT(DailyTaskLinks::Get().hasRewardCanClaim, "events"),
      SLOT(DailyTaskLinks::Get().seasonFinishDate, "events"),
      SLOT(BoardPanelHooks::Get().isMergePanelActive, "board/panels"),
      SLOT(BoardPanelHooks::Get().showMainBoard, "board/panels"),
      SLOT(BoardPanelHooks::Get().mergePanelNeedleCounter, "board/panels"),
      SLOT(BoardPanelHooks::Get().mergePanelLoveCounter, "board/panels"),
      SLOT(BoardPanelHooks::Get().mergePanelBranchCounter, "board/panels"),
      SLOT(BoardPanelHooks::Get().mergePanelSpawnButton, "board/panels"),
      SLOT(BoardPanelHooks::Get().mergePanelObjectActive, "board/panels"),
      SLOT(BoardPanelHooks::Get().mergePanelHasComponent, "board/panels"),
      SLOT(BoardPanelHooks::Get().refreshSelectItemInfo, "board/panels"),
      SLOT(ProgressHooks::Get().updateAchievement, "progress"),
      SLOT(ProgressHooks::Get().refreshTaskItem, "board/panels"),
      SLOT(ShopHooks::Get().addSavingPot, "shop"),
      SLOT(ShopHooks::Get().locateShopCoinsOrGems, "shop/page"),
      SLOT(ShopHooks::Get().openInternalShop, "shop/page"),
      SLOT(ShopHooks::Get().refreshShopAction, "shop/stock"),
      SLOT(UINeighbours::refreshShopAction, "shop/page"),
      SLOT(ShopHooks::Get().monthlyCardPack, "shop/page"),
      SLOT(ShopHooks::Get().refreshMonthlyCardButtons, "shop/page"),
      SLOT(ShopHooks::Get().cycleGift2Claim, "shop"),
      SLOT(ShopHooks::Get().cycleGift3Claim, "shop"),
      SLOT(ShopHooks::Get().canShowEnergyAd, "shop/ads"),
      SLOT(ShellNeighbours::Get().canShowADNormal, "shop/ads"),
      SLOT(ShellNeighbours::Get().leftWatchADTime, "shop/ads"),
      SLOT(ShellNeighbours::Get().playAd, "shop/ads"),
      SLOT(BoardPanelLinks::Get().canShowADNormal, "shop/ads"),
      SLOT(BoardPanelLinks::Get().playAd, "shop/ads"),
      SLOT(BoardPanelLinks::Get().tryPlayInterstitialAD, "shop/ads"),
      SLOT(ProgressLinks::Get().tryPlayInterstitialAD, "shop/ads"),
      SLOT(ProgressLinks::Get().canShowADNormal, "shop/ads"),
      SLOT(ProgressLinks::Get().playAd, "shop/ads"),
      SLOT(ShellNeighbours::Get().coinsRandomBagList, "shop/stock"),
      SLOT(ShellNeighbours::Get().removeCoinsRandomBag, "shop/stock"),
      SLOT(ShellNeighbours::Get().tryMakePurchase, "shop/billing"),
      SLOT(EventsHooks::Get().isBattlePassPaid, "events"),
      SLOT(EventsHooks::Get().battlePassBought, "events"),
      SLOT(EventsHooks::Get().addDailyLoveScore, "progress/daily"),
      SLOT(EventsHooks::Get().addDungeonScore, "progress/dungeon"),
      SLOT(EventsHooks::Get().addBranchPoint, "progress/branch"),
      SLOT(EventsHooks::Get().isBranchTaskPanelActive, "progress/branch"),
      SLOT(EventsHooks::Get().branchSlider, "progress/branch"),
      SLOT(EventsHooks::Get().branchSliderRefreshUI, "progress/branch"),
      SLOT(EventsHooks::Get().branchSliderDoAniIN, "progress/branch"),
      SLOT(EventsHooks::Get().branchSliderDoAniOut, "progress/branch"),
      SLOT(BoardPanelLinks::Get().currentBranchTasks, "progress/branch"),
      SLOT(BoardPanelLinks::Get().branchTaskDefinition, "progress/branch"),
      SLOT(BoardPanelLinks::Get().completeBranchTask, "progress/branch"),
      SLOT(BoardPanelLinks::Get().claimedAllBranchTask, "progress/branch"),
      SLOT(ShellNeighbours::Get().branchIsOpen, "progress/branch"),
      SLOT(ShellNeighbours::Get().branchSliderCheckRefreshUI, "progress/branch"),
      SLOT(ShellNeighbours::Get().branchLastRewardCount, "progress/branch"),
      SLOT(FestivalLinks::Get().isFestivalOpen, "events"),
      SLOT(FestivalLinks::Get().isActive, "events"),
      SLOT(FestivalLinks::Get().festivalEndTime, "events"),
      SLOT(FestivalLinks::Get().curTaskList, "events"),
      SLOT(FestivalLinks::Get().completeTaskById, "events"),
      SLOT(FestivalLinks::Get().curScore, "events"),
      SLOT(FestivalLinks::Get().canClaimRewardCount, "events"),
      SLOT(FestivalLinks::Get().isRewardClaimed, "events"),
      SLOT(FestivalLinks::Get().claimReward, "events"),
      SLOT(FestivalLinks::Get().rewardsList, "events"),
      SLOT(FestivalLinks::Get().setFestivalSkin, "events"),
      SLOT(FestivalLinks::Get().refreshFestival, "events"),
      SLOT(PromoHooks::Get().loadingPromotion, "promo"),
      SLOT(PromoHooks::Get().loadingPromotionGetApp, "promo"),
      SLOT(ShellNeighbours::Get().inAppMessage, "promo"),
      SLOT(ShellNeighbours::Get().crossPromotion, "promo"),
      SLOT(PromoLinks::Get().showLoginTip, "cloud save"),
      SLOT(PromoLinks::Get().cycleGiftConfigState, "events"),
      SLOT(PromoLinks::Get().cycleGiftState, "events"),
      SLOT(PromoLinks::Get().cycleGiftHasGift, "events"),
      SLOT(PromoLinks::Get().cycleGiftSaveNewPack, "events"),
      SLOT(PromoLinks::Get().crossPromotionState, "events"),
      SLOT(PromoLinks::Get().crossPromotionHasPromotion, "events"),
      SLOT(PromoLinks::Get().crossPromotionIsPromotionAppID, "events"),
      SLOT(PromoLinks::Get().crossPromotionSaveNewPromotion, "events"),
      SLOT(PromoLinks::Get().crossPromotionIconUrl, "events"),
      SLOT(PromoLinks::Get().crossPromotionBgUrl, "events"),
      SLOT(PromoLinks::Get().crossPromotionBannerUrl, "events"),
      SLOT(PromoLinks::Get().crossPromotionPackageID, "events"),
      SLOT(PromoLinks::Get().crossPromotionPackageName, "events"),
      SLOT(PromoLinks::Get().crossPromotionCheckInstalled, "events"),
      SLOT(PromoLinks::Get().crossPromotionClaimed, "events"),
      SLOT(PromoLinks::Get().crossPromotionEndDate, "events"),
      SLOT(PromoLinks::Get().crossPromotionTryClaimRewards, "events"),
      SLOT(PromoLinks::Get().crossPromotionOpenUrl, "events"),
      SLOT(PromoLinks::Get().crossPromotionInstalledRewards, "events"),
      SLOT(PromoLinks::Get().crossPromotionConfiguredApps, "events"),
      SLOT(PromoLinks::Get().crossPromotionGetMoreGameApp, "events"),
      SLOT(TutorialHooks::Get().isTutoring, "tutorial/guide"),
      SLOT(TutorialHooks::Get().runTutorWithName, "tutorial/guide"),
      SLOT(ShellHooks::Get().isShopPageShown, "shell/menu"),
      SLOT(ShellHooks::Get().hasTopResourceBar, "shell/menu"),
      SLOT(ShellHooks::Get().setCoinValue, "shell/menu"),
      SLOT(ShellHooks::Get().setGemValue, "shell/menu"),
      SLOT(ShellHooks::Get().setEnergyValue, "shell/menu"),
      SLOT(ShellHooks::Get().setNeedleValue, "shell/menu"),
      SLOT(ShellHooks::Get().setExperienceValue, "shell/menu"),
      SLOT(ShellHooks::Get().topBarIcon, "shell/menu"),
      SLOT(ShellHooks::Get().refreshTopAction, "board/panels"),
      SLOT(ShellHooks::Get().mainMenuPlayIcon, "shell/menu"),
      SLOT(ShellHooks::Get().showTopNoticeBarADReady, "shell/menu"),
      SLOT(ShellHooks::Get().showRewardsPopup, "shell/menu"),
      SLOT(ShellHooks::Get().openExitGame, "shell"),
      SLOT(ProgressLinks::Get().tryInitDailyActiveSystem, "progress/daily"),
      SLOT(ProgressLinks::Get().checkDungeon, "progress/dungeon"),
      SLOT(ProgressLinks::Get().initLeagueManager, "social"),
      SLOT(BoardPanelLinks::Get().boardGoals, "progress/dungeon"),
      SLOT(SideBoardLinks::Get().setReturnPage, "progress/dungeon"),
      SLOT(SideBoardLinks::Get().branchBoard, "progress/branch"),
      SLOT(SideBoardLinks::Get().branchIsOpen, "progress/branch"),
      SLOT(SideBoardLinks::Get().branchIsActive, "progress/branch"),
      SLOT(SideBoardLinks::Get().branchClaimedAllTask, "progress/branch"),
      SLOT(SideBoardLinks::Get().branchEndTime, "progress/branch"),
      SLOT(SideBoardLinks::Get().branchEnterGame, "progress/branch"),
      SLOT(SideBoardLinks::Get().festivalIsOpen, "events"),
      SLOT(SideBoardLinks::Get().festivalIsActive, "events"),
      SLOT(SideBoardLinks::Get().festivalClaimedAll, "events"),
      SLOT(SideBoardLinks::Get().festivalEndTime, "events"),
      SLOT(DailyPanelBranchEnd::Get().lastRewardList, "progress/branch"),
      SLOT(DailyPanelBranchEnd::Get().guaranteedRewards, "progress/branch"),
      SLOT(DailyPanelBranchEnd::Get().lastTitleKey, "progress/branch"),
      SLOT(CloudSystem::downloadActivityData(), "events"),
      SLOT(CloudSystem::reinitActivities(), "events"),
      // Named start-up steps, in the loader's order.
      STEP("SDKHelper.Instance", "sdk"),
      STEP("GameActionManager.InitWhenEngineStart", "tutorial"),
      STEP("LanguageManager.SelectStartupLanguage", "core"),
      STEP("UI_MainMenu.InitUI", "shell/menu"),
      STEP("FirebaseSystem.InitSystem", "sdk"),
      STEP("FirebaseSystem.SetCheckCloudDataFinish:false", "sdk"),
      STEP("CloudSystem.ForceDownloadCloudData", "cloud save"),
      STEP("CloudSystem.JustifyFirestorePlayerData:auto", "cloud save"),
      STEP("CloudSystem.JustifyFirestorePlayerData:manual", "cloud save"),
      STEP("InterstitialADManager.TryPlayInterstitialAD:openGame", "shop/ads"),
      STEP("UIPanel_TopBanner.refreshBanner", "shell/menu"),
      STEP("UI_TutorManager.Instance", "tutorial/guide"),
      STEP("Black_Board.CheckBlockAccountData", "cloud save"),
      STEP("Billing.QueryOrder", "shop/billing"),
      STEP("FirebaseSystem.ReadFirestoreAsync:black_board", "cloud save"),
      STEP("CrossPromotionADSystem.InitSystem", "promo"),
      STEP("AdManager.ManualEnterMergePanel", "shop/ads"),
      STEP("UIPanel_TransitionAnimation.needTween:false", "shell/menu"),
      STEP("RewardBoxManager.LoadData", "board"),
      STEP("BookSaveSystem.LoadData", "collection book"),
      STEP("StoreManager.LoadData", "board"),
      STEP("TaskGoalsManager.LoadData", "progress"),
      STEP("GiftPackageManager.ManagerInit", "shop"),
      STEP("InterstitialADManager.Init", "shop/ads"),
      STEP("DungeonSystem.InitDungeonSystem", "progress/dungeon"),
      STEP("BranchSystem.InitBranchSystem", "progress/branch"),
      STEP("ChooseSkinSystem.InitSystem", "events"),
      STEP("RemoteGiftSystem.InitRemoteGiftSystem", "promo"),
      STEP("FestivalSystem.InitSystem", "events"),
      STEP("BattlePassSystem.InitSystem", "events"),
      STEP("ShopSystem.InitSystem", "shop/stock"),
      STEP("DailyActiveSystem.TryInitDailyActiveSystem", "progress/daily"),
      STEP("AssetSystem.PreloadMergeItems", "board/view"),
      STEP("UI_MainMenu.CheckActivityOpen", "shell/menu"),
      STEP("MailSystem.InitSystem", "social"),
      STEP("ActivitySystem.InitSystemAsync", "events"),
      STEP("InAppMessageSystem.InitSystem", "promo"),
      STEP("Activity_CycleGift3.InitActivity", "shop"),
      STEP("LeagueManager.InitLeagueManager", "social"),
      STEP("SavingPotManager.Init", "shop"),
      STEP("CombinatieGiftManager.Init", "shop"),
      // Steps run outside the start-up: the cloud restore closes the tutorial.
      STEP("UI_TutorManager.CloseTutor", "tutorial/guide"),
  };
}

class BootWiringTest : public GameTest {};

// After a full start-up on a fresh profile, a slot is filled exactly when its owner is built: an
// owner that forgot a slot, or a slot filled by someone who does not own it, fails here.
TEST_F(BootWiringTest, EverySlotOfABuiltOwnerIsFilledAndOnlyThose) {
  GameBoot::Start();
  ASSERT_TRUE(RunUntil([] { return GameLoader::IsLoadingFinish; }, 60, 1.0 / 30.0));
  for (const Slot& s : Table()) {
    bool built = kBuilt.count(s.owner) > 0;
    EXPECT_EQ(s.filled(), built) << s.name << " (owner " << s.owner << (built ? ", built)" : ", not built yet)");
  }
}

// The loader says what it waits for: on a fresh profile the sign-in answers "NeedCheckCloudData" and
// the account check waits for the step that answer hands it to.
TEST_F(BootWiringTest, TheLoaderLogsWhatItWaitsFor) {
  std::vector<std::string> lines;
  auto sub = engine::Debug::logMessageReceived().Add(
      [&](engine::LogType, const std::string& m) { lines.push_back(m); });
  GameBoot::Start();
  ASSERT_TRUE(RunUntil([] { return GameLoader::IsLoadingFinish; }, 60, 1.0 / 30.0));
  auto said = [&](const std::string& part) {
    for (auto& l : lines)
      if (l.find(part) != std::string::npos) return true;
    return false;
  };
  EXPECT_TRUE(said("[GameLoader] waiting for the asset catalogue"));
  EXPECT_TRUE(said("[GameLoader] waiting for the account check"));
  if (!core::StartupSteps::Has("CloudSystem.JustifyFirestorePlayerData:auto"))
    EXPECT_TRUE(said("\"NeedCheckCloudData\" and the step CloudSystem.JustifyFirestorePlayerData:auto is not registered"));
}

// A granted board item reaches its board's reward box: item kinds are reward keys.
TEST_F(BootWiringTest, AGrantedBoardItemReachesTheRewardBox) {
  GameBoot::Start();
  ASSERT_TRUE(RunUntil([] { return GameLoader::IsLoadingFinish; }, 60, 1.0 / 30.0));
  GameManager::Instance()->GiveRewardItemNoAni({{"Desserts_1", 2}, {"NoSuchThing", 1}}, "mail",
                                               GameManager::kMainLine);
  EXPECT_EQ(RewardBoxManager::Instance().rewardItemDic[MergeLevelType::mainLine],
            (std::vector<std::string>{"Desserts_1", "Desserts_1"}));
}

}  // namespace
}  // namespace kastel::test
