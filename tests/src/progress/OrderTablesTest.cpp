/*
 * Checks how table rows become orders, levels, chapters and chest rewards, and what happens to
 * entries that cannot be read. Rows go in as JSON through LoadGoals or a LoadDefinition call, and
 * the results are read back from the static dictionaries of the definition classes. Remote
 * overrides are applied on top of loaded rows. Random rewards are resolved later, from the current
 * level and the board, and their picks are saved per order, so those tests also need a level and a
 * board.
 */
#include "ProgressTestSupport.h"
#include "engine/Random.h"

namespace kastel::test {
namespace {

using R = MergeRewardItem;
using List = std::vector<MergeRewardItem>;

class OrderTablesTest : public ProgressTest {};

// Most rows carry one irregularity. Row a has a count that is no number (Candy,x), a gap at
// Rewards_2 and a reward without a count; b hides a bad entry between two good chapter rewards; b
// and c share one picture; e, f and h have ids of unusual shape; g repeats the id of a.
const char* kRows = R"({
  "a": {"Goal_ID": "12_3", "TargetPrefab_1": "Fruit_2,3", "TargetPrefab_2": "Candy,x", "Rewards_1": "coins,5",
        "Rewards_3": "gems,2", "Rewards_4": "bad", "Index": "1;x;3", "DownloadLabel": "pack1"},
  "b": {"Goal_ID": "12_final", "Rewards_1": "coins,50", "PreviewPic": "PicA", "CurrentPic": "CurA", "Text": "T12",
        "ChapterRewards": "gems,10;nope;energy,5", "Index": "4;5"},
  "c": {"Goal_ID": "13_final", "Rewards_1": "coins,60", "PreviewPic": "PicA", "Text": "T13"},
  "d": {"Goal_ID": "14_1", "TargetPrefab_1": "Desserts_1,1"},
  "e": {"Goal_ID": "7"},
  "f": {"Goal_ID": "x_1_2"},
  "g": {"Goal_ID": "12_3", "TargetPrefab_1": "Candy_1,1"},
  "h": {"Goal_ID": "15_", "TargetPrefab_1": "Candy_1,1"}
})";

TEST_F(OrderTablesTest, RowsBuildLevelsAndChapters) {
  ErrorLog log;
  LoadGoals(kRows);
  auto ord = TaskGoalsDefinition::Find("12_3");
  ASSERT_TRUE(ord);
  EXPECT_EQ(ord->levelIndex, 12);
  EXPECT_EQ(ord->needItemList, (List{R("Fruit_2", 3)}));
  EXPECT_EQ(log.Count("data error!Candy,x"), 1);
  EXPECT_EQ(ord->rewardItemList, (List{R("coins", 5), R("gems", 2)}));
  EXPECT_EQ(ord->UnLockAreaIndexList, (std::vector<int32_t>{1, 3}));
  EXPECT_EQ(log.Count("duplicate order id skipped: 12_3"), 1);  // the first row stays
  EXPECT_EQ(TaskGoalsDefinition::Find("12_final")->ChapterRewardList, (List{R("gems", 10), R("energy", 5)}));

  auto& levels = TaskGoalsDefinition::taskLevelDataDic();
  // The final order is kept apart: it is neither in this list nor counted in maxTaskNum. The
  // level's data is pieced together from several rows, the pictures from 12_final and the download
  // label from 12_3.
  EXPECT_EQ(levels[12].taskIdList, (std::vector<std::string>{"12_3"}));
  EXPECT_EQ(levels[12].maxTaskNum, 1);
  EXPECT_EQ(levels[12].finalTaskId, "12_final");
  EXPECT_EQ(levels[12].previewPic, "PicA");
  EXPECT_EQ(levels[12].curChapterPic, "CurA");
  EXPECT_EQ(levels[12].downloadLabel, "pack1");
  EXPECT_EQ(levels[14].finalTaskId, "");  // ordinary orders only
  EXPECT_EQ(levels[14].maxTaskNum, 1);
  // Ids of one part, three parts or an empty second part join no level list.
  EXPECT_TRUE(TaskGoalsDefinition::Find("7") && TaskGoalsDefinition::Find("x_1_2") && TaskGoalsDefinition::Find("15_"));
  EXPECT_EQ(TaskGoalsDefinition::Find("x_1_2")->levelIndex, 0);
  EXPECT_TRUE(levels[7].taskIdList.empty() && levels[15].taskIdList.empty());

  auto* ch = TaskGoalsDefinition::ChapterDataDic().Find("PicA");
  ASSERT_TRUE(ch);
  // Both final orders name PicA, so they form one chapter. Its title is that of the later row and
  // its range, kept as text, runs from 12 to 13. The skin entry for PicA below holds 13, the last
  // level of the chapter.
  EXPECT_EQ(ch->taskIdList, (std::vector<std::string>{"12_final", "13_final"}));
  EXPECT_EQ(ch->title, "T13");
  EXPECT_EQ(ch->minLevel, "12");
  EXPECT_EQ(ch->maxLevel, "13");
  EXPECT_EQ(*TaskGoalsDefinition::UnlockSkinDic().Find("cj00_SkeletonData"), 0);
  EXPECT_EQ(*TaskGoalsDefinition::UnlockSkinDic().Find("PicA"), 13);
}

TEST_F(OrderTablesTest, EntriesNamingNothingAreLoggedAndLeftOut) {
  ErrorLog log;
  LoadGoals(R"({
    "a": {"Goal_ID": "2_1", "TargetPrefab_1": "C9,1", "TargetPrefab_2": "Fruit_1,1", "Rewards_1": "coins,5",
          "Rewards_2": "Candy_99,1", "Rewards_3": "Con_2,1", "Rewards_4": "energy,3"},
    "b": {"Goal_ID": "2_2", "TargetPrefab_1": "gems,1"},
    "c": {"Goal_ID": "2_final", "Rewards_1": "coins,9", "ChapterRewards": "gems,2;Nothing,1"}
  })");
  auto a = TaskGoalsDefinition::Find("2_1");
  ASSERT_TRUE(a);
  EXPECT_EQ(a->needItemList, List{R("Fruit_1", 1)});
  // Con_2 stays a reward under its own name, since loading does not pick a producer yet; that
  // happens in GetMyReward.
  EXPECT_EQ(a->rewardItemList, (List{R("coins", 5), R("Con_2", 1), R("energy", 3)}));
  // A need must lie on the board: a currency is no need.
  EXPECT_TRUE(TaskGoalsDefinition::Find("2_2")->needItemList.empty());
  EXPECT_EQ(TaskGoalsDefinition::Find("2_final")->ChapterRewardList, List{R("gems", 2)});
  for (const char* entry : {"order 2_1: need \"C9\"", "order 2_1: reward \"Candy_99\"", "order 2_2: need \"gems\"",
                            "order 2_final: reward \"Nothing\""})
    EXPECT_EQ(log.Count(entry), 1) << entry;
  // The total shows that the accepted entries, Con_2 and the currencies among them, log nothing.
  EXPECT_EQ(log.lines.size(), 4u);
}

TEST_F(OrderTablesTest, ATableWithoutOneSheetLoadsNothing) {
  // Emptied first, so that rows from an earlier load cannot hide whether Init added something. Two
  // top-level members leave no single sheet to read.
  TaskGoalsDefinition::Clear();
  TaskGoalsDefinition::Init(Json(R"({"a": {}, "b": {}})"));
  EXPECT_TRUE(TaskGoalsDefinition::TaskDefinitionsDict().empty());
  EXPECT_TRUE(TaskGoalsDefinition::UnlockSkinDic().empty());
}

TEST_F(OrderTablesTest, RemoteOverrides) {
  const std::string base = R"({
    "a": {"Goal_ID": "1_1", "TargetPrefab_1": "Fruit_1,1", "TargetPrefab_2": "Candy_1,2", "Rewards_1": "coins,5"},
    "b": {"Goal_ID": "1_2", "TargetPrefab_1": "Fruit_1,1"},
    "c": {"Goal_ID": "1_final", "Rewards_1": "coins,9", "ChapterRewards": "gems,1;gems,2;gems,3"}
  })";
  struct Case {
    const char* what;
    const char* text;
    const char* id;
    List needs, rewards, chapter;
  };
  // The lists give the whole expected state of the order, not just the change. The version is
  // 2.3.1, so greater_2.0 applies while less_2.0 and equal_9.9 do not. The text "null" removes a
  // need, but a real JSON null is an error that stops the work: gems,6 was applied before it and
  // stays, gems,8 comes after it and is never reached. An entry naming nothing leaves the old
  // value in place, so Fruit_1 and coins remain.
  const std::vector<Case> cases = {
      {"null drops a need",
       R"({"all": {"1_1": {"TargetPrefab_2": "null"}}})",
       "1_1",
       {R("Fruit_1", 1)},
       {R("coins", 5)},
       {}},
      {"a pair appends a second need",
       R"({"all": {"1_2": {"TargetPrefab_2": "Candy_3,1"}}})",
       "1_2",
       {R("Fruit_1", 1), R("Candy_3", 1)},
       {},
       {}},
      {"rewards on an order without rewards change nothing",
       R"({"all": {"1_2": {"Rewards_1": "gems,5"}}})",
       "1_2",
       {R("Fruit_1", 1)},
       {},
       {}},
      {"chapter rewards are added to any row",
       R"({"all": {"1_2": {"ChapterRewards": "gems,7"}}})",
       "1_2",
       {R("Fruit_1", 1)},
       {},
       {R("gems", 7)}},
      {"one chapter pair leaves one entry",
       R"({"all": {"1_final": {"ChapterRewards": "coins,4"}}})",
       "1_final",
       {},
       {R("coins", 9)},
       {R("coins", 4)}},
      {"an empty chapter value keeps the first",
       R"({"all": {"1_final": {"ChapterRewards": ""}}})",
       "1_final",
       {},
       {R("coins", 9)},
       {R("gems", 1)}},
      {"the later selector wins",
       R"({"all": {"1_1": {"Rewards_1": "gems,1"}}, "greater_2.0": {"1_1": {"Rewards_1": "gems,2"}}})",
       "1_1",
       {R("Fruit_1", 1), R("Candy_1", 2)},
       {R("gems", 2)},
       {}},
      {"a selector for other versions is skipped",
       R"({"less_2.0": {"1_1": {"Rewards_1": "gems,3"}}, "equal_9.9": {"1_1": {"Rewards_1": "gems,4"}}})",
       "1_1",
       {R("Fruit_1", 1), R("Candy_1", 2)},
       {R("coins", 5)},
       {}},
      {"an error keeps what was applied",
       R"({"all": {"1_1": {"Rewards_1": "gems,6"}, "1_2": {"TargetPrefab_1": null}}, "equal_2.3.1": {"1_1": )"
       R"({"Rewards_1": "gems,8"}}})",
       "1_1",
       {R("Fruit_1", 1), R("Candy_1", 2)},
       {R("gems", 6)},
       {}},
      {"malformed text changes nothing",
       R"({"all": {"1_1": )",
       "1_1",
       {R("Fruit_1", 1), R("Candy_1", 2)},
       {R("coins", 5)},
       {}},
      {"a need or reward naming nothing is left out",
       R"({"all": {"1_1": {"TargetPrefab_1": "C9,1", "Rewards_1": "Fruit_99,1"}, "1_final": )"
       R"({"ChapterRewards": "gemz,1"}}})",
       "1_1",
       {R("Fruit_1", 1), R("Candy_1", 2)},
       {R("coins", 5)},
       {}},
  };
  // The rows are loaded anew for each case, so an override from one case cannot show up in the
  // next.
  for (const Case& c : cases) {
    LoadGoals(base);
    TaskGoalsDefinition::ApplyRemoteConfig(c.text, "2.3.1");
    auto def = TaskGoalsDefinition::Find(c.id);
    ASSERT_TRUE(def) << c.what;
    EXPECT_EQ(def->needItemList, c.needs) << c.what;
    EXPECT_EQ(def->rewardItemList, c.rewards) << c.what;
    EXPECT_EQ(def->ChapterRewardList, c.chapter) << c.what;
  }
}

// Con_ followed by a number stands for a random producer item of that level. The pick depends on
// the player's level and on the main board, so both are set up here after the rows.
class RandomRewardTest : public ProgressTest {
 protected:
  void SetUp() override {
    ProgressTest::SetUp();
    LoadGoals(R"({
      "a": {"Goal_ID": "3_1", "TargetPrefab_1": "Fruit_1,1", "Rewards_1": "coins,5", "Rewards_2": "Con_3,9"},
      "b": {"Goal_ID": "3_2", "TargetPrefab_1": "Fruit_1,1", "Rewards_1": "Con_0,1", "Rewards_2": "exp,2"},
      "c": {"Goal_ID": "3_3", "TargetPrefab_1": "Fruit_1,1", "Rewards_1": "Con_10,1"}
    })");
    goals().curLevelIndex = 3;
    PlayBoard();
  }
  static std::vector<std::string> Names(const List& l) {
    std::vector<std::string> n;
    for (auto& r : l) n.push_back(r.name);
    return n;
  }
};

TEST_F(RandomRewardTest, APickIsStoredUntilTheOrderCloses) {
  engine::Random::InitState(7);
  List first = TaskGoalsDefinition::Find("3_1")->GetMyReward();
  ASSERT_EQ(first.size(), 2u);
  EXPECT_EQ(first[0], R("coins", 5));
  // Either producer is a valid pick, so the test does not depend on the random sequence. The row
  // says Con_3,9, yet the count is 1: the 9 is not carried over to the picked item.
  EXPECT_TRUE(first[1].name == "Blender_3" || first[1].name == "ToolBox_3") << first[1].name;
  EXPECT_EQ(first[1].num, 1);
  auto saved = nlohmann::json::parse(SaveUtils::GetString(TaskGoalsDefinition::saveKey_randomReward));
  EXPECT_EQ(saved["3_1"], nlohmann::json(Names(first)));

  // Every later resolution, also after a restart, gives the same; a saved plain name keeps its count.
  for (int seed : {1, 2, 3}) {
    engine::Random::InitState(seed);
    EXPECT_EQ(TaskGoalsDefinition::Find("3_1")->GetMyReward(), first);
  }
  RestartAll();
  // Only names are saved, so the 5 coins have to come from the row again, while the producer's
  // name comes from the save.
  LoadGoals(R"({"a": {"Goal_ID": "3_1", "TargetPrefab_1": "Fruit_1,1", "Rewards_1": "coins,5", "Rewards_2": "Con_3,)"
            R"(9"}})");
  EXPECT_EQ(TaskGoalsDefinition::Find("3_1")->GetMyReward(), first);

  TaskGoalsDefinition::RemoveTaskRandomReward("3_1");
  EXPECT_FALSE(TaskGoalsDefinition::RandomRewardSaveDic().ContainsKey("3_1"));
  EXPECT_FALSE(nlohmann::json::parse(SaveUtils::GetString(TaskGoalsDefinition::saveKey_randomReward)).contains("3_1"));
}

TEST_F(RandomRewardTest, CandidatesFollowLevelChainSizeAndBoard) {
  ErrorLog log;
  // A level below 1 grants nothing and says so; the other rewards stay.
  EXPECT_EQ(TaskGoalsDefinition::Find("3_2")->GetMyReward(), (List{R("exp", 2)}));
  EXPECT_EQ(log.Count("Con_0"), 1);
  // No producer chain is ten long: the fallback pays.
  EXPECT_EQ(TaskGoalsDefinition::Find("3_3")->GetMyReward(), (List{R("energy", 10)}));
  // Producers open at a later level are no candidates.
  goals().curLevelIndex = 0;
  EXPECT_EQ(TaskGoalsDefinition::GetRandomConRewardItem("Con_2"), R("energy", 10));
  goals().curLevelIndex = 3;
  // The last candidate whose top item is on the main board drops out; the first never does.
  Put(MergeLevelManager::Instance().CurrentMapData, "ToolBox_9", 1, {1, 1});
  // Blender_9 is on the board as well, yet Blender_2 must still come out: as the first candidate
  // it stays, so there is something left to pick. With ToolBox gone, each of the eight seeds gives
  // the same result.
  Put(MergeLevelManager::Instance().CurrentMapData, "Blender_9", 1, {2, 1});
  for (int seed = 0; seed < 8; ++seed) {
    engine::Random::InitState(seed);
    EXPECT_EQ(TaskGoalsDefinition::GetRandomConRewardItem("Con_2"), R("Blender_2", 1));
  }
  // A name without the Con_ form gets the fallback too.
  EXPECT_EQ(TaskGoalsDefinition::GetRandomConRewardItem("energy"), R("energy", 10));
}

TEST_F(RandomRewardTest, UnreadableSavedPicksAreDropped) {
  ErrorLog log;
  SaveUtils::SetString(TaskGoalsDefinition::saveKey_randomReward, "[1,2");
  TaskGoalsDefinition::LoadRandomData();
  EXPECT_TRUE(TaskGoalsDefinition::RandomRewardSaveDic().empty());
  // With the key removed, a later load does not meet the broken text again.
  EXPECT_FALSE(SaveUtils::HasKey(TaskGoalsDefinition::saveKey_randomReward));
  EXPECT_EQ(log.Count("saved random rewards unreadable"), 1);
}

class ChestTablesTest : public ProgressTest {};

TEST_F(ChestTablesTest, RowsOfBothTables) {
  // Rewards are read from six columns, so Reward7 is ignored, and pairs with a bad count or three
  // parts are dropped. 15_final gives chapter 15, its leading number. Entries are stored under ID,
  // not under the row's name: row 5 is found at 3, with chapter 0 because it names none. The rows
  // with ID abc or no ID are left out.
  MergeChapterRewardDefinition::LoadDefinition(Json(R"({"ChapterReward": {
    "1": {"ID": "1", "ChapterID": "15_final", "Reward1": "coins,5", "Reward2": "gems,x", "Reward3": "a,b,1",
          "Reward4": "", "Reward5": "energy,2", "Reward6": "gems,1", "Reward7": "gems,9"},
    "2": {"ID": "2", "ChapterID": "4"},
    "3": {"ID": "abc", "ChapterID": "4"},
    "4": {"ChapterID": "4"},
    "5": {"ID": "3"}
  }})"));
  auto& ch = MergeChapterRewardDefinition::chapterRewards();
  ASSERT_EQ(ch.size(), 3u);
  EXPECT_EQ(ch[1].Chapter, 15);
  EXPECT_EQ(ch[1].rewardItemList, (List{R("coins", 5), R("energy", 2), R("gems", 1)}));
  EXPECT_EQ(ch[2].Chapter, 4);
  EXPECT_EQ(ch[3].Chapter, 0);
  EXPECT_FALSE(ch[1].idList.has_value());

  MergeStarRewardDefinition::LoadDefinition(Json(R"({"StarReward": {
    "1": {"ID": "1", "StarNum": "5", "Reward1": "coins,5"},
    "2": {"ID": "2"},
    "3": {"ID": "", "StarNum": "5"}
  }})"));
  auto& st = MergeStarRewardDefinition::starRewards();
  ASSERT_EQ(st.size(), 2u);
  EXPECT_EQ(st[1].StarCount, 5);
  EXPECT_EQ(st[2].StarCount, 0);
  EXPECT_TRUE(st[2].rewardItemList.empty());

  // Emptied by hand, so that stars of the load above are not taken for rows of this one.
  MergeStarRewardDefinition::starRewards().clear();
  MergeStarRewardDefinition::LoadDefinition(Json(R"({"a": {}, "b": {}})"));
  EXPECT_TRUE(MergeStarRewardDefinition::starRewards().empty());
}

}  // namespace
}  // namespace kastel::test
