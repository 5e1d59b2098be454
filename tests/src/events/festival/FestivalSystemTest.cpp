// The festival system on the shipped tables at fixed dates: windows, records (fresh and stored),
// task chains, the score ladder, claims on both tracks and the luxury-track purchase.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "board/model/MergeItemDefinition.h"
#include "core/Consts.h"
#include "events/festival/FestivalSystem.h"
#include "game/Currencies.h"
#include "progress/branch/BranchDefinitions.h"
#include "sdk/SaveUtils.h"
#include "src/progress/ProgressTestSupport.h"

namespace kastel::test {
namespace {

using T = MergeLevelType;
using nlohmann::json;

class FestivalSystemTest : public ProgressTest {
 protected:
  void SetUp() override {
    ProgressTest::SetUp();
    At(2023, 12, 25);
    LoadTables();
  }
  void LoadTables() {
    Currencies::Init();
    BranchRewardDefinition::LoadDefinition({Shipped("MergeSpurLineReward"), Shipped("MergeFestivalReward")});
    BranchDefinition::Init({Shipped("MergeSpurLine"), Shipped("MergeFestival")});
    FestivalRewardDefinition::LoadDefinition(Shipped("MergeFestivalReward"));
    TaskGoalsManager::Instance()->curLevelIndex = 10;
  }
  // A kill and a fresh start: the saves stay, every object goes.
  void Relaunch() {
    engine::DateTime now = clock().UtcNow();
    RestartAll();
    clock().SetUtcNow(now);
    LoadTables();
    f().InitSystem();
  }
  void At(int y, int mo, int d, int h = 12) {
    clock().SetUtcNow(engine::DateTime(y, mo, d, h, 0, 0, engine::DateTimeKind::Utc));
  }
  static FestivalSystem& f() { return FestivalSystem::Instance(); }
  static json Stored() { return json::parse(SaveUtils::GetString(FestivalSystem::kSaveKey, "{}"), nullptr, false); }
  // Adds the task's points the way a delivered order does.
  void Score(T type, int32_t points) { f().AddScorePoint(type, points); }
};

TEST_F(FestivalSystemTest, EachWindowOpensAfterItsStartAndClosesAfterItsEnd) {
  f().InitSystem();
  struct Case {
    T type;
    engine::DateTime start;
  } cases[] = {{T::halloween, {2023, 10, 23, 0, 0, 0, engine::DateTimeKind::Utc}},
               {T::thanksgiving, {2023, 11, 20, 0, 0, 0, engine::DateTimeKind::Utc}},
               {T::christmas, {2023, 12, 20, 0, 0, 0, engine::DateTimeKind::Utc}},
               {T::newYear, {2024, 1, 27, 0, 0, 0, engine::DateTimeKind::Utc}},
               {T::lover, {2024, 2, 11, 0, 0, 0, engine::DateTimeKind::Utc}}};
  const int64_t tick = 1;
  for (const Case& c : cases) {
    const int64_t s = c.start.Ticks(), e = c.start.AddDays(15).Ticks();
    for (auto [at, open] : {std::pair{s, false}, {s + tick, true}, {e, true}, {e + tick, false}}) {
      clock().SetUtcNow(engine::DateTime(at, engine::DateTimeKind::Utc));
      EXPECT_EQ(f().IsFestivalOpen(c.type), open) << MergeLevelTypeName(c.type) << " at " << at - s;
    }
    EXPECT_EQ(f().GetFestivalEndTime(c.type).UtcTicks(), e) << MergeLevelTypeName(c.type);
  }
  EXPECT_EQ(f().GetFestivalEndTime(T::mainLine), engine::DateTimeOffset::MinValue());
  EXPECT_FALSE(f().IsFestivalOpen(T::mainLine));
}

// A new player, and one whose stored record map is unusable, both get a record per festival board
// with only the first task of its sheet open.
TEST_F(FestivalSystemTest, EveryFestivalBoardStartsWithItsFirstTaskWhateverWasStored) {
  struct Case {
    const char* name;
    const char* stored;  // null: nothing stored
  } cases[] = {{"fresh", nullptr},  {"empty text", ""}, {"empty object", "{}"},
               {"a list", "[1,2]"}, {"a number", "42"}, {"not JSON", "{\"halloween\":"}};
  for (const Case& c : cases) {
    RestartAll();
    if (c.stored) SaveUtils::SetString(FestivalSystem::kSaveKey, c.stored);
    LoadTables();
    f().InitSystem();
    std::map<T, std::string> first = {{T::halloween, "1001"},
                                      {T::christmas, "2001"},
                                      {T::lover, "3001"},
                                      {T::thanksgiving, "4001"},
                                      {T::newYear, "5001"}};
    for (auto& [type, task] : first) {
      EXPECT_EQ(f().ReturnCurTaskListByType(type), std::vector<std::string>{task})
          << c.name << " " << MergeLevelTypeName(type);
      EXPECT_EQ(f().ReturnCurScore(type), 0) << c.name;
    }
  }
}

TEST_F(FestivalSystemTest, StoredRecordsComeBackAndUnreadableFieldsKeepTheirDefaults) {
  SaveUtils::SetString(
      FestivalSystem::kSaveKey,
      R"({"christmas":{"score":"45","gemBuy":"true","taskIds":["2003"],"claimIndexs":"[20]","gemClaimIndexs":"nope"},
                           "branch1":{"score":5},"unknownBoard":{"score":7}})");
  f().InitSystem();
  EXPECT_EQ(f().ReturnCurScore(T::christmas), 45);
  EXPECT_TRUE(f().ChickGemBuy(T::christmas));
  EXPECT_EQ(f().ReturnCurTaskListByType(T::christmas), std::vector<std::string>{"2003"});
  EXPECT_TRUE(f().IsRewardClaimed(T::christmas, 20, false));
  EXPECT_FALSE(f().IsRewardClaimed(T::christmas, 20, true));
  // The other festivals still get their first tasks.
  EXPECT_EQ(f().ReturnCurTaskListByType(T::halloween), std::vector<std::string>{"1001"});
}

// 1001 -> 1002 -> 1003 -> (1004 and 1005) -> 1006: both branches name 1006, which opens once.
TEST_F(FestivalSystemTest, TaskChainsOpenTheirFollowUpsOnceAndAddTheirPoints) {
  f().InitSystem();
  for (const char* id : {"2001", "2002", "2003"}) f().CompleteTaskById(T::christmas, id);
  EXPECT_EQ(f().ReturnCurTaskListByType(T::christmas), (std::vector<std::string>{"2004", "2005"}));
  f().CompleteTaskById(T::christmas, "2004");
  f().CompleteTaskById(T::christmas, "2005");
  EXPECT_EQ(f().ReturnCurTaskListByType(T::christmas), std::vector<std::string>{"2006"});
  EXPECT_EQ(f().ReturnCurScore(T::christmas), 20 + 30 + 40 + 50 + 60);
  // A task of another board, or an unknown id, changes nothing.
  f().CompleteTaskById(T::christmas, "1001");
  f().CompleteTaskById(T::christmas, "nope");
  EXPECT_EQ(f().ReturnCurScore(T::christmas), 200);
  EXPECT_EQ(Stored()["christmas"]["taskIds"], json::array({"2006"}));
  EXPECT_EQ(Stored()["christmas"]["score"], 200);
  // The start report goes out once, for the first points from 0.
  ASSERT_EQ(NativeLog("trackActivityStart").size(), 1u);
  EXPECT_EQ(NativeLog("trackActivityStart")[0].args, json::array({"christmas", ""}));
  Relaunch();
  EXPECT_EQ(f().ReturnCurScore(T::christmas), 200);
  EXPECT_EQ(f().ReturnCurTaskListByType(T::christmas), std::vector<std::string>{"2006"});
}

TEST_F(FestivalSystemTest, TheLadderReadsTheScore) {
  f().InitSystem();
  struct Case {
    int32_t score;
    int32_t next;
    int32_t nextGoal;  // the goal IsNextRewardPoint holds for; 0: none
    std::pair<int32_t, int32_t> progress;
    int32_t claimable;
  } cases[] = {{0, 20, 20, {0, 20}, 0},       {25, 40, 40, {5, 20}, 1},    {40, 60, 60, {0, 20}, 2},
               {299, 300, 300, {19, 20}, 14}, {300, 300, 0, {20, 20}, 15}, {340, 300, 0, {60, 20}, 15}};
  int32_t have = 0;
  for (const Case& c : cases) {
    Score(T::christmas, c.score - have);
    have = c.score;
    EXPECT_EQ(f().ReturnNextScore(T::christmas), c.next) << c.score;
    for (int32_t g = 20; g <= 300; g += 20)
      EXPECT_EQ(f().IsNextRewardPoint(T::christmas, g), g == c.nextGoal) << c.score << " " << g;
    EXPECT_EQ(f().GetPointProgress(T::christmas, c.score), c.progress) << c.score;
    EXPECT_EQ(f().GetCanClaimRewardCount(T::christmas), c.claimable) << c.score;
  }
}

// A claim is recorded only when it is due: reached, not yet taken on its track, a milestone of the
// festival, and on the luxury track only once the track is bought.
TEST_F(FestivalSystemTest, ClaimsAreRecordedOnlyWhenDue) {
  f().InitSystem();
  Score(T::christmas, 45);
  struct Step {
    int32_t goal;
    bool luxury;
    bool buyFirst;
    bool recorded;
  } steps[] = {{60, false, false, false},                             // above the score
               {25, false, false, false},                             // not a milestone
               {20, false, false, true},  {20, false, false, false},  // twice on one track
               {40, true, false, false},                              // luxury without the track
               {40, true, true, true},    {40, false, false, true},  {40, true, false, false}};
  for (const Step& s : steps) {
    if (s.buyFirst) ASSERT_TRUE(f().BuyGemReward(T::christmas));
    EXPECT_EQ(f().ClaimReward(T::christmas, s.goal, s.luxury), s.recorded)
        << s.goal << (s.luxury ? " luxury" : " free");
  }
  EXPECT_EQ(Stored()["christmas"]["claimIndexs"], json::array({20, 40}));
  EXPECT_EQ(Stored()["christmas"]["gemClaimIndexs"], json::array({40}));
  // The 40 milestone on both tracks is step 2, reported once.
  ASSERT_EQ(NativeLog("trackActivityStep").size(), 1u);
  EXPECT_EQ(NativeLog("trackActivityStep")[0].args, json::array({"christmas", 2}));
  EXPECT_FALSE(f().ClaimReward(T::halloween, 20, false));  // no score there
  EXPECT_FALSE(f().ClaimReward(T::mainLine, 20, false));   // no record
}

TEST_F(FestivalSystemTest, TheLuxuryTrackIsBoughtOnceAndOnlyWithEnoughGems) {
  f().InitSystem();
  Currencies::SetCurrencyAmount(CurrencyID::Gems, 99, "test");
  EXPECT_FALSE(f().BuyGemReward(T::christmas));
  EXPECT_FALSE(f().ChickGemBuy(T::christmas));
  EXPECT_EQ(Currencies::Gems(), 99);
  Currencies::SetCurrencyAmount(CurrencyID::Gems, 250, "test");
  EXPECT_TRUE(f().BuyGemReward(T::christmas));
  EXPECT_FALSE(f().BuyGemReward(T::christmas));
  EXPECT_EQ(Currencies::Gems(), 150);
  EXPECT_EQ(Stored()["christmas"]["gemBuy"], true);
  // Bought on one festival only.
  EXPECT_FALSE(f().ChickGemBuy(T::halloween));
}

TEST_F(FestivalSystemTest, TheCloudCopyRoundTripsAndAMalformedEntryFails) {
  f().InitSystem();
  Score(T::lover, 60);
  ASSERT_TRUE(f().ClaimReward(T::lover, 20, false));
  json exported = json::parse(f().GetSaveDataToFirestore().dump());
  RestartAll();
  LoadTables();
  f().InitSystem();
  EXPECT_EQ(f().ReturnCurScore(T::lover), 60);  // the local save
  SaveUtils::DeleteKey(FestivalSystem::kSaveKey);
  RestartAll();
  LoadTables();
  f().InitSystem();
  EXPECT_EQ(f().ReturnCurScore(T::lover), 0);
  ASSERT_TRUE(f().SetSaveDataFromFirestore(exported));
  EXPECT_EQ(f().ReturnCurScore(T::lover), 60);
  EXPECT_TRUE(f().IsRewardClaimed(T::lover, 20, false));
  EXPECT_EQ(Stored()["lover"]["score"], 60);
  EXPECT_FALSE(f().SetSaveDataFromFirestore(json::parse(R"({"lover":{"score":1},"christmas":"bad"})")));
}

// A "RewardBox" milestone pays one box item for the whole window: chosen once, kept across a restart
// while the stored window end matches, chosen again for another window.
TEST_F(FestivalSystemTest, TheRewardBoxIsACatalogueBoxFixedForItsWindow) {
  f().InitSystem();
  std::string box = FestivalSystem::GetCurrentRewardBox(T::christmas);
  EXPECT_NE(std::find(Consts::RewardBoxStr.begin(), Consts::RewardBoxStr.end(), box), Consts::RewardBoxStr.end())
      << box;
  EXPECT_TRUE(MergeItemDefinition::Find(box)) << box;
  EXPECT_EQ(FestivalSystem::ShownReward({"RewardBox", 1}, T::christmas), (MergeRewardItem{box, 1}));
  EXPECT_EQ(FestivalSystem::ShownReward({"coins", 5}, T::christmas), (MergeRewardItem{"coins", 5}));
  Relaunch();
  EXPECT_EQ(FestivalSystem::GetCurrentRewardBox(T::christmas), box);
  EXPECT_EQ(SaveUtils::GetString(FestivalSystem::kRewardBoxKey, ""), box);
  // Asked first for another window at the next start: the stored box is dropped.
  Relaunch();
  std::string other = FestivalSystem::GetCurrentRewardBox(T::halloween);
  EXPECT_TRUE(MergeItemDefinition::Find(other)) << other;
  EXPECT_EQ(SaveUtils::GetString(FestivalSystem::kRewardBoxDateKey, ""),
            f().GetFestivalEndTime(T::halloween).ToString());
}

}  // namespace
}  // namespace kastel::test
