#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "core/MergeRewardItem.h"
#include "core/Slots.h"
#include "engine/Math.h"

// The orders' doors to the systems that are built on top of them (shop, offers and ads, side boards,
// team, festivals, tutorial, app shell); the board below them is called plainly. Each one fills its
// entries when it starts; an unset entry does nothing, or answers the neutral value noted beside it.
struct ProgressLinks {
#define KASTEL_PROGRESS_LINKS(SLOT)                                                                              \
  /* --- advertisements (AdManager, InterstitialADManager); unset: no advertisement --- */                       \
  SLOT(tryPlayInterstitialAD, void(const std::string& kind, float delaySeconds), "shop/ads", void())             \
  /* --- systems told about a completed level --- */                                                             \
  SLOT(completeTaskGift, void(int32_t level), "shop/offers", void())                                             \
  SLOT(refreshPersonalShopData, void(), "shop/stock", void())                                                    \
  SLOT(tryInitDailyActiveSystem, void(), "progress/daily", void())                                               \
  SLOT(checkDungeon, void(), "progress/dungeon", void())                                                         \
  SLOT(initLeagueManager, void(), "social", void())                                                              \
  SLOT(refreshFestival, void(), "events/festival", void())                                                       \
  /* --- shop, skins, shell --- */                                                                               \
  /* The main-line shop still sells the item today; unset: false. */                                             \
  SLOT(chickItemCanBuy, bool(const std::string& itemName), "shop/stock", false)                                  \
  SLOT(setSkinByName, void(const std::string& pictureName), "shell/settings", void())                            \
  SLOT(refreshBanner, void(), "shell/menu", void())                                                              \
  SLOT(showEvaluateView, void(), "shell/menu", void())                                                           \
  SLOT(tryStartOpenDungeonTutor, void(), "shell/menu", void())                                                   \
  SLOT(tryStartOpenLeagueTutor, void(), "shell/menu", void())                                                    \
  /* Shows rewards that were already credited (the rewards popup in show-only form), then runs `done`. */        \
  /* Unset: `done` runs at once; nothing is lost, as the rewards are in the wallet already. */                   \
  SLOT(showGrantedRewards,                                                                                       \
       void(const std::vector<MergeRewardItem>& rewards, const std::string& source, std::function<void()> done), \
       "shell/menu", void())
  KASTEL_SLOTS(ProgressLinks, KASTEL_PROGRESS_LINKS)

  static ProgressLinks& Get();
  static std::string AppVersion();
};
