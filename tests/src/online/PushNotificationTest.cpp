/*
 * Checks which reminders the push system collects into allDic and which of them reach the native
 * side as pushLocalMessage calls. The fixture swaps the system's data sources for lambdas over its
 * own fields, so a test sets a field and the next collection reads it. InitSystem plays the
 * resume, which counts and cancels earlier reminders, and PushNotification plays the pause, which
 * schedules new ones, so the tests call them in that order. Due times are measured against a clock
 * the tests set themselves.
 */
#include <gtest/gtest.h>

#include "OnlineTestSupport.h"
#include "engine/Random.h"
#include "game/TimeManager.h"
#include "sdk/PushNotificationSystem.h"
#include "sdk/SaveUtils.h"

namespace kastel::test {
namespace {

using engine::DateTime;
using engine::DateTimeKind;
using engine::DateTimeOffset;
using nlohmann::json;

class PushTest : public OnlineTest {
 protected:
  void SetUp() override {
    OnlineTest::SetUp();
    clock().SetUtcNow(DateTime(2024, 3, 14, 12, 0, 0, DateTimeKind::Utc));
    ASSERT_TRUE(StartSdk());
    engine::Random::InitState(11);
    // Runs after the start-up, so these sources are the ones in force whatever the start-up put
    // there.
    Quiet();
  }
  // Nothing to remind of, until a test says otherwise.
  void Quiet() {
    auto& s = PushNotificationSystem::sources();
    // Clears each source first, so one not set below stays empty. The lambdas read the fields when
    // called, so a later change to a field needs no new call to Quiet.
    s = {};
    s.recoveryEnergySeconds = [this] { return energy; };
    s.chargeOverSeconds = [this] { return charge; };
    s.boxOpenSeconds = [this] { return box; };
    s.branchIsOpen = [this] { return branchOpen; };
    s.branchEndTime = [this] { return branchEnd; };
    s.dailyNoComplete = [this] { return dailyRunning; };
    s.dailyType = [this] { return dailyType; };
  }
  PushNotificationSystem& push() { return PushNotificationSystem::Instance(); }
  // Keeps the order of allDic, so comparing with an expected list checks the order as well as the
  // keys.
  std::vector<std::string> Keys() {
    std::vector<std::string> out;
    for (auto& [k, due] : push().allDic) out.push_back(k);
    return out;
  }
  // An absent key gives -1, the same as a reminder one hour overdue, so use it only where a
  // positive distance is expected.
  double HoursUntil(const std::string& key) {
    for (auto& [k, due] : push().allDic)
      if (k == key) return (due - TimeManager::UtcNow()).TotalSeconds() / 3600.0;
    return -1;
  }

  // Energy, charge and box are seconds still to wait; 0 means there is nothing to remind of.
  int32_t energy = 0, charge = 0, box = 0, dailyType = 0;
  bool branchOpen = false, dailyRunning = false;
  DateTimeOffset branchEnd;
};

// The end reminders lie at fixed distances from now, not from the end. With 10 hours left they
// fall due in 4 and 8 hours; with 6 left only the 4-hour one fits. The start reminder comes 24
// hours after the end, so 10 hours left gives 34.
TEST_F(PushTest, BranchQuestRemindersByHoursLeft) {
  struct Case {
    double hoursLeft;
    std::vector<std::string> keys;
  } const cases[] = {
      {10, {"key_BranchStart", "key_BranchEnd", "key_BranchEnd1"}},
      {6, {"key_BranchStart", "key_BranchEnd"}},
      {12, {"key_BranchStart"}},
      {4.5, {"key_BranchStart"}},  // 4 whole hours: not more than 4
  };
  branchOpen = true;
  for (auto& c : cases) {
    branchEnd = TimeManager::UtcNow().AddSeconds(c.hoursLeft * 3600);
    // Emptied by hand so that keys from the previous row cannot count for this one.
    push().allDic.clear();
    push().FindAllCanPush();
    EXPECT_EQ(Keys(), c.keys) << c.hoursLeft;
    if (c.keys.size() > 1) {
      EXPECT_DOUBLE_EQ(HoursUntil("key_BranchEnd"), 4.0);
    }
    if (c.keys.size() > 2) {
      EXPECT_DOUBLE_EQ(HoursUntil("key_BranchEnd1"), 8.0);
    }
    EXPECT_DOUBLE_EQ(HoursUntil("key_BranchStart"), c.hoursLeft + 24);
  }
}

TEST_F(PushTest, DailyEventReminders) {
  dailyRunning = true;
  struct Case {
    int32_t type;
    int hour;  // UTC hour now
    std::vector<std::string> keys;
  } const cases[] = {
      {13, 14, {"key_Daily2Open", "key_DailyEnd"}},
      {19, 14, {"key_Daily7Open", "key_DailyEnd"}},
      {23, 14, {"key_Daily1Open", "key_DailyEnd"}},
      {0, 22, {"key_Daily1Open"}},  // two hours before midnight: no end reminder
      {5, 14, {"key_DailyEnd"}},    // another board: no next-event key
  };
  for (auto& c : cases) {
    clock().SetUtcNow(DateTime(2024, 3, 14, c.hour, 0, 0, DateTimeKind::Utc));
    dailyType = c.type;
    push().allDic.clear();
    push().FindAllCanPush();
    EXPECT_EQ(Keys(), c.keys) << c.type;
    // The end reminder falls due at 22:00 UTC, two hours before midnight: from 14:00 that is 8
    // hours away, while at 22:00 the moment has already come.
    if (c.hour == 14) {
      EXPECT_DOUBLE_EQ(HoursUntil("key_DailyEnd"), 8.0);
    }
  }
  // With energy already full nothing about energy is offered.
  dailyRunning = false;
  energy = 0;
  push().allDic.clear();
  push().FindAllCanPush();
  EXPECT_TRUE(Keys().empty());
}

TEST_F(PushTest, TwoRemindersADayWithTheirTextsAndANewBudgetNextDay) {
  energy = 3600, box = 7200, charge = 10800;
  push().InitSystem();
  push().PushNotification();  // pause
  auto pushed = CallsOf("pushLocalMessage");
  // Three reminders are on offer but the day's budget is two. Which two get picked is left open,
  // so the delay below may be any of the three.
  ASSERT_EQ(pushed.size(), 2u);
  EXPECT_NE(pushed[0][0], pushed[1][0]);
  for (auto& p : pushed) {
    EXPECT_EQ(p[1], "Kastel");
    const std::string content = p[2];
    EXPECT_FALSE(content.empty());
    // A text that still holds the key prefix would mean the translation lookup had failed.
    EXPECT_EQ(content.find("Obj/Notice/"), std::string::npos) << content;
    EXPECT_TRUE(p[3] == 3600 || p[3] == 7200 || p[3] == 10800) << p.dump();
    EXPECT_EQ(p[4], 0);
    EXPECT_EQ(p[5], false);
  }

  // Both come due while the player is away; the resume counts them and cancels both.
  Restart();
  // Four hours after the pause, longer than the longest delay of 3 hours, so both are due
  // whichever two were picked.
  clock().SetUtcNow(DateTime(2024, 3, 14, 16, 0, 0, DateTimeKind::Utc));
  ASSERT_TRUE(StartSdk());
  ClearCalls();
  Quiet();
  energy = 3600, box = 7200, charge = 10800;
  push().InitSystem();
  EXPECT_EQ(push().pushCountToday, 2);
  EXPECT_EQ(CallsOf("cancelLocalMessage").size(), 2u);
  push().PushNotification();
  // Two counted today leave 2 - 2 = 0, so this pause schedules nothing although three reminders
  // are on offer.
  EXPECT_EQ(push().leftPushCount, 0);
  EXPECT_TRUE(CallsOf("pushLocalMessage").empty());

  // The next day has its own two.
  clock().SetUtcNow(DateTime(2024, 3, 15, 9, 0, 0, DateTimeKind::Utc));
  ClearCalls();
  push().InitSystem();
  push().PushNotification();
  // Still 2 after two were scheduled: reminders use up the budget when a resume finds them due,
  // not when they are handed over.
  EXPECT_EQ(push().leftPushCount, 2);
  EXPECT_EQ(CallsOf("pushLocalMessage").size(), 2u);
  DateTimeOffset saved;
  ASSERT_TRUE(DateTimeOffset::TryParse(SaveUtils::GetString(PushNotificationSystem::SaveKey_Push_CurTime), saved));
  EXPECT_EQ(saved.UtcDateTime().Day(), 15);
}

TEST_F(PushTest, ResumeCountsOnlyRemindersAlreadyDue) {
  energy = 600, box = 7200;
  push().InitSystem();
  push().PushNotification();
  ASSERT_EQ(push().pushDataDic.size(), 2u);
  Advance(1200, 1.0);
  push().InitSystem();
  // 1200 seconds have passed: the 600-second reminder is due and counts, the 7200-second one is
  // not. Both are cancelled all the same, since the player is back.
  EXPECT_EQ(push().pushCountToday, 1);
  EXPECT_EQ(CallsOf("cancelLocalMessage").size(), 2u);
  EXPECT_TRUE(push().pushDataDic.empty());
  EXPECT_EQ(SaveUtils::GetInt(PushNotificationSystem::SaveKey_Push_Count), 0);  // saved by the next pause only
}

TEST_F(PushTest, UntranslatedTextIsNotScheduledButStaysListed) {
  ClearCalls();
  // Here the text is still the key itself, so nothing goes out. In the next call the text differs
  // from the key and is scheduled.
  push().Push("key_X", "Obj/Notice/Missing", "Obj/Notice/Missing", 60);
  EXPECT_TRUE(CallsOf("pushLocalMessage").empty());
  push().Push("key_X", "Hello", "Obj/Notice/Missing", 60);
  EXPECT_EQ(CallsOf("pushLocalMessage").size(), 1u);
  EXPECT_EQ(PushNotificationSystem::ContentKeyFor("key_Daily3Open"), "Obj/Notice/DailyEvent3/Text");
  EXPECT_EQ(PushNotificationSystem::ContentKeyFor("key_Daily8Open"), "");
}

}  // namespace
}  // namespace kastel::test
