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
// mail, month card, adverts, billing, tutorials, skins). The static functions call the systems below
// the shell plainly. The slots are answered by the shell's own menu and settings, filled from their
// installs at start-up; an unset one reads as "that feature is not there".
struct ShellNeighbours {
  // Relayed from the systems below at start-up: the collection's claimable frames changed, a league
  // chat message came, the shop's daily deals say whether a deal is left.
  engine::Event<> collectionRedPointChanged;
  engine::Event<> leagueMessageEvent;
  engine::Event<bool> shopDailyRedPoint;

  // The shop's discounted coin bags: rewards, cost and previous price of each.
  struct CoinBag {
    std::string saveId, payId, prePrice;
    std::vector<MergeRewardItem> rewards;
    float cost = 0;
  };
#define KASTEL_SHELL_NEIGHBOURS(SLOT)                                                                   \
  /* --- orders, levels and chests -------------------------------------------------------------- */    \
  SLOT(curLevelIndex, int32_t(), "shell/menu", 1)                                                       \
  SLOT(yellowStarNum, int32_t(), "shell/menu", 0)                                                       \
  SLOT(isCompleteAllChapter, bool(), "shell/menu", false)                                               \
  SLOT(hasTaskCanClaim, bool(), "shell/menu", false)                                                    \
  /* The chapter-reward row of an id: its `Chapter`; false when there is no such row. */                \
  SLOT(chapterReward, bool(int32_t id, int32_t & chapter), "shell/menu", false)                         \
  /* The star-reward row of an id: its `StarCount`; false when there is no such row. */                 \
  SLOT(starReward, bool(int32_t id, int32_t & starCount), "shell/menu", false)                          \
  /* The chosen wallpaper skin; unset: the first skin. */                                               \
  SLOT(curSkinName, std::string(), "shell/settings", {})                                                \
  /* --- tutorials --------------------------------------------------------------------------------- */ \
  SLOT(runTutorWithName, bool(const std::string& name), "shell/menu", false)                            \
  SLOT(isTutoring, bool(), "shell/menu", false)                                                         \
  /* The shop page scrolls to its coins (3) or gems (4) section, after 0.5 s when `wait`. */            \
  SLOT(shopLocalPosition, void(int32_t topResourceType, bool wait), "shell/menu", void())               \
  SLOT(setManualEnterMergePanel, void(), "shell/menu", void())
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
  // The gift-pack queue (ids of level-unlocked offers), the end of the pushed one, whether one waits
  // to pop up, and opening the head of the queue.
  static const std::vector<int32_t>& giftIndexList();
  static engine::DateTimeOffset pushGiftEndTime();
  static bool giftGetIsPop();
  static void openGiftPackageView();
  // Cycle gift 2 or 3 running: its end.
  static bool cycleGift(int32_t which, engine::DateTimeOffset& end);
  static bool isFestivalOpen(int32_t levelType);
  static engine::DateTimeOffset festivalEndTime(int32_t levelType);
  static bool dailyNoComplete();
  static int32_t dailyType();
  static bool savingPotOpen();
  static int32_t savingPotLeftTime();
  // Pending end rewards of the branch quest and of the daily event (counts).
  static size_t branchLastRewardCount();
  static size_t dailyLastRewardCount();
  // Opens the daily event panel in a mode (NORMAL 0, DAILYEND 1, BRANCHEND 2); another mode does nothing.
  static void openDailyPanel(int32_t mode);
  static bool leagueIsShowRedPoint();
  // Team-mate energy gifts waiting.
  static size_t leagueEnergyGiftCount();
  static void leagueSetCurrentPage(int32_t page);
  static size_t collectionClaimableCount();
  static size_t showEmailCount();
  static bool canShowADNormal(int32_t adTag);
  // Plays a rewarded advert; `done` after the reward, `fail` when it could not play.
  static void playAd(engine::Vector3 pos, int32_t adTag, std::function<void()> done, std::function<void()> fail);
  // Lowers the shop's daily count of the deal that gave these rewards.
  static void shopRefreshDailyDataByReduceCount(const std::vector<MergeRewardItem>& rewards);
  static std::vector<CoinBag> coinsRandomBagList();
  // The bag at a place of that list, written over `out` (whose storage is reused); false past its end.
  static bool coinsRandomBagAt(int32_t at, CoinBag& out);
  // Removes that bag (matched by save id and rewards) from the shop's list.
  static void removeCoinsRandomBag(const CoinBag& bag);

  static ShellNeighbours& Get();
};
