#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "core/MergeRewardItem.h"

namespace engine {
class Transform;
}

// What the game core asks of the app shell (main menu pager, top resource bar, rewards popup, top
// notice bar, exit dialog). The shell fills them at start-up; an unset entry shows nothing or answers
// the neutral value noted beside it.
struct ShellHooks {
  // Main menu pager is on the shop page (index 0); unset: false.
  std::function<bool()> isShopPageShown;
  // Top resource bar; each unset entry shows nothing.
  std::function<bool()> hasTopResourceBar;
  std::function<void(int32_t)> setCoinValue;
  std::function<void(int32_t)> setGemValue;
  std::function<void(int32_t, bool tween)> setEnergyValue;
  std::function<void(int32_t)> setNeedleValue;
  std::function<void()> setExperienceValue;
  // Reward targets and credits (top bar, board panel, main menu, side boards, offers).
  // The top bar's icon for experience or a currency; unset or null: no bar or no icon.
  std::function<engine::Transform*(bool isExp, int32_t currencyID)> topBarIcon;
  std::function<void()> refreshTopAction;
  // Child "IconPlayBg" of the main menu pager's third tab icon.
  std::function<engine::Transform*()> mainMenuPlayIcon;
  std::function<void()> showTopNoticeBarADReady;
  // Opens the rewards popup "UIPanel_ShowRewards".
  std::function<void(const std::vector<MergeRewardItem>& rewards, const std::string& season, int32_t levelType,
                     bool isDouble, std::function<void()> cb, bool noOpenUI)>
      showRewardsPopup;
  std::function<void()> openExitGame;

  static ShellHooks& Get();
};
