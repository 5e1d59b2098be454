#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "core/MergeRewardItem.h"
#include "core/Slots.h"
#include "engine/DateTime.h"
#include "engine/Event.h"
#include "engine/Math.h"

// What the main menu, the play page and the top bar ask of the systems they show (orders and chests,
// gift packs, activities, festivals, daily and branch boards, saving pot, combination gift, league,
// mail, month card, adverts, billing, tutorials, skins). The slots are filled at start-up by their
// owners; an unset slot reads as "that feature is not there": its entry hides, its button does
// nothing, its count is zero. The static functions call the systems below the shell plainly.
struct ShellNeighbours {
  // Raised by their owners: the collection's claimable frames changed, a league chat message came,
  // the shop's daily deals say whether a deal is left.
  engine::Event<> collectionRedPointChanged;
  engine::Event<> leagueMessageEvent;
  engine::Event<bool> shopDailyRedPoint;

  // The shop's discounted coin bags: rewards, cost and previous price of each.
  struct CoinBag {
    std::string saveId, payId, prePrice;
    std::vector<MergeRewardItem> rewards;
    float cost = 0;
  };
#define KASTEL_SHELL_NEIGHBOURS(SLOT)                                                                            \
  /* --- orders, levels and chests -------------------------------------------------------------- */             \
  SLOT(curLevelIndex, int32_t(), "shell/menu", 1)                                                                \
  SLOT(yellowStarNum, int32_t(), "shell/menu", 0)                                                                \
  SLOT(isCompleteAllChapter, bool(), "shell/menu", false)                                                        \
  SLOT(hasTaskCanClaim, bool(), "shell/menu", false)                                                             \
  /* The chapter-reward row of an id: its `Chapter`; false when there is no such row. */                         \
  SLOT(chapterReward, bool(int32_t id, int32_t & chapter), "shell/menu", false)                                  \
  /* The star-reward row of an id: its `StarCount`; false when there is no such row. */                          \
  SLOT(starReward, bool(int32_t id, int32_t & starCount), "shell/menu", false)                                   \
  /* --- gift packs (queue of level-unlocked offers) ---------------------------------------------- */           \
  SLOT(giftIndexList, std::vector<int32_t>(), "shop/offers", {})                                                 \
  SLOT(pushGiftEndTime, engine::DateTimeOffset(), "shop/offers", engine::DateTimeOffset::MinValue())             \
  SLOT(giftGetIsPop, bool(), "shop/offers", false)                                                               \
  SLOT(openGiftPackageView, void(), "shop/offers", void())                                                       \
  /* --- timed entries of the play page ----------------------------------------------------------- */           \
  /* Cycle gift 2 or 3 running: its end. */                                                                      \
  SLOT(cycleGift, bool(int32_t which, engine::DateTimeOffset & end), "events", false)                            \
  SLOT(isFestivalOpen, bool(int32_t levelType), "events/festival", false)                                        \
  SLOT(festivalEndTime, engine::DateTimeOffset(int32_t levelType), "events/festival",                            \
       engine::DateTimeOffset::MinValue())                                                                       \
  SLOT(dailyNoComplete, bool(), "progress/daily", false)                                                         \
  SLOT(dailyType, int32_t(), "progress/daily", 0)                                                                \
  SLOT(savingPotOpen, bool(), "shop/offers", false)                                                              \
  SLOT(savingPotLeftTime, int32_t(), "shop/offers", 0)                                                           \
  /* Pending end rewards of the branch quest and of the daily event (counts). */                                 \
  SLOT(branchLastRewardCount, size_t(), "progress/branch", 0)                                                    \
  SLOT(dailyLastRewardCount, size_t(), "progress/daily", 0)                                                      \
  /* Opens the daily event panel in a mode (NORMAL 0, DAILYEND 1, BRANCHEND 2). */                               \
  SLOT(openDailyPanel, void(int32_t mode), "progress/daily", void())                                             \
  /* The chosen wallpaper skin; unset: the first skin. */                                                        \
  SLOT(curSkinName, std::string(), "shell/settings", {})                                                         \
  /* --- tutorials --------------------------------------------------------------------------------- */          \
  SLOT(runTutorWithName, bool(const std::string& name), "shell/menu", false)                                     \
  SLOT(isTutoring, bool(), "shell/menu", false)                                                                  \
  /* --- league, collection, mail ------------------------------------------------------------------ */          \
  SLOT(leagueIsShowRedPoint, bool(), "social", false)                                                            \
  /* team-mate energy gifts waiting */                                                                           \
  SLOT(leagueEnergyGiftCount, size_t(), "social", 0)                                                             \
  SLOT(leagueSetCurrentPage, void(int32_t page), "social", void())                                               \
  SLOT(collectionClaimableCount, size_t(), "collection book", 0)                                                 \
  SLOT(showEmailCount, size_t(), "social", 0)                                                                    \
  /* The shop page scrolls to its coins (3) or gems (4) section, after 0.5 s when `wait`. */                     \
  SLOT(shopLocalPosition, void(int32_t topResourceType, bool wait), "shell/menu", void())                        \
  /* --- offers, adverts, billing ------------------------------------------------------------------ */          \
  SLOT(canShowADNormal, bool(int32_t adTag), "shop/ads", false)                                                  \
  /* Plays a rewarded advert; `done` after the reward, `fail` when it could not play. */                         \
  SLOT(playAd, void(engine::Vector3 pos, int32_t adTag, std::function<void()> done, std::function<void()> fail), \
       "shop/ads", void())                                                                                       \
  SLOT(setManualEnterMergePanel, void(), "shell/menu", void())                                                   \
  /* Lowers the shop's daily count of the deal that gave these rewards. */                                       \
  SLOT(shopRefreshDailyDataByReduceCount, void(const std::vector<MergeRewardItem>& rewards), "shop/stock", void())
  KASTEL_SLOTS(ShellNeighbours, KASTEL_SHELL_NEIGHBOURS)

  // What the shell reads of the systems below it: plain calls.
  // The current in-app message pack once shown: its title, end and whether it has a lifetime.
  static bool inAppMessage(std::string& title, engine::DateTimeOffset& showEnd, bool& hasLifeTime);
  // A running cross-promotion: its end, whether its reward was claimed and its icon address.
  static bool crossPromotion(engine::DateTimeOffset& end, bool& claimed, std::string& iconUrl);
  static bool combinatieGiftOpen();
  static int32_t combinatieGiftLeftTime();
  static bool branchIsOpen();
  static void branchSliderCheckRefreshUI();
  static void savingPotToggleLevelToUnlock();
  static bool leagueHasLeague();
  static void leagueRequestMyself();
  static void leagueSetInGuide();
  static void collectionPageEntered();
  static bool isBuyMonthCard();
  static bool isReceiveTodayGift();
  static int32_t leftWatchADTime();
  // Buys a pack of rewards for money; `done` after billing granted it.
  static void tryMakePurchase(const std::string& saveId, const std::string& payId,
                              const std::vector<MergeRewardItem>& rewards, float cost, engine::Vector3 from,
                              std::function<void()> done);
  static std::vector<CoinBag> coinsRandomBagList();
  // The bag at a place of that list, written over `out` (whose storage is reused); false past its end.
  static bool coinsRandomBagAt(int32_t at, CoinBag& out);
  // Removes that bag (matched by save id and rewards) from the shop's list.
  static void removeCoinsRandomBag(const CoinBag& bag);

  static ShellNeighbours& Get();
};
