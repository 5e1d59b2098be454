/*
 * Checks the dungeons from their sheet to their payout: how rows merge into definitions, which
 * state each dungeon shows at a level, and how completions and scores are paid, saved and copied
 * to and from the cloud. Definitions and hooks are set up first, then the dungeon system is
 * initialised on top of the saved data. Restarts in the middle of a test separate what was really
 * stored from what was only in memory. The last case checks the page's scroll position.
 */
#include "ProgressTestSupport.h"
#include "game/Currencies.h"
#include "game/ShellHooks.h"
#include "progress/dungeon/DungeonSystem.h"
#include "progress/dungeon/Page_Dungeon.h"
#include "progress/dungeon/SideBoardSetup.h"

namespace kastel::test {
namespace {

using Sorvex::Utils::CustomJSONObject;
using T = MergeLevelType;

class DungeonTest : public ProgressTest {
 protected:
  void SetUp() override {
    ProgressTest::SetUp();
    Prepare();
  }
  // Used for the first start and after each restart. InitDungeonSystem comes last, so that it runs
  // with the tables and hooks in place.
  void Prepare() {
    Currencies::Init();
    SideBoardSetup::RegisterScripts();
    SideBoardSetup::Install();
    DungeonDefinition::LoadDungeonDefinitions(Shipped("MergeDungeonSummary"));
    // Stands in for the rewards popup: it credits at once without showing anything, then calls
    // back, so a claim finishes inside the call.
    ShellHooks::Get().showRewardsPopup = [this](const std::vector<MergeRewardItem>& r, const std::string& source,
                                                int32_t lt, bool, std::function<void()> cb, bool) {
      sources.push_back(source);
      GameManager::Instance()->GiveRewardItemNoAni(r, source, lt);
      if (cb) cb();
    };
    dungeons().InitDungeonSystem();
  }
  void NewRun() {
    RestartAll();
    sources.clear();
    Prepare();
  }
  static void Level(int32_t l) { TaskGoalsManager::Instance()->curLevelIndex = l; }
  static DungeonSystem& dungeons() { return *DungeonSystem::Instance(); }
  // Replaces the shipped definitions, which must be cleared because loading adds to the
  // dictionary. They return with the next NewRun, since Prepare loads them again.
  static void LoadSheet(const std::string& rows) {
    DungeonDefinition::DungeonDefDic().clear();
    DungeonDefinition::LoadDungeonDefinitions(Json("{\"MergeDungeonSummary\":" + rows + "}"));
  }
  std::vector<std::string> sources;
};

TEST_F(DungeonTest, StateRowsMergeWhateverTheirOrder) {
  LoadSheet(R"({
    "1":{"DungeonType":"dungeon1","State":"Finished","Pic_Background":"bgF","Title_Key":"tF","Aim":"Fruit_9,1"},
    "2":{"DungeonType":"dungeon1","State":"unlock","Pic_Background":"bgL","Describe_Key":"dL"},
    "3":{"DungeonType":"dungeon1","State":"conduct","Pic_Background":"bgU","TaskDescribe_Key":"task",)"
            R"("UnlockChapter":"12",
         "Aim":"Flower_6,1","Reward1":"coins,100;energy,20","Reward2":"gems,5;broken","Reward4":"Booster_1,x"},
    "4":{"DungeonType":"dungeon9","State":"conduct","Aim":"Fruit_1,1"},
    "5":{"DungeonType":"dungeon2","State":"later","Aim":"Fruit_1,1"}})");
  const DungeonDefinition* d = DungeonDefinition::Find(T::dungeon1);
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->GetBg(DungeonState::finished), "bgF");
  // The sheet's state names are shifted against the enum: an "unlock" row describes the locked
  // dungeon, and a "conduct" row the unlocked one. So bgL belongs to locked and bgU to unlock.
  EXPECT_EQ(d->GetBg(DungeonState::locked), "bgL");
  EXPECT_EQ(d->GetBg(DungeonState::unlock), "bgU");
  EXPECT_EQ(d->GetTitle(DungeonState::finished), "tF");
  EXPECT_EQ(d->GetDescription(DungeonState::locked), "dL");
  EXPECT_EQ(d->GetTextDescription(DungeonState::unlock), "task");
  EXPECT_EQ(d->unlockChapter, 12);
  EXPECT_EQ(d->AmiMergeItems, (std::vector<MergeRewardItem>{{"Flower_6", 1}}))
      << "goals come from the conduct row only";
  // The rewards of all columns form one list in column order. "broken" and "Booster_1,x" have no
  // usable count and leave nothing behind.
  EXPECT_EQ(d->ItemRewardList, (std::vector<MergeRewardItem>{{"coins", 100}, {"energy", 20}, {"gems", 5}}));
  ASSERT_NE(DungeonDefinition::Find(T::dungeon2), nullptr) << "a row without a known state still names the dungeon";
  // Without a known state the goal of row 5 has nowhere to go. Row 4 names no known dungeon and
  // gets no definition at all, which leaves two.
  EXPECT_TRUE(DungeonDefinition::Find(T::dungeon2)->AmiMergeItems.empty());
  EXPECT_EQ(DungeonDefinition::DungeonDefDic().size(), 2u);
}

TEST_F(DungeonTest, StatesFollowTheLevelAndCompletions) {
  LoadSheet(R"({
    "1":{"DungeonType":"dungeon1","State":"conduct","UnlockChapter":"10","Aim":"Flower_6,1"},
    "2":{"DungeonType":"dungeon2","State":"conduct","UnlockChapter":"20","Score":"love,40"},
    "3":{"DungeonType":"dungeon3","State":"conduct","UnlockChapter":"30","Aim":"Fruit_6,1"}})");
  using S = DungeonState;
  using States = std::vector<std::pair<T, S>>;
  Level(12);
  // Level 12 is past 10 but short of 20. Only the next locked dungeon is listed, so dungeon3,
  // which opens at 30, is missing.
  EXPECT_EQ(dungeons().GetCurrentDungeonState(), (States{{T::dungeon1, S::unlock}, {T::dungeon2, S::locked}}));
  dungeons().DungeonComplete(T::dungeon1);
  // A repeated completion must not add a second entry, in memory or in the save.
  dungeons().DungeonComplete(T::dungeon1);
  EXPECT_EQ(dungeons().completeDungeonList, (std::vector<T>{T::dungeon1}));
  EXPECT_EQ(SaveUtils::GetString("CompletedDungeon"), R"(["dungeon1"])");
  Level(31);
  EXPECT_EQ(dungeons().GetCurrentDungeonState(),
            (States{{T::dungeon1, S::finished}, {T::dungeon2, S::unlock}, {T::dungeon3, S::unlock}}));
}

// The completion is saved in the step that pays; a kill before the page's sequence neither loses
// the rewards nor pays them again.
TEST_F(DungeonTest, RewardsArePaidOnceWithTheCompletion) {
  Level(9);
  int32_t gems = Currencies::Gems();
  EXPECT_TRUE(dungeons().ClaimDungeonRewards(T::dungeon1, {}));
  EXPECT_EQ(sources, (std::vector<std::string>{"Complete:dungeon1"}));
  // The saved balance is checked, because the gems have to be stored together with the completion.
  EXPECT_EQ(SaveUtils::GetInt(Currencies::kGemsKey, 0), gems + 5);
  NewRun();
  EXPECT_TRUE(dungeons().IsCompleted(T::dungeon1));
  EXPECT_FALSE(dungeons().ClaimDungeonRewards(T::dungeon1, {}));
  EXPECT_FALSE(dungeons().ClaimDungeonRewards(T::dungeon5, {})) << "no definition, nothing to pay";
  // NewRun emptied the list, so any entry here would be a second payment.
  EXPECT_TRUE(sources.empty());
  EXPECT_EQ(SaveUtils::GetInt(Currencies::kGemsKey, 0), gems + 5);
}

TEST_F(DungeonTest, LoveGoalAndScoresSurviveARestart) {
  dungeons().AddDungeonScore(T::dungeon2, 25);
  // Scores add up, 25 and 20 giving 45, which meets the love goal in the shipped table.
  dungeons().AddDungeonScore(T::dungeon2, 20);
  dungeons().AddDungeonScore(T::mainLine, 3);
  EXPECT_TRUE(dungeons().IsGoalMet(T::dungeon2));
  NewRun();
  EXPECT_EQ(dungeons().GetDungeonScore(T::dungeon2), 45);
  // Scores are kept by board kind, even for the main line, which is no dungeon. A kind never
  // scored reads as 0.
  EXPECT_EQ(dungeons().GetDungeonScore(T::mainLine), 3);
  EXPECT_EQ(dungeons().GetDungeonScore(T::dungeon3), 0);
}

TEST_F(DungeonTest, CloudCopyCarriesCompletionsAndScores) {
  // Completed in reverse on purpose: the list keeps the order of completion through the export and
  // the import.
  dungeons().DungeonComplete(T::dungeon2);
  dungeons().DungeonComplete(T::dungeon1);
  dungeons().AddDungeonScore(T::dungeon2, 12);
  // The document is JSON text: lists come back as JSON arrays.
  std::string doc = dungeons().GetSaveDataToFirestore()->ToString();
  EXPECT_EQ(doc, R"({"completeDungeonList":["dungeon2","dungeon1"],"dungeonScoreDic":{"dungeon2":12}})");
  // With the local keys gone, whatever appears after the import can only come from the document.
  SaveUtils::DeleteKey("CompletedDungeon");
  SaveUtils::DeleteKey("DungeonScore");
  NewRun();
  EXPECT_TRUE(dungeons().completeDungeonList.empty());
  dungeons().SetSaveDataFromFirestore(Json(doc));
  EXPECT_EQ(dungeons().completeDungeonList, (std::vector<T>{T::dungeon2, T::dungeon1}));
  EXPECT_EQ(dungeons().GetDungeonScore(T::dungeon2), 12);
  // A second restart shows that the import was written to the local save and not just held in
  // memory.
  NewRun();
  EXPECT_EQ(dungeons().completeDungeonList, (std::vector<T>{T::dungeon2, T::dungeon1}));
  EXPECT_EQ(dungeons().GetDungeonScore(T::dungeon2), 12);
}

TEST_F(DungeonTest, CloudImportsOfOtherShapes) {
  struct Case {
    const char* doc;
    std::vector<T> list;
    int32_t score2;
    int errors;
  } cases[] = {
      // An older copy has no scores: the local ones stay.
      {R"({"completeDungeonList":["dungeon3"]})", {T::dungeon3}, 7, 0},
      // The list as JSON text, with names this game does not know.
      {R"({"completeDungeonList":"[\"dungeon1\",\"nowhere\",\"dungeon1\"]","dungeonScoreDic":)"
       R"({"dungeon2":2}})",
       {T::dungeon1},
       2,
       0},
      // Without a list the local one stays and is written again.
      {R"({"dungeonScoreDic":{"dungeon2":-5,"moon":3}})", {T::dungeon2}, 0, 2},
      {R"({"completeDungeonList":[],"dungeonScoreDic":"not json"})", {}, 7, 1},
  };
  for (auto& c : cases) {
    NewRun();
    // This local state is set in memory only. Each import then has to keep it or replace it, part
    // by part: a missing list keeps dungeon2, while an empty one clears it.
    dungeons().completeDungeonList = {T::dungeon2};
    dungeons().dungeonScoreDic = {{"dungeon2", 7}};
    // Created just before the import, so that only its errors are counted.
    ErrorLog log;
    dungeons().SetSaveDataFromFirestore(Json(c.doc));
    EXPECT_EQ(dungeons().completeDungeonList, c.list) << c.doc;
    // The score -5 becomes 0, and scores that cannot be read leave the local 7 alone. Unknown
    // names are skipped silently in the list, but the bad score entries are logged.
    EXPECT_EQ(dungeons().GetDungeonScore(T::dungeon2), c.score2) << c.doc;
    EXPECT_EQ(static_cast<int>(log.lines.size()), c.errors) << c.doc;
    NewRun();
    // Holds for the document without a list too, so the import has to save the list even when it
    // did not change it.
    EXPECT_EQ(dungeons().completeDungeonList, c.list) << "saved: " << c.doc;
  }
}

TEST_F(DungeonTest, TheCompletionScrollBringsTheDungeonIntoView) {
  std::vector<T> three{T::dungeon1, T::dungeon2, T::dungeon3};
  std::vector<T> five{T::dungeon1, T::dungeon2, T::dungeon3, T::dungeon4, T::dungeon5};
  struct Case {
    int32_t branchCells;
    std::vector<T>* list;
    T done;
    float y;
    int32_t index;
  } cases[] = {{1, &three, T::dungeon3, 442, 2},
               {1, &five, T::dungeon1, 194, 0},
               {0, &three, T::dungeon1, 0, 0},
               {0, &five, T::dungeon3, 1502 - 800, 2}};
  for (auto& c : cases) {
    // Starts at -1, which is no valid position, so the check below fails unless the call sets it.
    // The expected index is the dungeon's place in the list, such as 2 for dungeon3, whatever the
    // number of branch cells.
    int32_t k = -1;
    EXPECT_FLOAT_EQ(Page_Dungeon::ScrollTarget(c.branchCells, *c.list, c.done, 20, 1600, 0, 0, &k), c.y);
    EXPECT_EQ(k, c.index);
  }
}

}  // namespace
}  // namespace kastel::test
