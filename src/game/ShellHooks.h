#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "core/MergeRewardItem.h"
#include "core/Slots.h"

namespace engine {
class Transform;
}

// What the game core asks of the app shell (main menu pager, top resource bar, rewards popup, top
// notice bar, exit dialog). The shell fills them at start-up; an unset entry shows nothing or answers
// the neutral value noted beside it.
struct ShellHooks {
#define KASTEL_SHELL_HOOKS(SLOT)                                                                                      \
  /* Main menu pager is on the shop page (index 0); unset: false. */                                                  \
  SLOT(isShopPageShown, bool(), "shell/menu", false)                                                                  \
  /* Top resource bar; each unset entry shows nothing. */                                                             \
  SLOT(hasTopResourceBar, bool(), "shell/menu", false)                                                                \
  SLOT(setCoinValue, void(int32_t), "shell/menu", void())                                                             \
  SLOT(setGemValue, void(int32_t), "shell/menu", void())                                                              \
  SLOT(setEnergyValue, void(int32_t, bool tween), "shell/menu", void())                                               \
  SLOT(setNeedleValue, void(int32_t), "shell/menu", void())                                                           \
  SLOT(setExperienceValue, void(), "shell/menu", void())                                                              \
  /* Reward targets and credits (top bar, board panel, main menu, side boards, offers). */                            \
  /* The top bar's icon for experience or a currency; unset or null: no bar or no icon. */                            \
  SLOT(topBarIcon, engine::Transform*(bool isExp, int32_t currencyID), "shell/menu", nullptr)                         \
  SLOT(refreshTopAction, void(), "board/panels", void())                                                              \
  /* Child "IconPlayBg" of the main menu pager's third tab icon. */                                                   \
  SLOT(mainMenuPlayIcon, engine::Transform*(), "shell/menu", nullptr)                                                 \
  SLOT(showTopNoticeBarADReady, void(), "shell/menu", void())                                                         \
  /* Opens the rewards popup "UIPanel_ShowRewards". */                                                                \
  SLOT(showRewardsPopup,                                                                                              \
       void(const std::vector<MergeRewardItem>& rewards, const std::string& season, int32_t levelType, bool isDouble, \
            std::function<void()> cb, bool noOpenUI),                                                                 \
       "shell/menu", void())
  KASTEL_SLOTS(ShellHooks, KASTEL_SHELL_HOOKS)

  static ShellHooks& Get();
};
