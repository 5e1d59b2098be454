/*
 * Checks how a player's orders are loaded, closed, paid for with stars, sorted against the board
 * and exchanged with the cloud. The tests drive TaskGoalsManager through goals() and compare both
 * its fields and the texts it leaves in SaveUtils. Order rows have to be loaded before LoadData,
 * because a fresh level takes its open orders and its final order from them. Tests of old or
 * damaged progress write a GoalsTask record first and then load it.
 */
#include "ProgressTestSupport.h"
#include "core/CustomJSON.h"

namespace kastel::test {
namespace {

using Sorvex::Utils::CustomJSONObject;

class OrderProgressTest : public ProgressTest {
 protected:
  void SetUp() override {
    ProgressTest::SetUp();
    LoadShippedGoals();
  }
};

// The saved text is compared as a whole, so the member names and their order are fixed here:
// renaming or moving a member in the writer fails this test.
TEST_F(OrderProgressTest, ANewPlayerStartsAtLevelOneAndTheSaveKeepsItsForm) {
  goals().LoadData();
  EXPECT_EQ(goals().curLevelIndex, 1);
  EXPECT_EQ(goals().leftTaskIdList, (std::vector<std::string>{"1_1", "1_2"}));
  EXPECT_EQ(goals().finalTaskId, "1_final");
  EXPECT_EQ(SaveUtils::GetString("GoalsTask"),
            R"({"curLevelIndex":1,"finalTaskId":"1_final","YellowStarNum":0,"IsCompleteAllChapter":false,)"
            R"("leftTaskIdList":["1_1","1_2"]})");
  EXPECT_EQ(SaveUtils::GetInt("SaveKey_curLV"), 1);

  // Closing 1_2 earns one star and writes the save, so after the restart only 1_1 is open and the
  // count is 1.
  EXPECT_TRUE(goals().RemoveTaskfromList("1_2"));
  RestartAll();
  LoadShippedGoals();
  goals().LoadData();
  EXPECT_EQ(goals().curLevelIndex, 1);
  EXPECT_EQ(goals().leftTaskIdList, (std::vector<std::string>{"1_1"}));
  EXPECT_EQ(goals().YellowStarNum, 1);
}

TEST_F(OrderProgressTest, UnreadableSavesStartAtLevelOne) {
  for (const char* saved : {"", "not json", "[1]"}) {
    ErrorLog log;
    // LoadData may not leave level 0, so the 1 expected below has to come from this load and not
    // from the turn before.
    TaskGoalsManager::Instance()->curLevelIndex = 0;
    SaveUtils::SetString("GoalsTask", saved);
    goals().LoadData();
    EXPECT_EQ(goals().curLevelIndex, 1) << saved;
    EXPECT_EQ(goals().leftTaskIdList.size(), 2u) << saved;
    EXPECT_EQ(log.Count("[ TaskGoalsManager loadData error]"), 1) << saved;
    EXPECT_NE(SaveUtils::GetString("GoalsTask"), saved);
  }
}

TEST_F(OrderProgressTest, ARecordWithAMemberOfTheWrongTypeIsUnreadableAsAWhole) {
  // Each member in turn spoilt: nothing of the record is kept, not even the members before it.
  const std::string good =
      R"({"curLevelIndex":7,"finalTaskId":"7_final","YellowStarNum":4,"IsCompleteAllChapter":false,)"
      R"("leftTaskIdList":["7_2"]})";
  struct Case {
    const char* member;
    const char* spoilt;
  };
  // Each spoilt value is itself JSON text, parsed before it goes into the record: "7" in quotes
  // becomes a string where a number belongs, while 7.5 is a number but not a whole one. Nothing is
  // converted, so 0 is refused for the flag and one number among the ids spoils the list.
  const std::vector<Case> cases = {
      {"curLevelIndex", R"("7")"},   {"curLevelIndex", "7.5"},       {"finalTaskId", "7"},
      {"YellowStarNum", R"("4")"},   {"YellowStarNum", "true"},      {"IsCompleteAllChapter", R"("false")"},
      {"IsCompleteAllChapter", "0"}, {"leftTaskIdList", R"("7_2")"}, {"leftTaskIdList", R"(["7_2",3])"},
  };
  for (const Case& c : cases) {
    nlohmann::json j = nlohmann::json::parse(good);
    j[c.member] = nlohmann::json::parse(c.spoilt);
    ErrorLog log;
    SaveUtils::SetString("GoalsTask", j.dump());
    goals().LoadData();
    std::string what = std::string(c.member) + " = " + c.spoilt;
    EXPECT_EQ(goals().curLevelIndex, 1) << what;
    EXPECT_EQ(goals().YellowStarNum, 0) << what;
    EXPECT_EQ(goals().leftTaskIdList, (std::vector<std::string>{"1_1", "1_2"})) << what;
    EXPECT_EQ(log.Count("unreadable GoalsTask"), 1) << what;
  }
  // The good record itself reads whole, a null final order included.
  nlohmann::json j = nlohmann::json::parse(good);
  j["finalTaskId"] = nullptr;
  SaveUtils::SetString("GoalsTask", j.dump());
  goals().LoadData();
  EXPECT_EQ(goals().curLevelIndex, 7);
  EXPECT_EQ(goals().YellowStarNum, 4);
  EXPECT_EQ(goals().leftTaskIdList, std::vector<std::string>{"7_2"});
}

// Between the two loads the test changes only the highest level. At 14 the finished player stays
// there with the flag set; at 15 the player moves on, the flag is cleared, three orders open and
// the 2 stars are kept.
TEST_F(OrderProgressTest, AllChaptersDoneOpensALevelAddedSince) {
  SaveUtils::SetString("GoalsTask", R"({"curLevelIndex":14,"finalTaskId":"14_final","YellowStarNum":2,)"
                                    R"("IsCompleteAllChapter":true,"leftTaskIdList":[]})");
  SetMaxLevel(14);
  goals().LoadData();
  EXPECT_EQ(goals().curLevelIndex, 14);
  EXPECT_TRUE(goals().IsCompleteAllChapter);
  SetMaxLevel(15);
  goals().LoadData();
  EXPECT_EQ(goals().curLevelIndex, 15);
  EXPECT_FALSE(goals().IsCompleteAllChapter);
  EXPECT_EQ(goals().leftTaskIdList.size(), 3u);
  EXPECT_EQ(goals().YellowStarNum, 2);
}

TEST_F(OrderProgressTest, StarsOnlyForOpenOrdersAndSpendingThem) {
  goals().LoadData();
  EXPECT_TRUE(goals().RemoveTaskfromList("1_1"));
  EXPECT_FALSE(goals().RemoveTaskfromList("1_1"));  // closed already
  EXPECT_FALSE(goals().RemoveTaskfromList("9_9"));
  EXPECT_EQ(goals().YellowStarNum, 1);
  ErrorLog log;
  // A price above the balance is refused as a whole: 2 asked with 1 in hand takes nothing and logs
  // once.
  EXPECT_FALSE(goals().DeductStar(2));
  EXPECT_EQ(log.Count("star is not enough"), 1);
  EXPECT_EQ(goals().YellowStarNum, 1);
  EXPECT_TRUE(goals().DeductStar(1));
  EXPECT_EQ(goals().YellowStarNum, 0);
  EXPECT_NE(SaveUtils::GetString("GoalsTask").find(R"("YellowStarNum":0)"), std::string::npos);
}

TEST_F(OrderProgressTest, NextLevelReportsAndOpensItsOrders) {
  AchievementConfig::Init(Json(R"({"Achievements": {"1": {"ID": "9", "Type": "chapter", "Rate": "100"}}})"));
  AchievementManager::Instance()->InitSystem();
  int changed = 0;
  auto sub = TaskGoalsManager::changeLevelAction().Add([&](int32_t l) { changed = l; });
  goals().curLevelIndex = 7;
  PlayerData::set_CurrentPlayLevel(7);
  goals().ChangeToNextLevel();
  EXPECT_EQ(goals().curLevelIndex, 8);
  EXPECT_EQ(changed, 8);
  EXPECT_EQ(goals().leftTaskIdList, (std::vector<std::string>{"8_1", "8_2", "8_3", "8_4"}));
  EXPECT_EQ(goals().finalTaskId, "8_final");
  EXPECT_EQ(PlayerData::CurrentPlayLevel(), 0);
  EXPECT_TRUE(HasEvent("level_7_end"));
  auto starts = NativeLog("trackEvent");
  bool start8 = false;
  // The level start may stand anywhere among the tracked events, so all are searched; for the user
  // property the last call counts, since its value is the one that remains.
  for (auto& c : starts) start8 |= c.args.dump() == R"(["level_start","8"])";
  EXPECT_TRUE(start8);
  auto props = NativeLog("setUserProperty");
  ASSERT_FALSE(props.empty());
  EXPECT_EQ(props.back().args.dump(), R"(["user_level","8"])");
  auto ach = NativeLog("updateGoogleAchievement");
  ASSERT_EQ(ach.size(), 1u);
  EXPECT_EQ(ach[0].args.dump(), R"(["s9",7])");

  // On the highest level only the flag changes.
  goals().curLevelIndex = 15;
  size_t events = Events().size();
  goals().ChangeToNextLevel();
  EXPECT_EQ(goals().curLevelIndex, 15);
  EXPECT_TRUE(goals().IsCompleteAllChapter);
  EXPECT_EQ(Events().size(), events);
  EXPECT_NE(SaveUtils::GetString("GoalsTask").find(R"("IsCompleteAllChapter":true)"), std::string::npos);
}

TEST_F(OrderProgressTest, SortClaimAndLackFollowTheBoard) {
  LoadGoals(R"({
    "a": {"Goal_ID": "2_1", "TargetPrefab_1": "Candy_2,1"},
    "b": {"Goal_ID": "2_2", "TargetPrefab_1": "Fruit_3,3", "TargetPrefab_2": "Flower_1,1"},
    "c": {"Goal_ID": "2_3", "TargetPrefab_1": "Desserts_3,1", "TargetPrefab_2": "Fruit_3,1"},
    "d": {"Goal_ID": "2_4", "TargetPrefab_1": "Desserts_5,1"}
  })");
  MergeMapData* map = PlayBoard();
  goals().curLevelIndex = 2;
  // Out of order on purpose, with one id that has no row. The lack list follows this order, passes
  // over that id and names Fruit_3 twice, because needs are gathered order by order without
  // merging.
  goals().leftTaskIdList = {"2_4", "2_2", "2_1", "gone", "2_3"};
  EXPECT_FALSE(goals().HasTaskCanClaim());
  EXPECT_EQ(goals().GetLackTaskItemList(),
            (std::vector<std::string>{"Desserts_5", "Fruit_3", "Flower_1", "Candy_2", "Desserts_3", "Fruit_3"}));
  // This fruit falls short of the three 2_2 needs but covers the one for 2_3. Nothing is set aside
  // for 2_2, although it stands earlier in the list.
  Put(map, "Fruit_3", 2, {1, 2});
  Put(map, "Flower_1", 1, {1, 3});
  Put(map, "Desserts_3", 1, {1, 5});
  EXPECT_TRUE(goals().HasTaskCanClaim()) << "2_3 has its cake and a fruit";
  map->ChangeItemData({1, 5}, nullptr);
  EXPECT_FALSE(goals().HasTaskCanClaim()) << "one covered need (2_2's flower) is no order to hand in";
  Put(map, "Candy_2", 1, {1, 1});
  EXPECT_TRUE(goals().HasTaskCanClaim());
  // 2_1 can be handed in and leads, 2_2 and 2_3 each have one of two needs covered, and 2_4 has
  // none and goes last. The lack list below comes in this new order, so sorting also rearranges
  // the stored list.
  EXPECT_EQ(goals().ReturnSortTask(), (std::vector<std::string>{"2_1", "2_2", "2_3", "2_4"}));
  EXPECT_EQ(goals().GetLackTaskItemList(), (std::vector<std::string>{"Fruit_3", "Desserts_3", "Desserts_5"}));
}

TEST_F(OrderProgressTest, CloudPairClampsWhatItCannotUse) {
  goals().LoadData();
  goals().RemoveTaskfromList("1_1");
  // The id list travels as JSON text inside a JSON string, hence the escaped quotes, and needs a
  // second parse when it comes back.
  auto out = goals().GetSaveDataToFirestore();
  EXPECT_EQ(Sorvex::Utils::CustomJSON::Serialize(out, false),
            R"({"level":1,"finalTask":"1_final","starNum":1,"idList":"[\"1_2\"]","completeAll":false})");

  struct Case {
    const char* what;
    const char* dict;
    int32_t level, stars;
    bool all;
    std::vector<std::string> ids;
  };
  // Level 99 becomes 15, the highest, -4 becomes 1, and a star count of -2 becomes 0. Numbers and
  // the flag may arrive as text. A star count, flag or id list that is left out keeps its field,
  // and so does an id list that does not parse.
  const std::vector<Case> cases = {
      {"texts",
       R"({"level": "12", "starNum": "4", "idList": "[\"12_1\"]", "completeAll": "True"})",
       12,
       4,
       true,
       {"12_1"}},
      {"a missing star count stays", R"({"level": 3, "completeAll": true})", 3, 1, true, {"1_2"}},
      {"level too high", R"({"level": 99})", 15, 1, false, {"1_2"}},
      {"level below one", R"({"level": -4, "starNum": -2})", 1, 0, false, {"1_2"}},
      {"unreadable values", R"({"level": "x", "idList": "{", "completeAll": "yes"})", 1, 1, false, {"1_2"}},
  };
  for (const Case& c : cases) {
    // The manager outlives each turn, so its fields are set back here; a member the dictionary
    // lacks then shows these values.
    goals().curLevelIndex = 1;
    goals().YellowStarNum = 1;
    goals().IsCompleteAllChapter = false;
    goals().leftTaskIdList = {"1_2"};
    ErrorLog log;
    goals().SetSaveDataFromFirestore(Json(c.dict));
    EXPECT_EQ(goals().curLevelIndex, c.level) << c.what;
    EXPECT_EQ(goals().YellowStarNum, c.stars) << c.what;
    EXPECT_EQ(goals().IsCompleteAllChapter, c.all) << c.what;
    EXPECT_EQ(goals().leftTaskIdList, c.ids) << c.what;
    EXPECT_EQ(SaveUtils::GetInt("SaveKey_curLV"), c.level) << c.what;
  }
}

}  // namespace
}  // namespace kastel::test
