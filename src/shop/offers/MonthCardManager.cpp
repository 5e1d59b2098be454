/*
 * Sells the month card and hands out its daily gift, working from two saved times, the last
 * purchase and the last claim. Both are compared with the server's clock, and buying and claiming
 * are refused until that clock is known.
 */
#include "shop/offers/MonthCardManager.h"

#include "core/ExtensionTool.h"
#include "core/Resettable.h"
#include "game/GameManager.h"
#include "game/PlayerData.h"
#include "game/TimeManager.h"
#include "shop/Billing.h"

namespace {
struct State {
  MonthCardManager card;
  bool registered = false;
};
State& St() {
  static State s;
  // The reset replaces only the card, in place, so references from Instance() stay valid and the
  // registration flag keeps its value.
  core::EnsureReset(&s, s.registered, [] { St().card = MonthCardManager{}; });
  return s;
}
}  // namespace

MonthCardManager& MonthCardManager::Instance() {
  return St().card;
}

// MinValue means never bought. A card bought on 1 March at 10:00 is still active on 31 March at
// 10:00 (30.0 days) but not at 22:00 (30.5).
bool MonthCardManager::IsActiveAt(const engine::DateTimeOffset& bought, const engine::DateTimeOffset& now) {
  // A card bought this very instant is active (the widget redraws in the frame of the purchase).
  return bought != engine::DateTimeOffset::MinValue() && !(now < bought) && (now - bought).TotalDays() <= kActiveDays;
}

bool MonthCardManager::IsBuyMonthCard() const {
  return IsActiveAt(PlayerData::BuyMonthlyCardTime(), TimeManager::ServerUtcNow());
}

// Compares calendar days, not elapsed hours: a claim at 23:59 allows the next one at 00:00. Month
// and year are needed because day numbers repeat.
bool MonthCardManager::IsReceiveTodayGift() const {
  engine::DateTime claim = PlayerData::ReceiveRewardsTime().dateTime();
  engine::DateTime now = TimeManager::ServerUtcNow().dateTime();
  return claim.Day() == now.Day() && claim.Month() == now.Month() && claim.Year() == now.Year();
}

// Stays false once a card has run out, since the old buy time remains; a renewal therefore uses
// NormalCardPayID.
bool MonthCardManager::IsFirstBuy() const {
  return PlayerData::BuyMonthlyCardTime() == engine::DateTimeOffset::MinValue();
}

// When the purchase is refused here, `success` is not called.
void MonthCardManager::BuyMonthCard(std::function<void()> success) {
  if (!TimeManager::IsGetServerUtcSuccess() || IsBuyMonthCard()) return;
  auto pack =
      std::make_shared<PayPackDefinition>(kSaveId, std::to_string(PayIdNow()), ImmRewardList, kLocalPrice, "", 0, "");
  // Billing sets the buy time when it grants the pack (also for a purchase re-delivered later).
  Billing::Instance().TryMakePurchase(pack, engine::Vector3{0, 0, 0},
                                      [success](const std::shared_ptr<PayPackDefinition>&) {
                                        if (success) success();
                                      });
}

void MonthCardManager::ReceiveToday() {
  if (!TimeManager::IsGetServerUtcSuccess() || IsReceiveTodayGift()) return;
  // The claim is recorded and saved before the gift is given, so a repeated call on the same day
  // stops at the test above.
  PlayerData::ReceiveRewardsTime() = TimeManager::ServerUtcNow();
  GameManager::SavePlayerData_ReceiveMonthlyCardRewardTime();
  if (GameManager::Exists())
    GameManager::Instance()->GiveRewardItem(DailyRewardList, "MonthCardReward", engine::Vector3{0, 0, 0},
                                            GameManager::kMainLine);
}

void MonthCardManager::GetPrice(std::function<void(const std::string&)> cb) {
  Billing::Instance().AddToPriceInfoWaitSearchList(
      PayIdNow(),
      [cb](const BillingPriceInfo& info) {
        if (cb) cb(info.Price);
      },
      true);
}
