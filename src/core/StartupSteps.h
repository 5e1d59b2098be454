#pragma once
#include <functional>
#include <map>
#include <string>

#include "core/Slots.h"
#include "engine/Routine.h"

namespace core {

// Every named start-up step with its owner, in the loader's order. A step is registered exactly when
// its owner is built (the boot test walks this list); running a name that is not here logs it.
#define KASTEL_STARTUP_STEPS(STEP)                                                                    \
  STEP("SDKHelper.Instance", "sdk")                                                                   \
  STEP("GameActionManager.InitWhenEngineStart", "tutorial")                                           \
  STEP("LanguageManager.SelectStartupLanguage", "core")                                               \
  STEP("UI_MainMenu.InitUI", "shell/menu")                                                            \
  STEP("FirebaseSystem.InitSystem", "sdk")                                                            \
  STEP("FirebaseSystem.SetCheckCloudDataFinish:false", "sdk")                                         \
  STEP("CloudSystem.ForceDownloadCloudData", "cloud save")                                            \
  STEP("CloudSystem.JustifyFirestorePlayerData:auto", "cloud save")                                   \
  STEP("CloudSystem.JustifyFirestorePlayerData:manual", "cloud save")                                 \
  STEP("InterstitialADManager.TryPlayInterstitialAD:openGame", "shop/ads")                            \
  STEP("UIPanel_TopBanner.refreshBanner", "shell/menu")                                               \
  STEP("UI_TutorManager.Instance", "tutorial/guide")                                                  \
  STEP("Black_Board.CheckBlockAccountData", "cloud save")                                             \
  STEP("Billing.QueryOrder", "shop/billing")                                                          \
  STEP("FirebaseSystem.ReadFirestoreAsync:black_board", "cloud save")                                 \
  STEP("CrossPromotionADSystem.InitSystem", "promo")                                                  \
  STEP("AdManager.ManualEnterMergePanel", "shop/ads")                                                 \
  STEP("UIPanel_TransitionAnimation.needTween:false", "shell/menu")                                   \
  STEP("RewardBoxManager.LoadData", "board")                                                          \
  STEP("BookSaveSystem.LoadData", "collection book")                                                  \
  STEP("StoreManager.LoadData", "board")                                                              \
  STEP("TaskGoalsManager.LoadData", "progress")                                                       \
  STEP("GiftPackageManager.ManagerInit", "shop/offers")                                               \
  STEP("DungeonSystem.InitDungeonSystem", "progress/dungeon")                                         \
  STEP("BranchSystem.InitBranchSystem", "progress/branch")                                            \
  STEP("ChooseSkinSystem.InitSystem", "shell/settings")                                               \
  STEP("RemoteGiftSystem.InitRemoteGiftSystem", "promo")                                              \
  STEP("FestivalSystem.InitSystem", "events/festival")                                                \
  STEP("BattlePassSystem.InitSystem", "shop/offers")                                                  \
  STEP("ShopSystem.InitSystem", "shop/stock")                                                         \
  STEP("DailyActiveSystem.TryInitDailyActiveSystem", "progress/daily")                                \
  STEP("AssetSystem.PreloadMergeItems", "board/view")                                                 \
  STEP("UI_MainMenu.CheckActivityOpen", "shell/menu")                                                 \
  STEP("MailSystem.InitSystem", "social")                                                             \
  STEP("ActivitySystem.InitSystemAsync", "events")                                                    \
  STEP("InAppMessageSystem.InitSystem", "promo")                                                      \
  STEP("Activity_CycleGift3.InitActivity", "events")                                                  \
  STEP("LeagueManager.InitLeagueManager", "social")                                                   \
  STEP("SavingPotManager.Init", "shop/offers")                                                        \
  STEP("CombinatieGiftManager.Init", "events/festival")                                               \
  STEP("AchievementManager.InitSystem", "progress")                                                   \
  STEP("InterstitialADManager.Init", "shop/ads")                                                      \
  /* Run outside the start-up: the board panel's way in and out, the cloud restore's tutorial end. */ \
  STEP("UIPanel_TransitionAnimation.NeedTween", "shell/menu")                                         \
  STEP("UIPanel_TransitionAnimation.needTween:true", "shell/menu")                                    \
  STEP("UIPanel_TransitionAnimation.TransitionAnimationDown", "shell/menu")                           \
  STEP("UIPanel_TransitionAnimation.TransitionAnimationUp", "shell/menu")                             \
  STEP("UI_MainMenu.MergeUIReturnMainmenu", "shell/menu")                                             \
  STEP("UI_MainMenu.ShowEvaluateView", "shell/menu")                                                  \
  STEP("UI_MainMenu.TryStartOpenDungeonTutor", "shell/menu")                                          \
  STEP("UI_MainMenu.TryStartOpenLeagueTutor", "shell/menu")                                           \
  STEP("UI_TutorManager.CloseTutor", "tutorial/guide")

// The start-up registry: steps owned by other subsystems, run by the game manager's data load and the
// loader in their fixed places, by name ("RewardBoxManager.LoadData", ...). Each owner registers its
// steps when it installs; a step nobody registered is passed over with a warning, and the boot test
// fails on it.
struct StartupSteps {
  std::map<std::string, std::function<void()>> steps;
  // Step sequences by name ("UI_MainMenu.InitUI", "AssetSystem.PreloadMergeItems"); unset: done at once.
  std::map<std::string, std::function<engine::Routine()>> routines;

  static StartupSteps& Get();
  // Runs a named step; an error is logged and play goes on.
  static void Step(const std::string& step);
  // A named step sequence, or an empty one.
  static engine::Routine RunRoutine(std::string step);
  static bool Has(const std::string& step);
  // The step is in KASTEL_STARTUP_STEPS.
  static bool Declared(const std::string& step);
  // Walks KASTEL_STARTUP_STEPS: each step's name, owner and whether it is registered.
  template <class Visit>
  static void ForEachStep(Visit&& visit) {
#define KASTEL_STEP_VISIT_(name, owner) visit(SlotView{"StartupSteps", name, owner, Has(name)});
    KASTEL_STARTUP_STEPS(KASTEL_STEP_VISIT_)
#undef KASTEL_STEP_VISIT_
  }
};

}  // namespace core
