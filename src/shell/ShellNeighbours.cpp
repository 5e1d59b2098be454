/*
 * Passes the shell's questions and orders on to the shop, activity, league, mail, daily and advert
 * systems, so that the menu pages need only this one type. Most static functions look up the
 * system's singleton on each call and keep nothing themselves. Queries with output parameters
 * return false and leave those parameters untouched when the feature is not running, so callers
 * must test the result first. The one object held here carries the slots and events, and it is
 * replaced on a reset.
 */
#include "shell/ShellNeighbours.h"

#include <memory>

#include "core/Resettable.h"
#include "events/Activity_CrossPromotion.h"
#include "events/CycleGiftChain.h"
#include "events/festival/CombinatieGiftManager.h"
#include "events/festival/FestivalSystem.h"
#include "progress/branch/BranchSystem.h"
#include "progress/branch/UI_PagePlay_Slider.h"
#include "progress/collection/UIPanel_Collection.h"
#include "progress/daily/DailyActiveSystem.h"
#include "progress/daily/UI_Panel_Daily.h"
#include "promo/InAppMessagePackData.h"
#include "promo/UIPanel_InAppMessage.h"
#include "shop/Billing.h"
#include "shop/PayPackDefinition.h"
#include "shop/ShopSystem.h"
#include "shop/ads/AdManager.h"
#include "shop/offers/GiftPackageManager.h"
#include "shop/offers/MonthCardManager.h"
#include "shop/offers/SavingPotManager.h"
#include "social/LeagueManager.h"
#include "social/MailSystem.h"
#include "ui/UISystem.h"

namespace {
// Owns the single instance. The registered flag sits beside it, outside the object that a reset
// replaces, so it survives the replacement.
struct Holder {
  std::unique_ptr<ShellNeighbours> n = std::make_unique<ShellNeighbours>();
  bool registered = false;
};
Holder& H() {
  static Holder h;
  // The reset callback destroys the old object and puts a fresh one in its place. Slots filled and
  // listeners added before that are gone, and a reference kept from Get() dangles, so callers
  // should fetch it anew each time.
  core::EnsureReset(&h, h.registered, [] { H().n = std::make_unique<ShellNeighbours>(); });
  return h;
}
}  // namespace

ShellNeighbours& ShellNeighbours::Get() {
  return *H().n;
}

// The current pack counts once shown (a pack is shown when its panel opens).
bool ShellNeighbours::inAppMessage(std::string& title, engine::DateTimeOffset& showEnd, bool& hasLifeTime) {
  const auto& pack = InAppMessageSystem::Instance().CurrentPackData();
  // Cross-promotion packs are left out because they have an entry of their own, fed by
  // crossPromotion().
  if (!pack || !pack->HasShow() || pack->packType == InAppMessagePackType::CrossPromotion) return false;
  title = pack->titleStr;
  showEnd = pack->ShowEndDate;
  hasLifeTime = pack->lifeTime > 0;
  return true;
}

bool ShellNeighbours::crossPromotion(engine::DateTimeOffset& end, bool& claimed, std::string& iconUrl) {
  auto* promotion = Torvel::Activity::Activity_CrossPromotion::Instance();
  // The promotion's data is read only after its module reports Success and a promotion exists.
  if (promotion->InitState() != ActivityModuleState::Success || !promotion->HasPromotion()) return false;
  end = promotion->PromotionEndDate();
  claimed = promotion->PromotionClaimed();
  iconUrl = promotion->GetCrossPromoteIconUrl(promotion->PromotedPackageID());
  return true;
}

bool ShellNeighbours::combinatieGiftOpen() {
  return CombinatieGiftManager::Instance().IsOpen();
}
int32_t ShellNeighbours::combinatieGiftLeftTime() {
  return CombinatieGiftManager::Instance().GetLeftTime();
}

bool ShellNeighbours::branchIsOpen() {
  return BranchSystem::Instance()->GetIsOpen();
}
void ShellNeighbours::branchSliderCheckRefreshUI() {
  // The action may be unset, in which case there is nothing to refresh.
  if (auto& f = UI_PagePlay_Slider::refreshAction()) f();
}

void ShellNeighbours::savingPotToggleLevelToUnlock() {
  SavingPotManager::Instance().ToggleLevelToUnlock();
}

bool ShellNeighbours::leagueHasLeague() {
  // Player data that is not there yet counts as being in no league.
  auto& p = LeagueManager::Instance()->leaguePlayerData;
  return p && p->JoinState() == Torvel::League::LeaguePlayerState::InLeague;
}
// Entering the team page reads the records again and claims the open help requests they list.
void ShellNeighbours::leagueRequestMyself() {
  LeagueManager::Instance()->RequestMyselfLeagueAsync(
      [](Torvel::League::LeaguePtr) { LeagueManager::Instance()->ClaimOpenHelps(); }, nullptr);
}
void ShellNeighbours::leagueSetInGuide() {
  LeagueManager::Instance()->SetInGuideState(true);
}

void ShellNeighbours::collectionPageEntered() {
  if (UIPanel_Collection* page = UIPanel_Collection::Instance()) page->onPageCollectionEnter();
}

// The energy counter's mark: the month card's gift of today waits.
bool ShellNeighbours::isBuyMonthCard() {
  return MonthCardManager::Instance().IsBuyMonthCard();
}
bool ShellNeighbours::isReceiveTodayGift() {
  return MonthCardManager::Instance().IsReceiveTodayGift();
}

int32_t ShellNeighbours::leftWatchADTime() {
  return AdManager::LeftWatchADTime();
}

// Looks up the registered pack by save id and uses it only if its pay id and rewards equal the
// caller's. If it is registered with 100 coins and the caller showed 120, a new pack is built from
// the arguments, so the buyer gets what was on screen. The cost is not compared: when the
// registered pack matches, its own cost applies and the argument is unused.
void ShellNeighbours::tryMakePurchase(const std::string& saveId, const std::string& payId,
                                      const std::vector<MergeRewardItem>& rewards, float cost, engine::Vector3 from,
                                      std::function<void()> done) {
  auto pack = PayPackDefinition::Find(saveId);
  // The caller's rewards are what it showed; a registered pack with others is not that offer.
  if (!pack || pack->UnityID != payId || pack->RewardItems != rewards)
    pack = std::make_shared<PayPackDefinition>(saveId, payId, rewards, cost, "", 0, "");
  // The callback drops the pack it is handed, and an empty `done` is allowed.
  Billing::Instance().TryMakePurchase(pack, from, [done](const std::shared_ptr<PayPackDefinition>&) {
    if (done) done();
  });
}

std::vector<ShellNeighbours::CoinBag> ShellNeighbours::coinsRandomBagList() {
  std::vector<CoinBag> out;
  // Null entries are skipped, so a place in the result can differ from the place in the shop's own
  // list. coinsRandomBagAt counts in the same way, and the two must stay in step.
  for (auto& p : ShopSystem::Instance().CoinsRandomBagList)
    if (p) out.push_back({p->SaveID, p->UnityID, p->prePrice, p->RewardItems, p->Cost});
  return out;
}

bool ShellNeighbours::coinsRandomBagAt(int32_t at, CoinBag& out) {
  if (at < 0) return false;
  for (auto& p : ShopSystem::Instance().CoinsRandomBagList) {
    // Counts down over non-null entries only; the null test comes first, so a null doesn't use up
    // a place. For the list A, null, B and at = 1: A lowers it to 0 and is passed over, the null
    // is skipped, and B is taken.
    if (!p || at-- > 0) continue;
    out.saveId = p->SaveID;
    out.payId = p->UnityID;
    out.prePrice = p->prePrice;
    out.rewards = p->RewardItems;
    out.cost = p->Cost;
    return true;
  }
  return false;
}

// Works from a copy of the bag, not a place in the list, since places may have shifted since it
// was shown. Only the first match is removed; no match changes nothing.
void ShellNeighbours::removeCoinsRandomBag(const CoinBag& bag) {
  auto& list = ShopSystem::Instance().CoinsRandomBagList;
  for (auto& p : list)
    if (p && p->SaveID == bag.saveId && p->RewardItems == bag.rewards) {
      auto keep = p;  // the list entry goes while it is removed
      ShopSystem::Instance().RemoveCoinsRandomBagList(keep);
      // Must leave at once: the removal changes the list this loop is walking.
      return;
    }
}

// Hands out the manager's own list by reference, not a copy, so it follows later changes to the
// queue.
const std::vector<int32_t>& ShellNeighbours::giftIndexList() {
  return GiftPackageManager::Instance().GiftIndexList;
}
engine::DateTimeOffset ShellNeighbours::pushGiftEndTime() {
  return GiftPackageManager::Instance().PushGiftEndTime;
}
bool ShellNeighbours::giftGetIsPop() {
  return GiftPackageManager::Instance().GetIsPop();
}
void ShellNeighbours::openGiftPackageView() {
  GiftPackageManager::Instance().OpenGiftPackageView();
}

// The play page's two chain entries: open while the chain reads Success and its window runs.
bool ShellNeighbours::cycleGift(int32_t which, engine::DateTimeOffset& end) {
  using namespace Torvel::Activity;
  // 3 picks the third chain and any other number the second. The casts give both branches the
  // common base type that the conditional needs.
  CycleGiftChain* chain = which == 3 ? static_cast<CycleGiftChain*>(Activity_CycleGift3::Instance())
                                     : static_cast<CycleGiftChain*>(Activity_CycleGift2::Instance());
  if (!chain->HasCycleGift()) return false;
  // The end date is read only once the chain has said that it is running.
  end = chain->ActivityData->EndDate;
  return true;
}

// The number is cast without a range check, so callers must pass a value of MergeLevelType.
bool ShellNeighbours::isFestivalOpen(int32_t levelType) {
  return FestivalSystem::Instance().IsFestivalOpen(static_cast<MergeLevelType>(levelType));
}
engine::DateTimeOffset ShellNeighbours::festivalEndTime(int32_t levelType) {
  return FestivalSystem::Instance().GetFestivalEndTime(static_cast<MergeLevelType>(levelType));
}

bool ShellNeighbours::dailyNoComplete() {
  return DailyActiveSystem::Instance()->GetNoComplete();
}
// The enum goes out as a plain number, and the play page picks the daily icon by it; renumbering
// the enum would shift those icons.
int32_t ShellNeighbours::dailyType() {
  return static_cast<int32_t>(DailyActiveSystem::Instance()->Daily_Type);
}

bool ShellNeighbours::savingPotOpen() {
  return SavingPotManager::Instance().IsOpenSavingPot();
}
int32_t ShellNeighbours::savingPotLeftTime() {
  return SavingPotManager::Instance().GetLeftTime();
}

size_t ShellNeighbours::branchLastRewardCount() {
  return BranchSystem::Instance()->LastRewardList.size();
}
size_t ShellNeighbours::dailyLastRewardCount() {
  return DailyActiveSystem::Instance()->LastRewardList.size();
}
void ShellNeighbours::openDailyPanel(int32_t mode) {
  // The range is tested before the cast, so no panel is opened with a mode outside the enum.
  if (mode < 0 || mode > 2) return;
  UISystem::Instance()->ShowUI(std::make_shared<UIPanelData_Daily>(static_cast<DailyOpenType>(mode)));
}

bool ShellNeighbours::leagueIsShowRedPoint() {
  return LeagueManager::Instance()->IsShowRedPoint();
}
size_t ShellNeighbours::leagueEnergyGiftCount() {
  return LeagueManager::Instance()->chatMsgProfileCores.size();
}
void ShellNeighbours::leagueSetCurrentPage(int32_t page) {
  LeagueManager::Instance()->currentPage = page;
}

size_t ShellNeighbours::collectionClaimableCount() {
  // Read from a static of the panel class, so the count needs no open collection panel.
  return UIPanel_Collection::claimedItemDict().size();
}

size_t ShellNeighbours::showEmailCount() {
  return Torvel::Mail::MailSystem::Instance().GetShowEmails().size();
}

bool ShellNeighbours::canShowADNormal(int32_t adTag) {
  return AdManager::CanShowAD_Normal(static_cast<AdManager::ADTag>(adTag));
}
void ShellNeighbours::playAd(engine::Vector3 pos, int32_t adTag, std::function<void()> done,
                             std::function<void()> fail) {
  // Both callbacks were taken by value and are moved on, so neither may be used after this call.
  AdManager::PlayAd(pos, static_cast<AdManager::ADTag>(adTag), std::move(done), "", std::move(fail));
}

void ShellNeighbours::shopRefreshDailyDataByReduceCount(const std::vector<MergeRewardItem>& rewards) {
  ShopSystem::Instance().RefreshDailyDataByReduceCount(rewards);
}
