#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "core/MergeRewardItem.h"
#include "engine/DateTime.h"

// The month card: bought for money, it grants gems and energy at once and then, for 30 days, a
// daily gift claimed by hand once per UTC day. Its state is the player's buy and claim times.
class MonthCardManager {
 public:
  static MonthCardManager& Instance();

  static constexpr int32_t FristCardPayID = 21;
  static constexpr int32_t NormalCardPayID = 19;
  static constexpr double kActiveDays = 30.0;
  static inline const std::string kSaveId = "MonthCard";
  static constexpr float kLocalPrice = 4.99f;
  std::vector<MergeRewardItem> ImmRewardList{{"gems", 260, ""}, {"energy", 100, ""}};
  std::vector<MergeRewardItem> DailyRewardList{{"gems", 10, ""}, {"energy", 100, ""}};

  // Active from the buy time up to 30.0 days after it, that instant included.
  static bool IsActiveAt(const engine::DateTimeOffset& bought, const engine::DateTimeOffset& now);
  bool IsBuyMonthCard() const;
  bool IsReceiveTodayGift() const;
  bool IsFirstBuy() const;
  int32_t PayIdNow() const { return IsFirstBuy() ? FristCardPayID : NormalCardPayID; }
  void BuyMonthCard(std::function<void()> success);
  void ReceiveToday();
  void GetPrice(std::function<void(const std::string&)> cb);
};
