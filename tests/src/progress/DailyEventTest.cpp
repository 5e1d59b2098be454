/*
 * Plays the daily event over several simulated app runs and server days, and checks which board
 * runs, what it pays and what survives a restart. A case sets the server time and starts the event
 * system, acts on it, then restarts: in-memory state is dropped, saved keys stay, and hooks and
 * tables are set up again before the next start. Other cases check the reward strings, the sheet
 * parser and the reading of a damaged save directly, without playing through the days.
 */
#include <set>

#include "ProgressTestSupport.h"
#include "game/BoardHooks.h"
#include "game/Currencies.h"
#include "game/EventsHooks.h"
#include "game/ShellHooks.h"
#include "game/TimeManager.h"
#include "progress/daily/DailyActiveSystem.h"
#include "progress/daily/DailyDefinition.h"
#include "progress/dungeon/DungeonDefinition.h"
#include "progress/dungeon/SideBoardSetup.h"
#include "sdk/RemoteConfigSystem.h"

namespace kastel::test {
namespace {

using engine::DateTime;
using engine::DateTimeKind;
using T = MergeLevelType;

// The event on the shipped tables, a player at a chosen level, and a server clock of its own.
class DailyEventTest : public ProgressTest {
 protected:
  void SetUp() override {
    ProgressTest::SetUp();
    Prepare();
  }
  // Runs after every restart as well as at the first start, since the hooks, tables and level
  // belong to the run. The level is copied here, so a later change to the field has no effect
  // until the next Prepare.
  void Prepare() {
    Currencies::Init();
    SideBoardSetup::RegisterScripts();
    SideBoardSetup::Install();
    DailyDefinition::LoadDailyDefinitions(Shipped("MergeDailyEvent"));
    TaskGoalsManager::Instance()->curLevelIndex = level;
    // The clock reads the field at each call, so a test moves the server time by assigning server,
    // even in the middle of a run.
    TimeManager::serverTime().serverUtcNow = [this] { return engine::DateTimeOffset(server, engine::TimeSpan(0)); };
    // The rewards popup credits what it shows; here it credits without showing.
    ShellHooks::Get().showRewardsPopup = [this](const std::vector<MergeRewardItem>& r, const std::string& source,
                                                int32_t lt, bool, std::function<void()> cb, bool) {
      // The source is noted before anything is credited, and the callback comes last, so code
      // waiting on the popup sees the rewards already paid.
      sources.push_back(source);
      GameManager::Instance()->GiveRewardItemNoAni(r, source, lt);
      if (cb) cb();
    };
  }
  // The app stopped and started again: only what was saved is left.
  void NewRun() {
    // Clearing sources makes the list hold only what the new run pays, which is how tests show
    // that nothing was paid twice.
    RestartAll();
    sources.clear();
    Prepare();
  }
  DailyActiveSystem& daily() { return *DailyActiveSystem::Instance(); }
  // The server day has to be set first, because the start compares it with the day of the saved
  // event.
  void StartOn(DateTime serverDay) {
    server = serverDay;
    daily().TryInitDailyActiveSystem();
  }
  DateTime server{2024, 3, 14, 12, 0, 0, DateTimeKind::Utc};
  int32_t level = 5;
  std::vector<std::string> sources;
};

DateTime Day(int d, int h = 9) {
  return DateTime(2024, 3, d, h, 0, 0, DateTimeKind::Utc);
}

TEST_F(DailyEventTest, RotatesOncePerServerDayThroughTheCycle) {
  StartOn(Day(14));
  EXPECT_EQ(daily().Daily_Type, T::daily1);
  EXPECT_FALSE(SaveUtils::HasKey(DailyActiveSystem::kSaveKeyPop)) << "the first event ends nothing";
  auto firstRewards = daily().ItemRewardList;
  ASSERT_EQ(firstRewards.size(), 5u);
  EXPECT_EQ(firstRewards[0].name, "Booster_1");
  EXPECT_EQ(firstRewards[1], MergeRewardItem("Coins", 55));
  EXPECT_EQ(firstRewards[2].name, "EnergyChest");
  daily().AddDailyLoveScore(3);

  // Fourteen hours later but on the same date, so the kind, the 3 points and the reward list must
  // all come back from the save.
  NewRun();
  StartOn(Day(14, 23));
  EXPECT_EQ(daily().Daily_Type, T::daily1) << "same UTC day: no rotation";
  EXPECT_EQ(daily().Score, 3);
  EXPECT_EQ(daily().ItemRewardList, firstRewards);

  // An unfinished event leaves its consolation; the kinds skip daily3.
  const T cycle[] = {T::daily2, T::daily4, T::daily5, T::daily6, T::daily7, T::daily1, T::daily2};
  // Tells whether the previous event was completed. It flips on every pass, so the cycle covers
  // both cases: daily1 is left unfinished, daily2 is completed, daily4 is left, and so on.
  bool completeLast = false;
  int day = 15;
  auto before = daily().ItemRewardList;
  for (T expected : cycle) {
    NewRun();
    StartOn(Day(day++));
    EXPECT_EQ(daily().Daily_Type, expected);
    EXPECT_EQ(daily().Score, 0);
    EXPECT_FALSE(daily().IsComplete);
    // The consolation flag is rewritten at each rotation: true on the 15th because daily1 was
    // unfinished, false on the 16th because daily2 was completed.
    EXPECT_EQ(SaveUtils::GetBool(DailyActiveSystem::kSaveKeyPop, false), !completeLast) << MergeLevelTypeName(expected);
    EXPECT_EQ(daily().LastRewardList, before);
    // The last list is a list of its own.
    before = daily().ItemRewardList;
    // If both lists shared storage, the 99 would show up in the last list too. The original is put
    // back before DailyComplete, so that the next pass can still compare against it.
    daily().ItemRewardList[0].num = 99;
    EXPECT_NE(daily().LastRewardList[0].num, 99);
    daily().ItemRewardList = before;
    completeLast = !completeLast;
    if (completeLast) daily().DailyComplete();
  }
}

// A remote value of 3 or 7 picks that kind, even daily3, which the normal cycle skips. The values
// 0, 8 and -1 are out of range and fall back to daily1.
TEST_F(DailyEventTest, TheFirstEventFollowsTheRemoteChoice) {
  struct Case {
    int32_t remote;
    T first, second;
  } cases[] = {{3, T::daily3, T::daily4},
               {7, T::daily7, T::daily1},
               {0, T::daily1, T::daily2},
               {8, T::daily1, T::daily2},
               {-1, T::daily1, T::daily2}};
  for (auto& c : cases) {
    NewRun();
    // Without a saved event and day the start has nothing to rotate from and must choose a first
    // event. Otherwise the second case would carry on from the first one.
    SaveUtils::DeleteKey(DailyActiveSystem::kSaveKey);
    SaveUtils::DeleteKey(DailyActiveSystem::kSaveKeyDate);
    Torvel::RemoteConfig::RemoteConfigSystem::remoteConfigCacheDict()["first_daily_event"] = c.remote;
    StartOn(Day(14));
    EXPECT_EQ(daily().Daily_Type, c.first) << c.remote;
    NewRun();
    // The remote choice applies to the first event only: after 3 comes daily4, not daily3 again.
    StartOn(Day(15));
    EXPECT_EQ(daily().Daily_Type, c.second) << c.remote;
  }
}

TEST_F(DailyEventTest, OpensFromLevelFiveOnly) {
  level = 4;
  NewRun();
  StartOn(Day(14));
  EXPECT_EQ(daily().Daily_Type, T::none);
  EXPECT_FALSE(daily().GetIsOpen());
  level = 5;
  // The manager is set directly because the field is read only in Prepare, and a restart would
  // defeat the check that the event can open within the same run.
  TaskGoalsManager::Instance()->curLevelIndex = 5;
  EXPECT_FALSE(daily().GetIsOpen()) << "no rotation yet";
  // The level-completion call opens it in the same run.
  ProgressLinks::Get().tryInitDailyActiveSystem();
  EXPECT_TRUE(daily().GetNoComplete());
}

// The day is the server's: a device clock moved to tomorrow (or back) changes nothing.
TEST_F(DailyEventTest, DaysFollowTheServerClockNotTheDevice) {
  StartOn(Day(14));
  NewRun();
  // The device is two days ahead while the server is still on the 14th, so daily1 must stay.
  clock().SetUtcNow(Day(16));
  StartOn(Day(14, 20));
  EXPECT_EQ(daily().Daily_Type, T::daily1);
  NewRun();
  clock().SetUtcNow(Day(1));
  // Only 16 hours after the first start, yet the event rotates: the calendar date counts, not the
  // time elapsed.
  StartOn(Day(15, 1));
  EXPECT_EQ(daily().Daily_Type, T::daily2);
}

// Love points saved after midnight in a run begun the day before do not stretch the event into
// the new day: the next start rotates.
TEST_F(DailyEventTest, ASaveOnALaterDayKeepsTheEventsOwnDay) {
  StartOn(Day(14, 23));
  // Only the clock moves; daily1 is still running when the points are saved. If that save recorded
  // the 15th as the event's day, the start an hour later would see the same day and keep daily1
  // with its 5 points.
  server = Day(15, 1);
  daily().AddDailyLoveScore(5);
  NewRun();
  StartOn(Day(15, 2));
  EXPECT_EQ(daily().Daily_Type, T::daily2);
  EXPECT_EQ(daily().Score, 0);
}

// A stored kind that is no daily board is left as it is, and so is that board.
TEST_F(DailyEventTest, ARotationLeavesOtherBoardsAlone) {
  // The stored number 2 is dungeon1. It is written before the first start, so the rotation finds
  // it as the event to replace.
  SaveUtils::SetString(
      DailyActiveSystem::kSaveKey,
      R"({"ItemRewardList":[],"LastRewardList":[],"Daily_Type":2,"LastDailyType":0,"IsComplete":false,"Score":0})");
  auto& reg = MergeLevelManager::Instance();
  reg.InitManager();
  MergeMapData* dungeon = reg.GetMapData(T::dungeon1);
  ASSERT_NE(dungeon, nullptr);
  dungeon->ChangeItemData({4, 5}, Item("Flower_6", {4, 5}));
  StartOn(Day(14));
  EXPECT_EQ(daily().Daily_Type, T::dungeon1);
  // The same pointer shows that the board was not created anew, and the Flower_6 on it shows that
  // it was not emptied.
  EXPECT_EQ(reg.GetMapData(T::dungeon1), dungeon);
  ASSERT_TRUE(dungeon->itemDataDict.count({4, 5}));
  EXPECT_EQ(dungeon->itemDataDict.at({4, 5})->PrefabName, "Flower_6");
}

// What the event and the dungeons pay is either a currency or an item of the catalogue, so that
// it reaches the board's reward box.
TEST_F(DailyEventTest, EveryRewardIsACurrencyOrACatalogueItem) {
  std::vector<MergeRewardItem> all = daily().GuaranteedRewards;
  for (int32_t seed = 1; seed < 200; ++seed) {
    engine::SystemRandom r(seed);
    // Level 200 is far above the highest level tried in the random list test, so late entries are
    // drawn too. Both strings come from one generator, and each pair is tried with all seven
    // kinds.
    std::string a = DailyActiveSystem::GetRewardStr(r, 200), b = DailyActiveSystem::GetRewardStr(r, 200);
    for (T t : {T::daily1, T::daily2, T::daily3, T::daily4, T::daily5, T::daily6, T::daily7})
      for (auto& x : DailyActiveSystem::RewardsOf(t, a, b)) all.push_back(x);
  }
  DungeonDefinition::LoadDungeonDefinitions(Shipped("MergeDungeonSummary"));
  // Guards the loop below, which would pass without checking anything if the table failed to load.
  ASSERT_EQ(DungeonDefinition::DungeonDefDic().size(), 3u);
  for (auto& [t, d] : DungeonDefinition::DungeonDefDic())
    for (auto& x : d.ItemRewardList) all.push_back(x);
  for (auto& x : all) EXPECT_TRUE(x.IsCurrency() || MergeItemDefinition::Find(x.name)) << x.name;
}

TEST_F(DailyEventTest, EveryEntryOfTheRandomListCanBeDrawn) {
  struct Case {
    int32_t level;
    std::set<std::string> names;
  } cases[] = {
      {10, {"Blender_1", "Drawer_1", "CoffeeCup_1", "GardeningToolBox_1"}},
      {16, {"Blender_1", "Drawer_1", "CoffeeCup_1", "GardeningToolBox_1", "ToolBox_1"}},
      {46, {"Blender_1", "Drawer_1", "CoffeeCup_1", "GardeningToolBox_1", "ToolBox_1", "FlowerPot_1", "Tree_1"}}};
  for (auto& c : cases) {
    std::set<std::string> seen;
    for (int32_t seed = 1; seed < 400; ++seed) {
      // A new generator per seed makes each string a first draw. Comparing whole sets catches an
      // entry that never comes up as well as one offered too early, such as ToolBox_1 at level 10.
      engine::SystemRandom r(seed);
      seen.insert(DailyActiveSystem::GetRewardStr(r, c.level));
    }
    EXPECT_EQ(seen, c.names) << c.level;
  }
}

// Completion is recorded in the step that pays: after a kill right behind it the event is complete
// and its rewards were paid exactly once.
TEST_F(DailyEventTest, RewardsArePaidOnceWithTheCompletion) {
  StartOn(Day(14));
  int32_t coins = Currencies::Coins();
  bool left = false;
  EXPECT_FALSE(daily().ClaimDailyRewards(T::daily2, {})) << "not the running board";
  EXPECT_TRUE(daily().ClaimDailyRewards(T::daily1, [&] { left = true; }));
  EXPECT_TRUE(left);
  EXPECT_EQ(sources, (std::vector<std::string>{"Complete:daily1"}));
  // Reads the saved value, not the one in memory, because only what is stored survives a kill.
  EXPECT_EQ(SaveUtils::GetInt(Currencies::kCoinsKey, 0), coins + 55);

  NewRun();
  // Still the 14th, so the completed event is loaded instead of being rotated away, and the second
  // claim is refused.
  StartOn(Day(14, 22));
  EXPECT_TRUE(daily().IsComplete);
  EXPECT_FALSE(daily().GetNoComplete());
  EXPECT_FALSE(daily().ClaimDailyRewards(T::daily1, {}));
  EXPECT_TRUE(sources.empty());
  EXPECT_EQ(SaveUtils::GetInt(Currencies::kCoinsKey, 0), coins + 55);
}

TEST_F(DailyEventTest, LoveOnADailyBoardScoresTheEventAndElsewhereTheDungeon) {
  StartOn(Day(14));
  auto& reg = MergeLevelManager::Instance();
  PlayBoard();
  BoardHooks::Get().currentLevelType = [&reg] { return static_cast<int32_t>(reg.CurrentLevelType); };
  BoardHooks::Get().isDailyActive = [](int32_t t) { return MergeLevelManager::IsDailyActive(static_cast<T>(t)); };
  // The running event is daily1, yet love collected on a daily4 board counts for it: being a daily
  // board is enough.
  reg.CurrentLevelType = T::daily4;
  GameManager::Instance()->GiveRewardItemNoAni({{"love", 4}}, "CollectOnMap", static_cast<int32_t>(T::daily4));
  EXPECT_EQ(daily().Score, 4);
  reg.CurrentLevelType = T::dungeon3;
  GameManager::Instance()->GiveRewardItemNoAni({{"love", 6}}, "CollectOnMap", static_cast<int32_t>(T::dungeon3));
  EXPECT_EQ(daily().Score, 4);
  // The exact text also shows that the 4 points from the daily board left no entry among the
  // dungeon scores.
  EXPECT_EQ(SaveUtils::GetString("DungeonScore"), R"({"dungeon3":6})");
}

TEST_F(DailyEventTest, SheetRowsOfOneKindMerge) {
  // Prepare has already filled the dictionary from the shipped table, and its rows would mix with
  // these.
  DailyDefinition::DailyDefDic().clear();
  DailyDefinition::LoadDailyDefinitions(Json(R"({"MergeDailyEvent":{
    "a":{"ActivityType":"daily5","Aims":"Fruit_2,1;bad;Candy_1,x","TextTitle":"t1"},
    "b":{"ActivityType":"daily5","Aims":"Flower_3,2","Score":"love,7","TextTitle":"t2"},
    "c":{"ActivityType":"daily9","Aims":"Fruit_1,1"},
    "d":{"Aims":"Fruit_1,1"},
    "e":{"ActivityType":"daily4","Score":",5"}}})"));
  const DailyDefinition* d = DailyDefinition::Find(T::daily5);
  ASSERT_NE(d, nullptr);
  // Goals of both rows are joined in order. The entry without a count and the one whose count is
  // not a number are dropped, the rest of the row is kept.
  EXPECT_EQ(d->AmiMergeItems, (std::vector<MergeRewardItem>{{"Fruit_2", 1}, {"Flower_3", 2}}));
  EXPECT_EQ(d->Score, MergeRewardItem("love", 7));
  EXPECT_EQ(d->textTitle, "t2");
  ASSERT_NE(DailyDefinition::Find(T::daily4), nullptr);
  // A score without a name leaves the default reward, but the row still defines daily4. Rows c and
  // d name no known kind and add nothing.
  EXPECT_EQ(DailyDefinition::Find(T::daily4)->Score, MergeRewardItem());
  EXPECT_EQ(DailyDefinition::DailyDefDic().size(), 2u);
}

}  // namespace
}  // namespace kastel::test

namespace kastel::test {
namespace {

// A saved event with a member of the wrong type is not half read: the event starts afresh, logged.
TEST_F(DailyEventTest, ASavedEventWithAMemberOfTheWrongTypeStartsAfresh) {
  const std::string good =
      R"({"ItemRewardList":[],"LastRewardList":[],"Daily_Type":13,"LastDailyType":0,"IsComplete":true,"Score":5})";
  // The empty name is the control: the save stays intact and must load as daily1, complete, with 5
  // points.
  for (const char* member : {"", "Daily_Type", "IsComplete", "Score", "ItemRewardList"}) {
    NewRun();
    nlohmann::json j = nlohmann::json::parse(good);
    if (*member) j[member] = "5";
    SaveUtils::SetString(DailyActiveSystem::kSaveKey, j.dump());
    ErrorLog log;
    // Loads directly instead of through a start, so that a rotation cannot replace the values
    // under test.
    daily().LoadData();
    bool spoilt = *member != 0;
    // One bad member resets all of them: with only IsComplete spoilt, the valid score of 5 is
    // given up too.
    EXPECT_EQ(daily().Score, spoilt ? 0 : 5) << member;
    EXPECT_EQ(daily().IsComplete, !spoilt) << member;
    EXPECT_EQ(daily().Daily_Type, spoilt ? T::none : T::daily1) << member;
    EXPECT_EQ(log.Count("saved event is not readable"), spoilt ? 1 : 0) << member;
  }
}

}  // namespace
}  // namespace kastel::test
