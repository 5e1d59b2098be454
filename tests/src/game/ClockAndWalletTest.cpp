/*
 * Checks game-day changes, countdown texts and the currency wallet with its timed energy refill.
 * The day and text cases are tables fed to static functions, while the rest moves a controlled
 * clock and compares the results. Wallet tests write saved values or start fresh, call
 * Currencies::Init to load them, then spend, add or refresh and look at both memory and the save.
 * The refill figures rest on one energy per 120 seconds and a cap of 100, or 200 with a paid
 * battle pass. Hooks stand in for the shop, the audio and the battle pass.
 */
#include <climits>

#include <gtest/gtest.h>

#include "GameTestSupport.h"
#include "core/AudioHooks.h"
#include "core/EventManager.h"
#include "engine/Clock.h"
#include "game/Currencies.h"
#include "game/EventsHooks.h"
#include "game/MyTimer.h"
#include "game/ShopHooks.h"
#include "game/TimeManager.h"
#include "sdk/SaveUtils.h"

namespace kastel::test {
namespace {

using engine::DateTime;
using engine::DateTimeKind;
using engine::DateTimeOffset;
using engine::TimeSpan;

DateTime At(int y, int mo, int d, int h, int mi) {
  DateTime out;
  EXPECT_TRUE(DateTime::TryCreate(y, mo, d, h, mi, 0, 0, out, DateTimeKind::Local));
  return out;
}

// The day turns at 03:00, so 02:59 to 03:01 is a change while 23:59 to 00:01 is not. At a year's
// end the day of the year falls from 366 or 365 to 1, yet this must count as moving forward.
TEST(TimeManagerDayTest, GameDaysStartAtThreeAndYearEndsCount) {
  // The flag back decides whether a current time earlier than the last one counts as a change of
  // day.
  struct Case {
    DateTime last, curr;
    bool back, changed;
  } cases[] = {
      {At(2024, 5, 1, 2, 59), At(2024, 5, 1, 3, 1), false, true},
      {At(2024, 5, 1, 23, 59), At(2024, 5, 2, 0, 1), false, false},
      {At(2024, 5, 2, 10, 0), At(2024, 5, 1, 10, 0), false, false},  // clock set back
      {At(2024, 5, 2, 10, 0), At(2024, 5, 1, 10, 0), true, true},
      {At(2024, 12, 31, 10, 0), At(2025, 1, 1, 10, 0), false, true},  // leap year end
      {At(2023, 12, 31, 10, 0), At(2024, 1, 1, 10, 0), false, true},
      {At(2024, 12, 30, 10, 0), At(2024, 12, 31, 10, 0), false, true},
  };
  // IsCrossDay takes the current time first, the reverse of the order in the table rows.
  for (auto& c : cases)
    EXPECT_EQ(TimeManager::IsCrossDay(c.curr, c.last, 3, c.back), c.changed)
        << c.last.ToString() << " -> " << c.curr.ToString();
}

using MyTimerTest = GameTest;

// At most two units are shown, and a zero second unit stays: 3600 gives "1h 0m". 90000 s is 86400
// + 3600, hence "1d 1h". Fractions are dropped, and zero or negative input gives a bare "0".
TEST_F(MyTimerTest, CountdownTexts) {
  struct Case {
    double seconds;
    const char* text;
  } cases[] = {{0, "0"}, {0.5, "0"}, {59, "59s"}, {61, "1m 1s"}, {3600, "1h 0m"}, {90000, "1d 1h"}, {-3, "0"}};
  for (auto& c : cases) EXPECT_EQ(MyTimer::ReturnTextUntilSecond_MaxShowTwo(c.seconds), c.text) << c.seconds;
  // These are hours and minutes: 3900 s is 65 minutes, "01:05". Hours do not wrap at 24, so 360000
  // s reads "100:00".
  struct Num {
    int32_t s;
    const char* text;
  } nums[] = {{300, "00:05"}, {3900, "01:05"}, {36000, "10:00"}, {360000, "100:00"}, {-1, "0"}};
  for (auto& n : nums) EXPECT_EQ(MyTimer::ReturnNumUntilMin(n.s), n.text) << n.s;
}

class ClockTest : public GameTest {};

TEST_F(ClockTest, TomorrowAndTheLocalDayNotice) {
  // Only the ticks of the local time are reused, with the kind changed to UTC. The refresh span
  // runs to midnight, one hour away, not to the 03:00 day change that the notice waits for.
  clock().SetUtcNow(DateTime(At(2024, 12, 31, 23, 0).Ticks(), DateTimeKind::Utc));
  EXPECT_EQ(TimeManager::GetTomorrowRefreshTimeSpan(), TimeSpan::FromHours(1));
  int notices = 0;
  Sorvex::EventManager::RegisterEvent<>(TimeManager::LocalCrossDayEvent, [&] { ++notices; });
  TimeManager* tm = TimeManager::Instance();
  Advance(6, 0.25);
  EXPECT_EQ(notices, 0);
  // 23:00:06 plus four hours is 03:00:06. The six seconds run afterwards must bring exactly one
  // notice, not one per step.
  clock().Advance(4 * 3600);  // past 03:00 local
  Advance(6, 0.25);
  EXPECT_EQ(notices, 1);
  (void)tm;
}

class WalletTest : public GameTest {
 protected:
  // Writes the save directly, so it must run before Currencies::Init for the values to be picked
  // up. A negative startSecondsAgo puts the start in the future.
  void Stored(int energy, double startSecondsAgo) {
    SaveUtils::SetInt(Currencies::kEnergyKey, energy);
    auto start = DateTimeOffset::UtcNow().AddSeconds(-startSecondsAgo);
    SaveUtils::SetLong(Currencies::kEnergyDateKey, start.UtcTicks());
  }
};

TEST_F(WalletTest, NewPlayerStartsWithTheStartAmountsSaved) {
  Currencies::Init();
  EXPECT_EQ(Currencies::Coins(), 100);
  EXPECT_EQ(Currencies::Gems(), 100);
  EXPECT_EQ(Currencies::Energy(), 100);
  EXPECT_EQ(Currencies::Needle(), 0);
  // The keys must exist right after Init, even for the zero needle balance.
  for (auto* k : {Currencies::kCoinsKey, Currencies::kGemsKey, Currencies::kEnergyKey, Currencies::kNeedleKey})
    EXPECT_TRUE(SaveUtils::HasKey(k)) << k;
  EXPECT_FALSE(Currencies::StartCountDown());
}

TEST_F(WalletTest, AbsenceIsCaughtUpInOneStepWithTheRemainderKept) {
  Stored(40, 1000);
  Currencies::Init();
  EXPECT_EQ(Currencies::Energy(), 48);
  // 1000 s = 8 steps of 120 s plus 40 s; the next unit is 80 s (+1) away.
  EXPECT_NEAR(Currencies::NextAddEnergyDate().TotalSeconds(), 81, 0.01);
  // 1000 + 79 s is one second short of the ninth step at 1080 s, so energy stays at 48. The next
  // second completes the step, although the displayed countdown had one second more.
  clock().Advance(79);
  Currencies::RefreshEnergyValue();
  EXPECT_EQ(Currencies::Energy(), 48);
  clock().Advance(1);
  Currencies::RefreshEnergyValue();
  EXPECT_EQ(Currencies::Energy(), 49);
}

TEST_F(WalletTest, RegenerationStopsAtTheCapAndNeverLowers) {
  // 250 s holds two full steps, which would give 101, but the refill stops at 100 and removes the
  // start date. The stored 150 below is already over the cap and is kept as it is.
  Stored(99, 250);
  Currencies::Init();
  EXPECT_EQ(Currencies::Energy(), 100);
  EXPECT_FALSE(Currencies::StartCountDown());
  EXPECT_FALSE(SaveUtils::HasKey(Currencies::kEnergyDateKey));
  Stored(150, 500);
  Currencies::Init();
  EXPECT_EQ(Currencies::Energy(), 150);
  EXPECT_FALSE(Currencies::StartCountDown());
}

TEST_F(WalletTest, AClockSetBackRestartsTheStep) {
  Stored(10, -300);  // start in the future
  Currencies::Init();
  EXPECT_EQ(Currencies::Energy(), 10);
  EXPECT_NEAR(Currencies::NextAddEnergyDate().TotalSeconds(), 121, 0.01);
  // From 10 to 100 there are 90 units missing: 121 s for the one under way and 89 full steps,
  // 10801 s in all.
  EXPECT_EQ(Currencies::ReturnRecoveryEnergyTime(), 89 * 120 + 121);
}

TEST_F(WalletTest, SpendRulesAndTheirMessages) {
  Currencies::Init();
  int shopOpened = 0;
  ShopHooks::Get().openInternalShop = [&](int32_t) { ++shopOpened; };
  EXPECT_FALSE(Currencies::Spend(CurrencyID::Energy, 0, "r"));
  EXPECT_FALSE(Currencies::Spend(CurrencyID::Coins, -5, "r"));
  EXPECT_FALSE(Currencies::Spend(CurrencyID::Exp, 5, "r"));
  EXPECT_FALSE(Currencies::Spend(CurrencyID::Energy, 500, "r"));
  EXPECT_EQ(shopOpened, 0);  // the shop opens for coins and gems only
  EXPECT_FALSE(Currencies::Spend(CurrencyID::Gems, 500, "r"));
  EXPECT_EQ(shopOpened, 1);
  EXPECT_FALSE(Currencies::CanAfford(CurrencyID::Exp, 1));
  EXPECT_TRUE(Logged("Cannot found CurrencyID in CurrencyAmounts!Exp"));

  // Dropping from 100 to 98 falls below the cap, which starts the countdown. Two missing units
  // then take 120 + 121 = 241 s.
  EXPECT_TRUE(Currencies::Spend(CurrencyID::Energy, 2, "tap"));
  EXPECT_TRUE(Currencies::StartCountDown());
  EXPECT_EQ(SaveUtils::GetInt(Currencies::kEnergyKey, 0), 98);
  EXPECT_EQ(Currencies::ReturnRecoveryEnergyTime(), 120 + 121);
  EXPECT_TRUE(Currencies::Spend(CurrencyID::Energy, 3, "tap"));
  // Two spends with the same reason share one entry, 2 + 3 = 5. TrickEnergy then empties the list.
  ASSERT_EQ(Currencies::trickEnergyDic().size(), 1u);
  EXPECT_EQ(Currencies::trickEnergyDic()[0].second, 5);
  Currencies::TrickEnergy();
  EXPECT_TRUE(Currencies::trickEnergyDic().empty());
}

TEST_F(WalletTest, AddSaturatesAndEndsRegenerationAtTheCap) {
  Currencies::Init();
  std::vector<std::string> sounds;
  core::AudioHooks::Get().playEffect = [&](const std::string& s) { sounds.push_back(s); };
  EXPECT_FALSE(Currencies::Add(CurrencyID::Gems, 0, "r", false));
  EXPECT_FALSE(Currencies::Add(CurrencyID::Exp, 5, "r", false));
  EXPECT_TRUE(Currencies::Add(CurrencyID::Gems, 10, "r", false));
  // Exactly one sound: the two refused calls before it played none.
  EXPECT_EQ(sounds, std::vector<std::string>{"Get_Gems"});
  // 100 + INT32_MAX would overflow, so the balance stops at INT32_MAX. A further add is refused
  // because nothing more fits.
  EXPECT_TRUE(Currencies::Add(CurrencyID::Coins, INT32_MAX, "r", false));
  EXPECT_EQ(Currencies::Coins(), INT32_MAX);
  EXPECT_FALSE(Currencies::Add(CurrencyID::Coins, 1, "r", false));
  Currencies::Spend(CurrencyID::Energy, 50, "tap");
  EXPECT_TRUE(Currencies::StartCountDown());
  // 50 + 60 gives 110: a gift may pass the refill cap, and reaching it ends the countdown.
  Currencies::Add(CurrencyID::Energy, 60, "gift", false);
  EXPECT_FALSE(Currencies::StartCountDown());
  EXPECT_EQ(Currencies::Energy(), 110);
}

TEST_F(WalletTest, BattlePassRaisesTheCapAtOnceAndValuesSurviveARestart) {
  Currencies::Init();
  bool paid = false;
  EventsHooks::Get().isBattlePassPaid = [&] { return paid; };
  Currencies::RefreshEnergyValue();
  EXPECT_FALSE(Currencies::StartCountDown());
  // The hook reads paid at each call, so the cap doubles without a new Init. The refresh then
  // finds 100 below 200 and starts the countdown.
  paid = true;
  EXPECT_EQ(Currencies::MaxAutoAddCount_Energy(), 200);
  Currencies::RefreshEnergyValue();
  EXPECT_TRUE(Currencies::StartCountDown());
  Currencies::Add(CurrencyID::Needle, 4, "r", false);
  Restart();
  // Must be set before Init: with the cap at 100 the saved energy would count as full and the
  // countdown would end.
  EventsHooks::Get().isBattlePassPaid = [] { return true; };
  Currencies::Init();
  EXPECT_EQ(Currencies::Needle(), 4);
  EXPECT_TRUE(Currencies::StartCountDown());  // the date key was kept
}

TEST_F(WalletTest, CloudMapRoundTrip) {
  Currencies::Init();
  Currencies::Spend(CurrencyID::Energy, 10, "tap");
  auto map = Currencies::GetData_ToFirestore();
  EXPECT_EQ(map->GetInt("Energy"), 90);
  EXPECT_TRUE(map->Get("EnergyStartDate") != nullptr);
  // Each field is judged alone: the unreadable coins leave the saved 100, the unreadable date
  // removes its key, and the valid gems are still written.
  map->Set("Coins", "oops");
  map->Set("EnergyStartDate", "not a date");
  map->Set("Gems", 7);
  Currencies::ResetData_ByFirestore(map);
  EXPECT_EQ(SaveUtils::GetInt(Currencies::kGemsKey, 0), 7);
  EXPECT_EQ(SaveUtils::GetInt(Currencies::kCoinsKey, 0), 100);
  EXPECT_FALSE(SaveUtils::HasKey(Currencies::kEnergyDateKey));
  EXPECT_EQ(Currencies::Gems(), 100);  // memory untouched
}

}  // namespace
}  // namespace kastel::test
