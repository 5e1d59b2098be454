// The back key's exit popup with its rotating banner, and the ranked event's date windows.
#include "SettingsTestSupport.h"
#include "core/GameTerms.h"
#include "events/Activity_CrossPromotion.h"
#include "promo/UIPanel_CrossPromotion.h"
#include "shell/settings/FirstoreConfigData_EventDate.h"
#include "shell/settings/RatePanels.h"

namespace kastel::test {
namespace {

class ExitGameTest : public SettingsTest {};

TEST_F(ExitGameTest, TheBackKeyAsksToQuitAndTheBannerShowsTheNextApp) {
  ASSERT_TRUE(Boot());
  // No cross-promotion configured: the popup shows without its banner. The activity first starts
  // from the shipped configuration; each text below replaces it.
  auto* promotion = Torvel::Activity::Activity_CrossPromotion::Instance();
  ASSERT_TRUE(RunUntil([&] { return promotion->InitState() == ActivityModuleState::Success; }, 20));
  Play("wait 3\n");
  promotion->InitActivity("");
  ASSERT_EQ(promotion->InitState(), ActivityModuleState::Closed);
  Play("key Escape\nwait 1\n");
  auto* exit = OpenPanel<UIPanel_ExitGame>("UIPanel_ExitGame");
  ASSERT_TRUE(exit);
  EXPECT_EQ(exit->text_title->text, GameTerms::Get("Obj/Chain/QuitGameTitle"));
  EXPECT_EQ(exit->text_content->text.find('\n'), std::string::npos);
  EXPECT_EQ(exit->text_content->text.find("\\n"), std::string::npos);
  EXPECT_FALSE(Active(exit->moreGameBanner->btn->gameObject()));
  Play("tapobject btn_cancel\nwait 1\n");
  EXPECT_FALSE(Open("UIPanel_ExitGame"));
  EXPECT_FALSE(runtime().quitRequested());

  // Three promoted apps and the last shown at index 2: the next showing starts over at 0.
  promotion->InitActivity(R"({"app_info":[{"android":"app.a"},{"android":"app.b","ios":"2"},{"android":"app.c"}]})");
  ASSERT_EQ(promotion->InitState(), ActivityModuleState::Success);
  SaveUtils::SetInt("moregame_index", 2);
  const char* expected[] = {"app.a", "app.b", "app.c", "app.a"};
  for (int i = 0; i < 4; ++i) {
    Play("key Escape\nwait 1\n");
    exit = OpenPanel<UIPanel_ExitGame>("UIPanel_ExitGame");
    ASSERT_TRUE(exit) << i;
    EXPECT_EQ(exit->moreGameBanner->packID, expected[i]) << i;
    EXPECT_EQ(exit->moreGameBanner->trackLabel, "exit");
    EXPECT_TRUE(Active(exit->moreGameBanner->btn->gameObject()));
    EXPECT_EQ(SaveUtils::GetInt("moregame_index", -9), i % 3) << i;
    Play("tapobject btn_close\nwait 1\n");
    EXPECT_FALSE(Open("UIPanel_ExitGame")) << i;
  }
  // Confirm ends the app through the native side.
  Play("key Escape\nwait 1\ntapobject btn_confirm\n");
  EXPECT_TRUE(runtime().quitRequested());
}

// Nothing in play opens the community popup; shown by name its five buttons do nothing.
TEST_F(ExitGameTest, TheDormantCommunityPopupsButtonsDoNothing) {
  ASSERT_TRUE(Boot());
  Play("wait 3\n");
  UISystem::Instance()->ShowUI(std::make_shared<UIPanelDataBase>("UIPanel_Community", UIShowLayer::Popup));
  ASSERT_TRUE(RunUntil([] { return Open("UIPanel_Community"); }, 3));
  RunFrames(30);
  auto* community = OpenPanel<UIPanel_Community>("UIPanel_Community");
  ASSERT_TRUE(community);
  EXPECT_EQ(community->tmp_title->text, "");
  Play(
      "tapobject btn_facebook\ntapobject btn_Instagram\ntapobject btn_Youtube\ntapobject btn_TikTok\ntapobject "
      "btn_Twitter\n");
  EXPECT_TRUE(Open("UIPanel_Community"));
  EXPECT_TRUE(RealErrors().empty()) << RealErrors().front();
}

TEST(ExitBannerIndex, WrapsPastTheLastApp) {
  struct Case {
    int32_t last;
    size_t count;
    int32_t next;
  } cases[] = {{-1, 3, 0}, {0, 3, 1}, {2, 3, 0}, {0, 1, 0}, {5, 1, 0}, {-7, 2, 0}, {INT32_MAX, 4, 0}};
  for (const Case& c : cases)
    EXPECT_EQ(UIPanel_ExitGame::NextIndex(c.last, c.count), c.next) << c.last << "/" << c.count;
}

// The event-date parser, dormant in play, reached here.
class EventDateTest : public ::testing::Test {
 protected:
  void SetUp() override { FirstoreConfigData_EventDate::Reset(); }
  void TearDown() override { FirstoreConfigData_EventDate::Reset(); }
  static engine::DateTimeOffset At(const char* text) {
    engine::DateTimeOffset d;
    EXPECT_TRUE(engine::DateTimeOffset::TryParse(text, d)) << text;
    return d;
  }
};

TEST_F(EventDateTest, WindowsMoveByWholeCyclesAndEndedOnesArePassedOver) {
  const auto now = At("3/20/2026 12:00:00 PM +00:00");
  using W = FirstoreEventDateConfig;
  auto win = [](const char* s, const char* e, int cycle) {
    return W{At(s), At(e), engine::DateTimeOffset::MinValue(), cycle};
  };
  struct Case {
    const char* name;
    std::vector<W> list;
    const char* start;  // "" for none found
    const char* end;
  } cases[] = {
      // Ended ten days ago, a seven-day cycle: moved twice.
      {"cycle 7",
       {win("3/1/2026 12:00:00 PM +00:00", "3/10/2026 12:00:00 PM +00:00", 7)},
       "3/15/2026 12:00:00 PM +00:00",
       "3/24/2026 12:00:00 PM +00:00"},
      {"ended, no cycle, next record",
       {win("3/1/2026 12:00:00 PM +00:00", "3/10/2026 12:00:00 PM +00:00", 0),
        win("4/1/2026 12:00:00 PM +00:00", "4/3/2026 12:00:00 PM +00:00", 0)},
       "4/1/2026 12:00:00 PM +00:00",
       "4/3/2026 12:00:00 PM +00:00"},
      // Ending exactly now: over, so it moves on to its next cycle.
      {"end is now",
       {win("3/19/2026 12:00:00 PM +00:00", "3/20/2026 12:00:00 PM +00:00", 2)},
       "3/21/2026 12:00:00 PM +00:00",
       "3/22/2026 12:00:00 PM +00:00"},
      {"end is now, no cycle", {win("3/19/2026 12:00:00 PM +00:00", "3/20/2026 12:00:00 PM +00:00", 0)}, "", ""},
      {"running",
       {win("3/19/2026 12:00:00 PM +00:00", "3/21/2026 12:00:00 PM +00:00", 5)},
       "3/19/2026 12:00:00 PM +00:00",
       "3/21/2026 12:00:00 PM +00:00"},
  };
  for (const Case& c : cases) {
    W got = FirstoreConfigData_EventDate::GetCurrentOrNextOpenDataAt(c.list, now);
    if (!*c.start) {
      EXPECT_EQ(got.startDate, engine::DateTimeOffset::MinValue()) << c.name;
      EXPECT_EQ(got.resultEndDate, engine::DateTimeOffset::MinValue()) << c.name;
      continue;
    }
    EXPECT_EQ(got.startDate, At(c.start)) << c.name;
    EXPECT_EQ(got.endDate, At(c.end)) << c.name;
    EXPECT_EQ(got.resultEndDate, At(c.end)) << c.name;
    EXPECT_FALSE(got.IsCurrentEventShowResultAt(now)) << c.name;
  }
  W running = FirstoreConfigData_EventDate::GetCurrentOrNextOpenDataAt(cases[4].list, now);
  EXPECT_TRUE(running.IsCurrentEventAt(now));
  EXPECT_FALSE(running.IsFutureEventAt(now));
  W later = FirstoreConfigData_EventDate::GetCurrentOrNextOpenDataAt(cases[1].list, now);
  EXPECT_TRUE(later.IsFutureEventAt(now));
  EXPECT_FALSE(later.IsCurrentEventAt(now));
}

TEST_F(EventDateTest, TheParserSkipsBadWindowsAndAppends) {
  using E = FirstoreConfigData_EventDate;
  E::ParseConfigData_EventDate("");
  EXPECT_FALSE(E::hasGetEventDateSuccess);
  E::ParseConfigData_EventDate(R"({"other":1})");
  EXPECT_TRUE(E::hasGetEventDateSuccess);
  EXPECT_EQ(E::rank_CurrentOrNextOpenDate.startDate, engine::DateTimeOffset::MinValue());
  E::Reset();
  // Start after end and no start are skipped; "cycle" as a text and a negative one; an offset-less
  // date is UTC.
  E::ParseConfigData_EventDate(R"({"rank":[
      {"cycle":"3","start":"1/5/2099 10:00:00 AM","end":"1/6/2099 10:00:00 AM"},
      {"cycle":1,"start":"1/9/2099 10:00:00 AM +00:00","end":"1/8/2099 10:00:00 AM +00:00"},
      {"cycle":1,"end":"1/8/2099 10:00:00 AM +00:00"},
      {"cycle":-4,"start":"2/1/2099 10:00:00 AM +02:00","end":"2/2/2099 10:00:00 AM +02:00"},
      {"cycle":"x","start":"3/1/2099 10:00:00 AM +00:00","end":"3/2/2099 10:00:00 AM +00:00"}]})");
  EXPECT_TRUE(E::hasGetEventDateSuccess);
  ASSERT_EQ(E::eventDateConfig_Rank.size(), 3u);
  EXPECT_EQ(E::eventDateConfig_Rank[0].cycleDays, 3);
  EXPECT_EQ(E::eventDateConfig_Rank[0].startDate, At("1/5/2099 10:00:00 AM +00:00"));
  EXPECT_EQ(E::eventDateConfig_Rank[1].cycleDays, 0);
  EXPECT_EQ(E::eventDateConfig_Rank[2].cycleDays, 0);
  EXPECT_EQ(E::rank_CurrentOrNextOpenDate.startDate, At("1/5/2099 10:00:00 AM +00:00"));
  // A second text adds to the first.
  E::ParseConfigData_EventDate(
      R"({"rank":[{"start":"4/1/2099 10:00:00 AM +00:00","end":"4/2/2099 10:00:00 AM +00:00"}]})");
  EXPECT_EQ(E::eventDateConfig_Rank.size(), 4u);
  // A "rank" that is no list fails the parse.
  E::ParseConfigData_EventDate(R"({"rank":5})");
  EXPECT_FALSE(E::hasGetEventDateSuccess);
}

}  // namespace
}  // namespace kastel::test
