#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "core/MergeRewardItem.h"
#include "engine/DateTime.h"
#include "engine/Event.h"
#include "engine/Math.h"

// What the main menu, the play page and the top bar ask of systems that are built on their own
// (orders and chests, gift packs, activities, festivals, daily and branch boards, saving pot,
// combination gift, league, mail, month card, adverts, billing, tutorials, skins). Each owner fills
// its entries at start-up; an unset entry reads as "that feature is not there": its entry hides,
// its button does nothing, its count is zero.
struct ShellNeighbours {
  // --- orders, levels and chests --------------------------------------------------------------
  std::function<int32_t()> curLevelIndex;        // unset: 1
  std::function<int32_t()> yellowStarNum;        // unset: 0
  std::function<bool()> isCompleteAllChapter;    // unset: false
  std::function<bool()> hasTaskCanClaim;         // unset: false
  // The chapter-reward row of an id: its `Chapter`; false when there is no such row.
  std::function<bool(int32_t id, int32_t& chapter)> chapterReward;
  // The star-reward row of an id: its `StarCount`; false when there is no such row.
  std::function<bool(int32_t id, int32_t& starCount)> starReward;
  std::function<void(int32_t achievementType, int32_t value)> updateAchievement;

  // --- gift packs (queue of level-unlocked offers) ----------------------------------------------
  std::function<std::vector<int32_t>()> giftIndexList;          // unset: empty
  std::function<engine::DateTimeOffset()> pushGiftEndTime;      // unset: minimum date
  std::function<bool()> giftGetIsPop;                           // unset: false
  std::function<void()> openGiftPackageView;

  // --- timed entries of the play page -----------------------------------------------------------
  // The current in-app message pack once shown: its title, end and whether it has a lifetime.
  std::function<bool(std::string& title, engine::DateTimeOffset& showEnd, bool& hasLifeTime)> inAppMessage;
  // A running cross-promotion: its end, whether its reward was claimed and its icon address.
  std::function<bool(engine::DateTimeOffset& end, bool& claimed, std::string& iconUrl)> crossPromotion;
  // Cycle gift 2 or 3 running: its end.
  std::function<bool(int32_t which, engine::DateTimeOffset& end)> cycleGift;
  std::function<bool(int32_t levelType)> isFestivalOpen;
  std::function<engine::DateTimeOffset(int32_t levelType)> festivalEndTime;
  std::function<bool()> dailyNoComplete;   // unset: false
  std::function<int32_t()> dailyType;      // unset: 0
  std::function<bool()> savingPotOpen;
  std::function<int32_t()> savingPotLeftTime;
  std::function<bool()> combinatieGiftOpen;
  std::function<int32_t()> combinatieGiftLeftTime;
  std::function<bool()> branchIsOpen;
  std::function<void()> branchSliderCheckRefreshUI;
  // Pending end rewards of the branch quest and of the daily event (counts).
  std::function<size_t()> branchLastRewardCount;
  std::function<size_t()> dailyLastRewardCount;
  std::function<void()> savingPotToggleLevelToUnlock;
  // Opens the daily event panel in a mode (NORMAL 0, DAILYEND 1, BRANCHEND 2).
  std::function<void(int32_t mode)> openDailyPanel;
  // The chosen wallpaper skin; unset: the first skin.
  std::function<std::string()> curSkinName;

  // The current board controller refreshes its needle count (MergeController.SetNeedleNum).
  std::function<void()> boardSetNeedleNum;

  // --- tutorials ---------------------------------------------------------------------------------
  std::function<void(const std::string& name)> runTutorWithName;
  std::function<bool()> isTutoring;

  // --- league, collection, mail ------------------------------------------------------------------
  std::function<bool()> leagueIsShowRedPoint;
  std::function<bool()> leagueHasLeague;
  std::function<size_t()> leagueEnergyGiftCount;  // team-mate energy gifts waiting
  std::function<void()> leagueRequestMyself;
  std::function<void(int32_t page)> leagueSetCurrentPage;
  std::function<void()> leagueSetInGuide;
  std::function<size_t()> collectionClaimableCount;
  std::function<void()> collectionPageEntered;
  std::function<size_t()> showEmailCount;
  // Raised by their owners: the collection's claimable frames changed, a league chat message came,
  // the shop's daily deals say whether a deal is left.
  engine::Event<> collectionRedPointChanged;
  engine::Event<> leagueMessageEvent;
  engine::Event<bool> shopDailyRedPoint;
  // The shop page scrolls to its coins (3) or gems (4) section, after 0.5 s when `wait`.
  std::function<void(int32_t topResourceType, bool wait)> shopLocalPosition;

  // --- offers, adverts, billing ------------------------------------------------------------------
  std::function<bool()> isBuyMonthCard;
  std::function<bool()> isReceiveTodayGift;
  std::function<bool(int32_t adTag)> canShowADNormal;   // unset: false
  std::function<int32_t()> leftWatchADTime;             // unset: 0
  // Plays a rewarded advert; `done` after the reward, `fail` when it could not play.
  std::function<void(engine::Vector3 pos, int32_t adTag, std::function<void()> done, std::function<void()> fail)> playAd;
  std::function<void()> setManualEnterMergePanel;
  // Buys a pack of rewards for money; `done` after billing granted it. Unset: nothing is sold.
  std::function<void(const std::string& saveId, const std::string& payId, const std::vector<MergeRewardItem>& rewards,
                     float cost, engine::Vector3 from, std::function<void()> done)>
      tryMakePurchase;
  // The shop's discounted coin bags: rewards, cost and previous price of each.
  struct CoinBag {
    std::string saveId, payId, prePrice;
    std::vector<MergeRewardItem> rewards;
    float cost = 0;
  };
  std::function<std::vector<CoinBag>()> coinsRandomBagList;
  // Removes that bag (matched by save id and rewards) from the shop's list.
  std::function<void(const CoinBag& bag)> removeCoinsRandomBag;
  // Lowers the shop's daily count of the deal that gave these rewards.
  std::function<void(const std::vector<MergeRewardItem>& rewards)> shopRefreshDailyDataByReduceCount;

  static ShellNeighbours& Get();
};
