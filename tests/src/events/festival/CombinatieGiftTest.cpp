// The combination gift's window and reading of its remote value, at a fixed server time.
#include <gtest/gtest.h>

#include "events/festival/CombinatieGiftManager.h"
#include "progress/TaskGoalsManager.h"
#include "sdk/SaveUtils.h"
#include "shop/PayPackDefinition.h"
#include "src/progress/ProgressTestSupport.h"

namespace kastel::test {
namespace {

// Feeds remote JSON text straight into the gift manager's InitFrom and checks the resulting
// window, open state and packs, with no game boot or panel involved. The manager is a single
// shared instance, so state from one InitFrom call can reach the next unless a test resets it. The
// fixture sets the player level, which the opening rule compares with openLv, and the clock
// supplies the window when the remote value carries no dates.
class CombinatieGiftTest : public ProgressTest {
 protected:
  void SetUp() override {
    ProgressTest::SetUp();
    // Level 9 sits just under the openLv of 10 used in the table below, so that case gets a valid
    // window yet stays closed.
    TaskGoalsManager::Instance()->curLevelIndex = 9;
  }
  static CombinatieGiftManager& m() { return CombinatieGiftManager::Instance(); }
  static engine::DateTimeOffset Day(int d, int h = 0) {
    return engine::DateTimeOffset(engine::DateTime(2024, 3, d, h, 0, 0, engine::DateTimeKind::Unspecified),
                                  engine::TimeSpan::Zero());
  }
};

// Now is 2024-03-14 12:00 UTC.
TEST_F(CombinatieGiftTest, TheWindowAndTheSwitch) {
  const std::string gifts = R"("payID1":61,"gift1List":[{"name":"gems","number":60}])";
  // In the loop case, 4-6 March plus 7 days gives 11-13 March, already over by the 14th at noon; a
  // second step gives 18-20 March, which has not begun, so the gift is initialised but closed.
  struct Case {
    const char* name;
    std::string remote;
    bool init, open;
    engine::DateTimeOffset start, end;
  } cases[] = {
      {"no dates: today to three days on", R"({"isOpen":true,)" + gifts + "}", true, true, Day(14), Day(17)},
      {"moved twice by the loop",
       R"({"isOpen":"true","startTime":"3/4/2024 12:00:00 AM +00:00",)"
       R"("endTime":"3/6/2024 12:00:00 AM +00:00","loopDay":7,)" +
           gifts + "}",
       true, false, Day(18), Day(20)},
      {"a zero loop stays in the past",
       R"({"isOpen":true,"startTime":"3/4/2024 12:00:00 AM +00:00",)"
       R"("endTime":"3/6/2024 12:00:00 AM +00:00","loopDay":0})",
       true, false, Day(4), Day(6)},
      {"switch absent", R"({"startTime":"3/14/2024 12:00:00 AM +00:00"})", true, false, Day(14), Day(17)},
      {"level too low for its openLv", R"({"isOpen":true,"openLv":10})", true, false, Day(14), Day(17)},
      {"a count that is not whole",
       R"({"isOpen":true,"gift1List":[{"name":"gems",)"
       R"("number":"6x"}]})",
       false,
       false,
       {},
       {}},
      {"not an object",
       R"([1,)"
       R"(2])",
       false, false, engine::DateTimeOffset::MinValue(), engine::DateTimeOffset::MinValue()},
      {"not JSON", R"({"isOpen":)", false, false, engine::DateTimeOffset::MinValue(),
       engine::DateTimeOffset::MinValue()},
      {"empty", "", false, false, engine::DateTimeOffset::MinValue(), engine::DateTimeOffset::MinValue()},
  };
  for (const Case& c : cases) {
    // Without this reset, a rejected value could pass or fail on the dates and isInit left by the
    // previous case.
    m() = CombinatieGiftManager{};
    m().InitFrom(c.remote);
    EXPECT_EQ(m().isInit, c.init) << c.name;
    EXPECT_EQ(m().IsOpen(), c.open) << c.name;
    // A rejected value has no window to compare, so the start and end written in those rows are
    // not checked.
    if (c.init) {
      EXPECT_EQ(m().m_startTime, c.start) << c.name << ": " << m().m_startTime.ToString();
      EXPECT_EQ(m().m_endTime, c.end) << c.name << ": " << m().m_endTime.ToString();
    }
  }
}

TEST_F(CombinatieGiftTest, PacksAreBuiltFromTheListsAndABuyClosesOnlyItsWindow) {
  m().InitFrom(R"({"isOpen":true,"payID1":61,"gift1List":[{"name":"gems","number":60},{"number":3},{}],
                  "payID2":62,"gift2List":"[{\"name\":\"coins\",\"number\":\"500\"}]","payID3":63,"gift3List":[],)"
               R"("payIDAll":64})");
  ASSERT_TRUE(m().isInit);
  // The entry without a name and the empty one are dropped, leaving only the gems.
  EXPECT_EQ(m().GiftList1(), (std::vector<MergeRewardItem>{{"gems", 60}}));
  // The second list arrives as JSON text inside a string, with its number quoted too, and still
  // reads as 500 coins.
  EXPECT_EQ(m().GiftList2(), (std::vector<MergeRewardItem>{{"coins", 500}}));
  EXPECT_TRUE(m().GiftList3().empty());
  EXPECT_EQ(m().packDefinitionAll->RewardItems, (std::vector<MergeRewardItem>{{"gems", 60}, {"coins", 500}}));
  EXPECT_EQ(m().packDefinition2->PayIdText(), "62");
  // With no dates the window ends at midnight on 17 March, two and a half days after noon on the
  // 14th: 216000 seconds.
  EXPECT_EQ(m().GetLeftTime(), 2 * 86400 + 12 * 3600);
  // A purchase in this window, as the billing success records it.
  SaveUtils::SetString(CombinatieGiftManager::SaveKey_LastBuy, m().m_startTime.ToString());
  // Read again on the same day, the default start is the same midnight, so it matches the saved
  // purchase and the offer stays closed.
  m().InitFrom(R"({"isOpen":true})");
  EXPECT_FALSE(m().IsOpen());
  // The next day moves the default start to 15 March, which no longer equals the saved text.
  clock().SetUtcNow(engine::DateTime(2024, 3, 15, 1, 0, 0, engine::DateTimeKind::Utc));
  m().InitFrom(R"({"isOpen":true})");
  EXPECT_TRUE(m().IsOpen());
}

}  // namespace
}  // namespace kastel::test
