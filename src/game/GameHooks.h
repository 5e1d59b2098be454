#pragma once
#include <cstdint>
#include <functional>
#include <map>
#include <string>

#include <vector>

#include "board/model/MergeRewardItem.h"
#include "engine/Routine.h"

namespace engine {
class Transform;
}

// One loading-screen promotion of another app, as the promotion service reads it from the SDK.
struct LoadingPromotionInfo {
  int32_t width = 0;
  int32_t height = 0;
  std::string icon_path;
  std::string package_name;
  float anchor_x = 0;
  float anchor_y = 0.6f;
  float pivot_x = 0;
  float pivot_y = 0.5f;
  // Case-sensitive on purpose: ".GIF" is shown as a still picture.
  bool IsGif() const {
    return icon_path.size() >= 4 && icon_path.compare(icon_path.size() - 4, 4, ".gif") == 0;
  }
};

// The game core's doors to subsystems that are built on their own (orders, shop, offers, events,
// the app shell, the board, the cloud layer). Each subsystem fills its entries when it starts; an
// unset entry does nothing (or answers the neutral value noted beside it), so nothing is faked.
struct GameHooks {
  // Sound catalogue entry played once ("Get_Coins", "btn_Receive", ...).
  std::function<void(const std::string& entry)> playEffect;
  std::function<void()> playBGM;
  // Haptic pulse: false selection, true success.
  std::function<void(bool success)> haptic;
  std::function<void(bool active)> setHapticsActive;
  // Achievement counters by kind name ("costCoins", "getDiamonds", "levels", ...).
  std::function<void(const std::string& kind, int32_t value)> updateAchievement;
  // Saving pot of a currency kind ("Coins", "Gems", "Energy").
  std::function<void(const std::string& kind, int32_t value)> addSavingPot;
  // Battle pass bought; unset: false.
  std::function<bool()> isBattlePassPaid;
  // Main menu pager is on the shop page (index 0); unset: false.
  std::function<bool()> isShopPageShown;
  std::function<void(int32_t topResourceType)> locateShopCoinsOrGems;
  std::function<void(int32_t topResourceType)> openInternalShop;
  std::function<void()> refreshShopAction;

  // Top resource bar; each unset entry shows nothing.
  std::function<bool()> hasTopResourceBar;
  std::function<void(int32_t)> setCoinValue;
  std::function<void(int32_t)> setGemValue;
  std::function<void(int32_t, bool tween)> setEnergyValue;
  std::function<void(int32_t)> setNeedleValue;
  std::function<void()> setExperienceValue;

  // Board: save of the current map (all four keys); unset or false: no board registry or no map.
  std::function<bool()> saveCurrentMap;
  std::function<void()> commitByQuitGame;
  // The board panel "UIPanel_Merge" is open and active.
  std::function<bool()> isMergePanelActive;
  // Queues an item reward in the reward box of a board kind.
  std::function<void(int32_t levelType, const std::string& name, int32_t num, const std::string& source)> addRewardItem;
  // Opens the main board (first run); the loader then waits for "UIPanel_Merge".
  std::function<void()> showMainBoard;
  // Saved main board text (the board's "LevelData_" key of the main map); unset: empty.
  std::function<std::string()> savedMainBoard;

  // Cloud layer and activities.
  std::function<void()> tryUploadToFirestoreData;
  std::function<void()> uploadActivityData;
  std::function<void()> pushNotification;
  std::function<void()> initPushNotification;
  // Loading-screen promotion: reads it afresh from the SDK; false (and `info` untouched) when there is
  // none or it can't be read. Unset: no promotion.
  std::function<bool(LoadingPromotionInfo& info)> loadingPromotion;
  // A tap on the promotion: reports it and opens the promoted app's store page.
  std::function<void(const std::string& packageName)> loadingPromotionGetApp;
  // Automatic sign-in: the callbacks take a result name, or (code, message).
  std::function<void(std::function<void(const std::string&)>, std::function<void(int32_t, const std::string&)>)>
      signInAuto;

  // Start-up steps owned by other subsystems, run by the game manager's data load and the loader
  // in their fixed places, by name ("RewardBoxManager.LoadData", ...); unset steps are skipped.
  std::map<std::string, std::function<void()>> steps;
  // Step sequences by name ("UI_MainMenu.InitUI", "AssetSystem.PreloadMergeItems"); unset: done at once.
  std::map<std::string, std::function<engine::Routine()>> routines;
  // A tutorial is running; unset: false.
  std::function<bool()> isTutoring;
  std::function<void(const std::string& name)> runTutorWithName;

  // Reward targets and credits (top bar, board panel, main menu, side boards, offers).
  // The top bar's icon for experience or a currency; unset or null: no bar or no icon.
  std::function<engine::Transform*(bool isExp, int32_t currencyID)> topBarIcon;
  // Objects of the board panel; null when the panel or the widget is missing.
  std::function<engine::Transform*()> mergePanelNeedleCounter;
  std::function<engine::Transform*()> mergePanelLoveCounter;
  std::function<engine::Transform*()> mergePanelBranchCounter;
  std::function<engine::Transform*()> mergePanelSpawnButton;
  // "UIPanel_Merge" found and active, and whether it carries its panel component.
  std::function<bool()> mergePanelObjectActive;
  std::function<bool()> mergePanelHasComponent;
  std::function<void()> refreshTaskItem;
  std::function<void()> refreshSelectItemInfo;
  std::function<void()> refreshTopAction;
  // Child "IconPlayBg" of the main menu pager's third tab icon.
  std::function<engine::Transform*()> mainMenuPlayIcon;
  std::function<int32_t()> currentLevelType;
  std::function<bool(int32_t levelType)> isDailyActive;
  std::function<void(int32_t num)> addDailyLoveScore;
  std::function<void(int32_t levelType, int32_t num)> addDungeonScore;
  std::function<void(int32_t num)> addBranchPoint;
  std::function<bool()> isBranchTaskPanelActive;
  std::function<engine::Transform*()> branchSlider;
  std::function<void(bool animate)> branchSliderRefreshUI;
  std::function<void()> branchSliderDoAniIN;
  std::function<void()> branchSliderDoAniOut;
  // Gift pack 1006 (month card): its currency then item rewards; false when the pack is absent.
  std::function<bool(std::vector<MergeRewardItem>& rewards)> monthlyCardPack;
  std::function<void()> refreshMonthlyCardButtons;
  std::function<void(int32_t num)> cycleGift2Claim;
  std::function<void(int32_t num)> cycleGift3Claim;
  std::function<void()> battlePassBought;
  // Energy advertisement can still be shown today; unset: false.
  std::function<bool()> canShowEnergyAd;
  std::function<void()> showTopNoticeBarADReady;
  // Opens the rewards popup "UIPanel_ShowRewards".
  std::function<void(const std::vector<MergeRewardItem>& rewards, const std::string& season, int32_t levelType,
                     bool isDouble, std::function<void()> cb, bool noOpenUI)>
      showRewardsPopup;
  std::function<void()> openExitGame;

  // Collection book: an item's discovery state (NONE 0, Undiscovered 1, Unlock 2, Discovered 3;
  // -1 for a name the catalogue does not know) and recording it as Unlock.
  std::function<int32_t(const std::string& itemName)> discoveryState;
  std::function<void(const std::string& itemName)> recordDiscovery;

  static GameHooks& Get();
  // Runs a named step; an error is logged and play goes on.
  static void Step(const std::string& step);
  // A named step sequence, or an empty one.
  static engine::Routine RunRoutine(std::string step);
  static void Play(const std::string& entry);
};
