#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "core/MergeRewardItem.h"
#include "engine/Math.h"

namespace engine {
class Button;
class Transform;
}  // namespace engine

// The orders' doors to the systems that are built on top of them (board controller and panel, shop,
// offers and ads, side boards, team, festivals, tutorial, app shell). Each one fills its entries when
// it starts; an unset entry does nothing, or answers the neutral value noted beside it.
struct ProgressLinks {
  // --- board controller (MergeController) and board panel ---
  std::function<void()> tryTweenTaskBack;
  // The board panel drops the row of that id and refreshes its strip.
  std::function<void(const std::string& taskId)> destroyTaskItemById;
  std::function<void()> refreshMergeItemByCompleteTask;
  std::function<void()> resetTipCountDown;
  std::function<void()> hideMergeUI;
  // Binds an item-info button to an item (ShowItemInfo.RefreshPrefabName); unset: the button is left alone.
  std::function<void(engine::Button* button, const std::string& itemName, bool canBuy)> bindItemInfo;

  // --- advertisements (AdManager, InterstitialADManager); unset: no advertisement ---
  std::function<void(const std::string& kind, float delaySeconds)> tryPlayInterstitialAD;
  std::function<bool(int32_t adTag)> canShowADNormal;
  // (world position, tag, completion, failure); unset: counts as a failure.
  std::function<void(engine::Vector3 pos, int32_t adTag, std::function<void()> done, std::function<void()> failed)>
      playAd;

  // --- systems told about a completed level ---
  std::function<void(int32_t level)> completeTaskGift;
  std::function<void()> refreshPersonalShopData;
  std::function<void()> tryInitDailyActiveSystem;
  std::function<void()> checkDungeon;
  std::function<void()> initLeagueManager;
  std::function<void()> refreshFestival;

  // --- shop, skins, shell ---
  // The main-line shop still sells the item today; unset: false.
  std::function<bool(const std::string& itemName)> chickItemCanBuy;
  std::function<void(const std::string& pictureName)> setSkinByName;
  std::function<void()> refreshBanner;
  std::function<void()> showEvaluateView;
  std::function<void()> tryStartOpenDungeonTutor;
  std::function<void()> tryStartOpenLeagueTutor;
  // Shows rewards that were already credited (the rewards popup in show-only form), then runs `done`.
  // Unset: `done` runs at once; nothing is lost, as the rewards are in the wallet already.
  std::function<void(const std::vector<MergeRewardItem>& rewards, const std::string& source, std::function<void()> done)>
      showGrantedRewards;

  // Running app version (the SDK configuration value 9) unless set.
  std::function<std::string()> appVersion;

  static ProgressLinks& Get();
  static std::string AppVersion();
};
