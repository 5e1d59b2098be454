// The play page's entries and chests, and the banner strip above it.
// Sections:
//   play page - timed entries, the daily entry, the level and star chests
//   banner - the strip's slots, coin bags and the chest banner
#include <algorithm>
#include <fstream>

#include <nlohmann/json.hpp>
#include <sqlite3.h>

#include "ShellTestSupport.h"
#include "board/model/RewardBoxManager.h"
#include "engine/Clock.h"
#include "events/CycleGiftChain.h"
#include "events/festival/FestivalSystem.h"
#include "game/TimeManager.h"
#include "progress/TaskGoalsManager.h"
#include "progress/daily/DailyActiveSystem.h"
#include "progress/daily/UI_Panel_Daily.h"
#include "shell/Page_Play.h"
#include "shell/UIPanel_TopBanner.h"
#include "shell/UI_MainMenu.h"
#include "shop/GiftPackageDefinition.h"
#include "shop/PayPackDefinition.h"
#include "shop/ShopSystem.h"
#include "shop/offers/GiftPackageManager.h"
#include "shop/offers/SavingPotManager.h"
#include "social/MailSystem.h"
#include "ui/UI_Manager.h"

namespace kastel::test {
namespace {

using engine::DateTime;
using engine::DateTimeKind;
using engine::DateTimeOffset;
using engine::TimeSpan;

// --- play page ---------------------------------------------------------------------------------

class PlayPageTest : public ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    clock().SetUtcNow(DateTime(2026, 3, 14, 12, 0, 0, DateTimeKind::Utc));
    BeforeBoot();
    ASSERT_TRUE(Boot());
    RunFrames(20);
    page = UI_MainMenu::Instance()->pagePlay.get();
    ASSERT_NE(page, nullptr);
  }
  // The profile as the stand-in reads it when the game starts.
  virtual void BeforeBoot() {}
  DateTimeOffset In(double seconds) { return TimeManager::UtcNow().AddSeconds(seconds); }
  engine::Transform* root() { return page->transform(); }
  Page_Play* page = nullptr;
};

// The third gift-card chain runs in the remote texts until an hour after the clock's start.
class TimedEntriesTest : public PlayPageTest {
 protected:
  void BeforeBoot() override {
    nlohmann::json chain = {{"notice", "3/12/2026 12:00:00 AM +00:00"},
                            {"start", "3/13/2026 12:00:00 AM +00:00"},
                            {"end", "3/14/2026 1:00:00 PM +00:00"},
                            {"cycle", 7},
                            {"title", "Activity/CycleGift/Title"},
                            {"packages", {{{"type", "free"}, {"rewards", {{{"name", "coins"}, {"num", 100}}}}}}}};
    // The shipped second chain would run too: here it is switched off.
    std::ofstream(profileDir() + "/remote_config.json")
        << nlohmann::json{{"activity_cyclegift3", chain.dump()}, {"activity_cyclegift2", ""}}.dump();
  }
};

// Each entry shows while its feature says so and hides when its time is up, on the device clock.
TEST_F(TimedEntriesTest, TimedEntriesShowWhileTheirFeatureRunsAndHideOnTime) {
  ASSERT_TRUE(RunUntil([] { return Torvel::Activity::Activity_CycleGift3::Instance()->HasCycleGift(); }, 20));
  // A player at level 10: the daily event and the saving pot are open to them.
  TaskGoalsManager::Instance()->curLevelIndex = 10;
  auto& gifts = GiftPackageManager::Instance();
  gifts.GiftIndexList = {1001};  // the starter gift, a novice pack
  gifts.PushGiftEndTime = In(90);
  FestivalSystem::Instance().totalFestivalDataDic[MergeLevelType(9)] = {In(-3600), In(30)};
  SavingPotManager& pot = SavingPotManager::Instance();
  pot.loadRemoteData = true;
  pot.gemsBuy = pot.energyBuy = false;
  pot.m_startTime = TimeManager::ServerUtcNow().AddSeconds(-3600);
  pot.m_endTime = TimeManager::ServerUtcNow().AddSeconds(126);
  DailyActiveSystem* daily = DailyActiveSystem::Instance();
  daily->IsComplete = false;
  daily->Daily_Type = static_cast<MergeLevelType>(99);  // not one of the seven daily kinds
  Advance(1.1);
  struct Case {
    const char* entry;
    bool shown;
  } at1[] = {{"Entry_Novice", true},        {"Entry_DressUp", false},      {"Entry_Gourmet", false},
             {"btn_Christmas", true},       {"Btn_Halloween", false},      {"Entry_CycleGift", false},
             {"Entry_CycleGift3", true},    {"Entry_SavingPot", true},     {"btn_Daily", true},
             {"Entry_InAppMessage", false}, {"Entry_CombinatieGift", true}};  // the combination gift opens by level 10
  for (auto& c : at1) EXPECT_EQ(Shown(root(), c.entry), c.shown) << c.entry;
  EXPECT_EQ(TextOf(root(), "t_SavingPot").rfind("2m ", 0), 0u) << TextOf(root(), "t_SavingPot");
  EXPECT_EQ(TextOf(root(), "t_CycleGiftTime3").rfind("59m ", 0), 0u) << TextOf(root(), "t_CycleGiftTime3");
  std::string dailyText = TextOf(root(), "t_DailyCountDown");  // kind outside the seven: not written

  // The festival's window ends and its entry hides; the gift runs out later.
  Advance(30);
  EXPECT_FALSE(Shown(root(), "btn_Christmas"));
  EXPECT_TRUE(Shown(root(), "Entry_Novice"));
  EXPECT_EQ(TextOf(root(), "t_DailyCountDown"), dailyText);
  Advance(61);
  EXPECT_FALSE(Shown(root(), "Entry_Novice"));
  std::string frozen = TextOf(root(), "t_NoviceTime");
  Advance(3);
  EXPECT_EQ(TextOf(root(), "t_NoviceTime"), frozen);  // an expired gift's countdown stops

  // A new gift with a later end shows at the next tick; a general pack shows none of the three.
  gifts.PushGiftEndTime = In(600);
  Advance(1.1);
  EXPECT_TRUE(Shown(root(), "Entry_Novice"));
  GiftPackageDefinition::GiftDefinitionsDict()[9001].GiftType = GiftPackageType::General1Package;
  gifts.GiftIndexList = {9001};
  Advance(1.1);
  for (const char* e : {"Entry_Novice", "Entry_DressUp", "Entry_Gourmet"}) EXPECT_FALSE(Shown(root(), e)) << e;
  // Both pots bought: the pot's entry goes.
  pot.gemsBuy = pot.energyBuy = true;
  Advance(1.1);
  EXPECT_FALSE(Shown(root(), "Entry_SavingPot"));
}

// A running daily event of a known kind: its entry counts down to tomorrow's refresh, and a tap on it
// opens the daily popup on the running event.
TEST_F(PlayPageTest, TheDailyEntryCountsDownAndATapOpensTheDailyPopup) {
  TaskGoalsManager::Instance()->curLevelIndex = 10;
  DailyActiveSystem* daily = DailyActiveSystem::Instance();
  daily->IsComplete = false;
  daily->Daily_Type = static_cast<MergeLevelType>(13);
  const std::string before = TextOf(root(), "t_DailyCountDown");
  Advance(1.1);
  ASSERT_TRUE(Shown(root(), "btn_Daily"));
  EXPECT_NE(TextOf(root(), "t_DailyCountDown"), before);
  TapOn(root(), "btn_Daily");
  UI_Panel_Daily* popup = nullptr;
  ASSERT_TRUE(RunUntil([&] { return (popup = OpenPanel<UI_Panel_Daily>("UI_Panel_Daily")) != nullptr; }, 3));
  EXPECT_EQ(popup->dailyOpen, DailyOpenType::NORMAL);
}

TEST_F(PlayPageTest, ChapterChestCountsAndTheStarChestComesBackWithANewRow) {
  auto& n = ShellNeighbours::Get();
  int32_t level = 10;
  n.curLevelIndex = [&] { return level; };
  n.chapterReward = [](int32_t id, int32_t& chapter) {
    chapter = 14;
    return id == 1;
  };
  bool starRow = false;
  int32_t stars = 3;
  n.starReward = [&](int32_t, int32_t& need) {
    need = 5;
    return starRow;
  };
  n.yellowStarNum = [&] { return stars; };
  page->RefrehView();
  // One count: the refresh shows the level index the bar uses, as the page's first fill does.
  EXPECT_EQ(TextOf(root(), "text_curLevelCount"), "10");
  EXPECT_EQ(TextOf(root(), "text_goalLevelCount"), "15");
  EXPECT_NEAR(page->slider_chapter->value(), 10.0f / 15.0f, 1e-4);
  EXPECT_FALSE(page->ChestCanOpen);
  EXPECT_FALSE(Shown(root(), "Btn_StarChest"));
  level = 15;
  page->RefrehView();
  EXPECT_TRUE(page->ChestCanOpen);
  EXPECT_TRUE(Shown(root(), "chapterBoxReadyObj"));
  // Star rows appear (a new season, a restore): the chest shows without a restart, ready at once.
  starRow = true;
  stars = 5;
  UI_Manager::InvokeRefreshEvent("", "page_Play_RefreshStarChest");
  EXPECT_TRUE(Shown(root(), "Btn_StarChest"));
  EXPECT_TRUE(page->StarChestCanOpen);
  EXPECT_TRUE(Shown(root(), "starBoxReadyObj"));
}

// The level chest's count after a played level is the one a restart shows.
TEST_F(PlayPageTest, TheLevelChestCountIsTheSameAfterARestart) {
  auto count = [&] { return TextOf(root(), "text_curLevelCount") + "/" + TextOf(root(), "text_goalLevelCount"); };
  // Level 1 played and its chest opened: the next chest waits for chapter 3.
  SaveUtils::SetInt("ChapterRewardLastGotId", 1);
  TaskGoalsManager::Instance()->curLevelIndex = 2;
  page->RefrehView();
  ASSERT_FALSE(page->ChestCanOpen);
  const std::string before = count();
  TaskGoalsManager::Instance()->SaveData();
  Restart();
  clock().SetUtcNow(DateTime(2026, 3, 14, 13, 0, 0, DateTimeKind::Utc));
  ASSERT_TRUE(Boot());
  RunFrames(20);
  page = UI_MainMenu::Instance()->pagePlay.get();
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(count(), before) << "the first fill";
  page->RefrehView();
  EXPECT_EQ(count(), before) << "the refresh";
}

// The player opens the ready level chest with taps: once its fly is over, the closed chest shows the
// count of the level index, the same count a restart then shows.
TEST_F(PlayPageTest, TheLevelChestCountAfterItIsOpenedIsTheOneARestartShows) {
  auto count = [&] { return TextOf(root(), "text_curLevelCount") + "/" + TextOf(root(), "text_goalLevelCount"); };
  TaskGoalsManager::Instance()->curLevelIndex = 2;  // level 1 played, its chest not opened yet
  TaskGoalsManager::Instance()->SaveData();
  page->RefrehView();
  ASSERT_TRUE(page->ChestCanOpen);
  TapOn(root(), "Btn_ChapterChect");
  UIPanelBase* rewards = nullptr;
  ASSERT_TRUE(RunUntil([&] { return UISystem::Instance()->TryGetUIOnlyOpen("UIPanel_LevelRewards", rewards); }, 3));
  Advance(2);
  TapOn(rewards->transform(), "btnOpen");
  Advance(3);
  TapOn(rewards->transform(), "btnNoDouble");
  Advance(8);  // the panel leaves, the chest's bar waits, the level flies in and the bar moves on
  ASSERT_EQ(SaveUtils::GetInt("ChapterRewardLastGotId", 0), 1);
  ASSERT_FALSE(page->ChestCanOpen);
  const std::string after = count();
  int32_t chapter = 0;
  ASSERT_TRUE(ShellNeighbours::Get().chapterReward(2, chapter));
  EXPECT_EQ(after, "2/" + std::to_string(chapter + 1));
  EXPECT_NEAR(page->slider_chapter->value(), 2.0f / static_cast<float>(chapter + 1), 1e-3);
  Restart();
  clock().SetUtcNow(DateTime(2026, 3, 14, 13, 0, 0, DateTimeKind::Utc));
  ASSERT_TRUE(Boot());
  RunFrames(20);
  page = UI_MainMenu::Instance()->pagePlay.get();
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(count(), after) << "a restart shows another count";
}

TEST_F(PlayPageTest, FlyCopiesFollowTheRewardCount) {
  struct Case {
    int32_t count, copies;
  } cases[] = {{0, 0}, {4, 4}, {5, 5}, {299, 5}, {300, 10}, {4999, 10}, {5000, 15}, {9999, 15}, {10000, 20}};
  for (auto& c : cases) EXPECT_EQ(Page_Play::FlyCopies(c.count), c.copies) << c.count;
}

// --- banner ------------------------------------------------------------------------------------

class BannerTest : public PlayPageTest {
 protected:
  UIPanel_TopBanner* Strip() {
    return Find(UI_MainMenu::Instance()->transform(), "UIPanel_TopBanner")
        ->gameObject()
        ->GetComponent<UIPanel_TopBanner>();
  }
  int32_t OnShow(UIPanel_TopBanner* s) {
    int32_t shown = -1;
    for (size_t i = 0; i < s->itemArray.size(); ++i)
      if (s->itemArray[i]->gameObject()->activeSelf()) {
        EXPECT_EQ(shown, -1) << "two slots on show";
        shown = static_cast<int32_t>(i);
      }
    return shown;
  }
};

TEST_F(BannerTest, SlotsFollowTheirConditionsAndRotateEveryFifteenSeconds) {
  ShopSystem::Instance().CoinsRandomBagList.clear();  // the coin-bag slots have a test of their own
  // An unread system mail with a year to run, and the starter gift in the gift queue.
  auto mail = std::make_shared<Torvel::Mail::MailData>();
  mail->id = 7;
  mail->type = "system";
  mail->record_time = TimeManager::UtcNow().ToUnixTimeMilliseconds();
  mail->expired_time = TimeManager::UtcNow().AddDays(365).ToUnixTimeMilliseconds();
  Torvel::Mail::MailSystem::Instance().systems.AllSystemEmails.emplace_back("7", mail);
  ASSERT_EQ(Torvel::Mail::MailSystem::Instance().GetShowEmails().size(), 1u);
  GiftPackageManager::Instance().GiftIndexList = {1001};
  struct Case {
    int32_t slot;
    bool listed;
  } cases[] = {{0, true}, {1, false}, {2, true}, {3, false}, {4, false}, {5, true}, {6, true}, {10, false}};
  for (auto& c : cases) EXPECT_EQ(UIPanel_TopBanner::SlotListed(c.slot), c.listed) << c.slot;
  EXPECT_EQ(UIPanel_TopBanner::SlotPeriod(0), 15);
  EXPECT_EQ(UIPanel_TopBanner::SlotPeriod(4), 30);

  UIPanel_TopBanner* s = Strip();
  ASSERT_EQ(s->itemArray.size(), 13u);
  // The strip is stepped by hand from here, so each step is exactly one period.
  s->gameObject()->SetActive(false);
  UIPanel_TopBanner::RaiseRefreshBanner();  // the first one after start-up already ran; this one changes the list only
  s->Tick(s->countDownTime + 0.01f);
  int32_t first = OnShow(s);
  ASSERT_GE(first, 0);
  std::vector<int32_t> seen{first};
  for (int i = 0; i < 4; ++i) {
    s->Tick(15.0f);
    seen.push_back(OnShow(s));
  }
  // Listed slots 0, 2, 5, 6 come round in ring order.
  std::vector<int32_t> ring{0, 2, 5, 6};
  for (size_t i = 1; i < seen.size(); ++i) {
    auto at = std::find(ring.begin(), ring.end(), seen[i - 1]);
    ASSERT_NE(at, ring.end()) << seen[i - 1];
    int32_t next = ring[(static_cast<size_t>(at - ring.begin()) + 1) % ring.size()];
    EXPECT_EQ(seen[i], next);
  }
  EXPECT_EQ(TextOf(s->itemArray[0]->transform(), "t_Desc"), "You have new mail!");
  EXPECT_EQ(TextOf(s->itemArray[0]->transform(), "t_Goto"), "Go");
  // No listed slot is a bare picture and button.
  for (int32_t slot : ring) EXPECT_FALSE(TextOf(s->itemArray[slot]->transform(), "t_Desc").empty()) << slot;
  EXPECT_EQ(TextOf(s->itemArray[2]->transform(), "t_Desc"), "Starter Pack");
  // Mail read, starter gift gone: only the two promotions are left.
  mail->SetReceive();
  GiftPackageManager::Instance().GiftIndexList.clear();
  UIPanel_TopBanner::RaiseRefreshBanner();
  for (int i = 0; i < 3; ++i) {
    s->Tick(15.0f);
    int32_t now = OnShow(s);
    EXPECT_TRUE(now == 5 || now == 6) << now;
  }
}

// A discounted coin bag of the shop: its slot shows the bag's rewards and prices, keeps showing them
// when it comes round again, and its button buys the bag, which then leaves the shop's list.
TEST_F(BannerTest, ACoinBagSlotShowsTheBagAndBuysIt) {
  native::StandIn::Current()->settings().billingOutcome = "success";
  auto& bags = ShopSystem::Instance().CoinsRandomBagList;
  auto bag = PayPackDefinition::Create("11", "40", {{"Energy_2", 1}, {"gems", 40}, {"energy", 40}}, 1.99f, "3.99",
                                       TimeManager::UtcNow().ToUnixTimeSeconds() + 10800, "Energy");
  bags = {bag};
  UIPanel_TopBanner* s = Strip();
  s->gameObject()->SetActive(false);  // stepped by hand
  UIPanel_TopBanner::RaiseRefreshBanner();
  ASSERT_TRUE(UIPanel_TopBanner::SlotListed(10));
  EXPECT_FALSE(UIPanel_TopBanner::SlotListed(11));
  UI_BannerItem* item = s->itemArray.at(10).get();
  engine::Transform* slot = item->transform();
  auto comeRound = [&] {
    for (int i = 0; i < 14 && OnShow(s) != 10; ++i) s->Tick(s->countDownTime + 0.01f);
    ASSERT_EQ(OnShow(s), 10);
  };
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    s->Tick(s->countDownTime + 0.01f);
    comeRound();
    RunFrames(3);  // pictures replaced by the refresh are gone now
    EXPECT_EQ(TextOf(slot, "t_ItemNum0"), "x1");
    EXPECT_EQ(TextOf(slot, "t_ItemNum1"), "x40");
    EXPECT_EQ(TextOf(slot, "t_ItemNum2"), "x40");
    EXPECT_EQ(TextOf(slot, "t_OriginalPrice"), "3.99");
    EXPECT_EQ(TextOf(slot, "t_DiscountPrice"), "1.99");
    EXPECT_NE(TextOf(slot, "t_DiscountOff"), "");
    engine::Transform* holder = Find(slot, "ItemParent0");
    ASSERT_TRUE(holder);
    EXPECT_EQ(holder->childCount(), 2) << "one picture under its count label";
    EXPECT_EQ(holder->GetChild(1)->name(), "t_ItemNum0") << "the count is drawn over the picture";
  }
  int32_t gems = Currencies::Gems();
  auto& box = RewardBoxManager::Instance().rewardItemDic[MergeLevelType::mainLine];
  size_t inBox = box.size();
  Click(slot, "btn_Goto");
  ASSERT_TRUE(RunUntil([&] { return Currencies::Gems() == gems + 40; }, 5));
  EXPECT_EQ(box.size(), inBox + 1);
  EXPECT_TRUE(bags.empty());
  EXPECT_EQ(SaveUtils::GetString(ShopSystem::kCoinsRandomBagList, "?").find("Energy_2"), std::string::npos);
  EXPECT_FALSE(UIPanel_TopBanner::SlotListed(10));
  EXPECT_TRUE(RealErrors().empty()) << RealErrors().front();
}

// Each time a coin-bag slot comes round it reads the shop's bag at its place: the same bag keeps the
// pictures it built, another bag there (a new one, or the list reordered) is drawn with its own
// rewards, prices and pictures.
TEST_F(BannerTest, ACoinBagSlotFollowsTheBagAtItsPlaceEachTimeItComesRound) {
  const int64_t end = TimeManager::UtcNow().ToUnixTimeSeconds() + 10800;
  auto a = PayPackDefinition::Create("11", "40", {{"Energy_2", 1}, {"gems", 40}, {"energy", 40}}, 1.99f, "3.99", end,
                                     "Energy");
  auto b = PayPackDefinition::Create("12", "41", {{"Candy_3", 2}, {"gems", 90}, {"energy", 10}}, 4.99f, "9.99", end,
                                     "Candy");
  auto& bags = ShopSystem::Instance().CoinsRandomBagList;
  UIPanel_TopBanner* s = Strip();
  s->gameObject()->SetActive(false);  // stepped by hand
  engine::Transform* slot = s->itemArray.at(10)->transform();
  struct Step {
    std::vector<std::shared_ptr<PayPackDefinition>> list;
    std::string picture, first, gems, before, now;
    bool keepsPictures;
  } steps[] = {
      {{a}, "Energy_2", "x1", "x40", "3.99", "1.99", false},    {{a}, "Energy_2", "x1", "x40", "3.99", "1.99", true},
      {{b}, "Candy_3", "x2", "x90", "9.99", "4.99", false},     {{b, a}, "Candy_3", "x2", "x90", "9.99", "4.99", true},
      {{a, b}, "Energy_2", "x1", "x40", "3.99", "1.99", false},
  };
  engine::Ref<engine::GameObject> picture;
  for (size_t i = 0; i < std::size(steps); ++i) {
    const Step& st = steps[i];
    SCOPED_TRACE(i);
    bags = st.list;
    UIPanel_TopBanner::RaiseRefreshBanner();
    ASSERT_TRUE(UIPanel_TopBanner::SlotListed(10));
    s->Tick(s->countDownTime + 0.01f);
    for (int k = 0; k < 14 && OnShow(s) != 10; ++k) s->Tick(s->countDownTime + 0.01f);
    ASSERT_EQ(OnShow(s), 10);
    RunFrames(3);  // pictures replaced by the refresh are gone now
    EXPECT_EQ(TextOf(slot, "t_ItemNum0"), st.first);
    EXPECT_EQ(TextOf(slot, "t_ItemNum1"), st.gems);
    EXPECT_EQ(TextOf(slot, "t_OriginalPrice"), st.before);
    EXPECT_EQ(TextOf(slot, "t_DiscountPrice"), st.now);
    engine::Transform* holder = Find(slot, "ItemParent0");
    ASSERT_TRUE(holder);
    ASSERT_EQ(holder->childCount(), 2) << "one picture under its count label";
    engine::GameObject* shown = holder->GetChild(0)->gameObject();
    EXPECT_NE(shown->name().find(st.picture), std::string::npos) << shown->name();
    EXPECT_EQ(picture.get() == shown, st.keepsPictures) << "pictures rebuilt for the same bag, or kept for another";
    picture = engine::Ref<engine::GameObject>(shown);
    // "Buy" sells the bag on show.
    ASSERT_TRUE(s->itemArray.at(10)->shownBag);
    EXPECT_EQ(s->itemArray.at(10)->shownBag->saveId, st.list.front()->SaveID);
  }
}

// Two coin bags bought in a row from the banner: each "Buy" pays for the bag its slot shows, and
// the slot then shows the next bag, or leaves the strip with the last.
TEST_F(BannerTest, EachBuyPaysForTheBagTheSlotShows) {
  native::StandIn::Current()->settings().billingOutcome = "success";
  const int64_t end = TimeManager::UtcNow().ToUnixTimeSeconds() + 10800;
  auto& bags = ShopSystem::Instance().CoinsRandomBagList;
  bags = {PayPackDefinition::Create("11", "40", {{"Energy_2", 1}, {"gems", 40}, {"energy", 40}}, 1.99f, "3.99", end,
                                    "Energy"),
          PayPackDefinition::Create("12", "41", {{"Candy_3", 1}, {"gems", 90}, {"energy", 10}}, 4.99f, "9.99", end,
                                    "Candy")};
  // The pay ids the store was asked for, in order, from the stand-in's purchase records.
  auto paidIds = [&] {
    std::vector<std::string> out;
    sqlite3* db = nullptr;
    if (sqlite3_open_v2((profileDir() + "/native.db").c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK)
      return out;
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db, "SELECT pay_id FROM purchases ORDER BY rowid", -1, &st, nullptr) == SQLITE_OK)
      while (sqlite3_step(st) == SQLITE_ROW) out.push_back(std::to_string(sqlite3_column_int64(st, 0)));
    sqlite3_finalize(st);
    sqlite3_close(db);
    return out;
  };
  std::vector<std::string> paid = paidIds();
  ASSERT_TRUE(paid.empty());
  UIPanelBase* board = nullptr;
  ASSERT_FALSE(UISystem::Instance()->TryGetUIOnlyOpen("UIPanel_Merge", board));
  UIPanel_TopBanner* s = Strip();
  UIPanel_TopBanner::RaiseRefreshBanner();
  for (int i = 0; i < 14 && OnShow(s) != 10; ++i) s->Tick(s->countDownTime + 0.01f);
  ASSERT_EQ(OnShow(s), 10);
  s->countDownTime = 1000;  // no rotation while the player buys
  engine::Transform* slot = s->itemArray.at(10)->transform();
  RunFrames(3);
  struct Step {
    std::string shownGems, shownPrice, payId;
    int32_t gems;
  };
  const Step steps[] = {{"x40", "1.99", "40", 40}, {"x90", "4.99", "41", 90}};
  for (const Step& st : steps) {
    SCOPED_TRACE(st.payId);
    ASSERT_EQ(OnShow(s), 10);
    EXPECT_EQ(TextOf(slot, "t_ItemNum1"), st.shownGems);
    EXPECT_EQ(TextOf(slot, "t_DiscountPrice"), st.shownPrice);
    int32_t gems = Currencies::Gems();
    size_t before = paid.size();
    TapOn(slot, "btn_Goto");
    ASSERT_TRUE(RunUntil([&] { return Currencies::Gems() == gems + st.gems; }, 5)) << "not the bag shown was paid";
    paid = paidIds();
    ASSERT_EQ(paid.size(), before + 1);
    EXPECT_EQ(paid.back(), st.payId) << "paid for another bag than the one shown";
    EXPECT_EQ(Currencies::Gems(), gems + st.gems);
    // The player closes what the purchase showed before the next tap.
    RunFrames(30);
    for (UIPanelBase* shown = nullptr; UISystem::Instance()->TryGetUIOnlyOpen("UIPanel_ShowRewards", shown) && shown;
         shown = nullptr) {
      UISystem::Instance()->HideUI(shown);
      RunFrames(60);
    }
    RunFrames(3);
  }
  EXPECT_TRUE(bags.empty());
  EXPECT_NE(OnShow(s), 10) << "the slot of the last bag stays after it was bought";
  EXPECT_EQ(paid.size(), 2u);
}

// The chapter chest's banner follows the chest: "Go" opens the ready chest, and once the player has
// opened it the banner leaves the strip instead of offering a chest that is not ready.
TEST_F(BannerTest, TheChestBannerLeavesOnceTheChestIsOpened) {
  ShopSystem::Instance().CoinsRandomBagList.clear();
  TaskGoalsManager::Instance()->curLevelIndex = 2;  // the first chapter's chest is ready
  ASSERT_TRUE(UIPanel_TopBanner::SlotListed(8));
  UIPanel_TopBanner* s = Strip();
  UIPanel_TopBanner::RaiseRefreshBanner();
  for (int i = 0; i < 14 && OnShow(s) != 8; ++i) s->Tick(s->countDownTime + 0.01f);
  ASSERT_EQ(OnShow(s), 8);
  s->countDownTime = 1000;
  RunFrames(3);
  TapOn(s->itemArray.at(8)->transform(), "btn_Goto");
  UIPanelBase* chest = nullptr;
  ASSERT_TRUE(RunUntil(
      [&] {
        return UISystem::Instance()->TryGetUIOnlyOpen("UIPanel_LevelRewards", chest) && chest && !chest->IsShowing;
      },
      5));
  TapOn(chest->transform(), "btnOpen");
  Advance(4.0);
  EXPECT_EQ(SaveUtils::GetInt("ChapterRewardLastGotId", 0), 1) << "the chest was not opened";
  UISystem::Instance()->HideUI(chest);
  RunFrames(60);
  EXPECT_FALSE(UIPanel_TopBanner::SlotListed(8));
  EXPECT_NE(OnShow(s), 8) << "the banner still offers the opened chest";
}

}  // namespace
}  // namespace kastel::test
