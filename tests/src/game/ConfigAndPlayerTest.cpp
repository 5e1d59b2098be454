/*
 * Checks how configuration tables are read and turned into level definitions, and how player data
 * loads, changes and is restored from the cloud. The config tests mostly swap in their own table
 * map, then go through GameConfig::GetConfig, directly or by way of MergeLevelDefinition::Init or
 * the LoadAllConfig routine, and look at the rows and at the error lines the base fixture records.
 * The player tests call GameManager::LoadPlayerData before they touch playerData, and compare the
 * object with the keys written by SaveUtils. A restart in between shows which values live in the
 * saves and not just in memory.
 */
#include <algorithm>

#include <gtest/gtest.h>

#include "GameTestSupport.h"
#include "engine/Clock.h"
#include "engine/Time.h"
#include "engine/assets/Assets.h"
#include "game/GameConfig.h"
#include "game/GameManager.h"
#include "game/MergeLevelDefinition.h"
#include "game/PlayerData.h"
#include "game/ShopHooks.h"
#include "sdk/SaveUtils.h"

namespace kastel::test {
namespace {

using engine::DateTimeOffset;
using engine::TimeSpan;

// Use puts a ConfigSO built in memory where GameConfig looks for the loaded one, so a test states
// its tables as text and needs no shipped asset.
class ConfigTest : public GameTest {
 protected:
  // Replaces the whole map and does not merge: tables from an earlier call in the same test are
  // gone, which lets loops try one text after another.
  void Use(std::map<std::string, std::string> tables) {
    auto so = std::make_shared<ConfigSO>();
    so->configDict = std::move(tables);
    GameConfig::configSO() = so;
  }
};

TEST_F(ConfigTest, NewTextWinsUnlessEmptyAndMissingTablesAreLoggedByName) {
  Use({{"LevelAndReward", R"({"S":{"a":{"Level":1}}})"},
       {"LevelAndReward_new", R"({"S":{"a":{"Level":2}}})"},
       {"Goals", R"({"S":{"a":{"Level":3}}})"},
       {"Goals_new", ""}});
  auto level = GameConfig::GetConfig("LevelAndReward"), goals = GameConfig::GetConfig("Goals");
  // Callers ask by the plain name, and the _new text decides: Level reads 2, not the 1 of the
  // plain table.
  EXPECT_EQ(GameConfig::Rows(level)->Find("a")->get()->GetInt("Level"), 2);
  EXPECT_EQ(GameConfig::Rows(goals)->Find("a")->get()->GetInt("Level"), 3);
  EXPECT_EQ(GameConfig::GetConfig("StarReward"), nullptr);
  // The message carries the suffixed name although the caller asked for plain StarReward, so a
  // search of the log has to allow for the suffix.
  EXPECT_TRUE(Logged("[GameConfig.GetConfig] Data not exist!StarReward_new"));
}

TEST_F(ConfigTest, BadTablesAreNamedInTheLogAndReadAsMissing) {
  struct Case {
    const char* text;
    const char* says;  // nullptr: the table reads, minus its bad rows
  };
  const Case cases[] = {
      {R"({"S":{"a":{"Level":1})", "is not valid JSON"},  // cut short
      {R"(not json at all)", "is not valid JSON"},
      {R"([{"Level":1}])", "has the wrong shape"},                   // a list, not one sheet
      {R"({"S":{"a":{"Level":1}},"T":{}})", "has the wrong shape"},  // two sheets
      {R"({"S":[1,2]})", "has the wrong shape"},
      {R"({"S":{"a":{"Level":1},"b":7,"c":"x"}})", nullptr},  // wrong-typed rows
  };
  // A broken table must give both a null result and a line with its name; a table with some bad
  // rows must still be returned, or one typing slip would cost the whole table.
  for (const auto& c : cases) {
    Use({{"LevelAndReward", c.text}});
    auto t = GameConfig::GetConfig("LevelAndReward");
    if (c.says) {
      EXPECT_EQ(t, nullptr) << c.text;
      EXPECT_TRUE(Logged(std::string("table LevelAndReward ") + c.says)) << c.text;
    } else {
      ASSERT_NE(t, nullptr) << c.text;
      // Only row a is an object. The number in b and the string in c are dropped one by one, each
      // with its own log line.
      EXPECT_EQ(GameConfig::Rows(t)->size(), 1u);
      EXPECT_TRUE(Logged("table LevelAndReward: row b is not an object"));
      EXPECT_TRUE(Logged("table LevelAndReward: row c is not an object"));
    }
  }
}

TEST_F(ConfigTest, AMissingAssetIsLoggedAndLoadingGoesOn) {
  engine::assets::Loader::Initialize();
  engine::assets::CatalogEntry e;
  e.key = GameConfig::kAssetKey;
  e.type = engine::assets::AssetType::Text;
  // The key stays right and only the path leads nowhere, so the failure comes when the asset is
  // loaded, not when it is looked up.
  e.path = "config/NoSuch.manifest";
  engine::assets::Loader::catalog().Add(e);
  EXPECT_EQ(GameConfig::GetConfig("LevelAndReward"), nullptr);
  EXPECT_TRUE(Logged("ConfigSO"));
  // The load routine has to finish with no tables at all; RunToEnd gives false if the coroutine is
  // still running after its time limit.
  EXPECT_TRUE(RunToEnd(GameConfig::LoadAllConfig()));
  EXPECT_TRUE(MergeLevelDefinition::LevelDefinitionDict().empty());
  e.path = GameConfig::kManifestPath;
  // Puts the usual path back under the key, because the catalogue is reached through a static
  // accessor and does not belong to this test.
  engine::assets::Loader::catalog().Add(e);
}

TEST_F(ConfigTest, LoadAllConfigRunsOneBatchPerFrameAndKeepsUnreadTables) {
  // Level is text in one row and a number in the other, and the row keys x and y match neither, so
  // the definitions can only be keyed by the Level cell.
  Use({{"LevelAndReward", R"({"S":{"x":{"Level":"2","IntervalEXP":20,"SumEXP":30},"y":{"Level":1}}})"},
       {"MergeShopNormal", R"({"S":{"r":{"ID":1}}})"}});
  std::vector<std::pair<std::string, int>> seen;
  // Both callbacks note the frame they run in. If batch 1 runs in frame N, billing is due in N+2
  // and the routine ends in N+3.
  GameConfig::SetLoader(1, "LootTable.Init", [&] { seen.push_back({"batch1", engine::Time::frameCount}); });
  ShopHooks::Get().initBilling = [&] { seen.push_back({"billing", engine::Time::frameCount}); };
  auto* host = engine::GameObject::Create("h")->AddComponent<engine::MonoBehaviour>();
  auto c = host->StartCoroutine(GameConfig::LoadAllConfig());
  ASSERT_TRUE(RunUntil([&] { return !c.running(); }, 1));
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[1].second - seen[0].second, 2);            // billing in the third frame
  EXPECT_EQ(engine::Time::frameCount - seen[0].second, 3);  // finished in the fourth
  // Rows keep text order; the row key does not matter, the Level cell does.
  auto& d = MergeLevelDefinition::LevelDefinitionDict();
  ASSERT_EQ(d.size(), 2u);
  EXPECT_EQ(d.begin()->first, "2");
  // Find takes a number but reaches the entry stored under the text "2".
  EXPECT_EQ(MergeLevelDefinition::Find(2)->AllExp, 30);
  // A table that the load did not use up stays available through KeptTable.
  EXPECT_NE(GameConfig::KeptTable("MergeShopNormal"), nullptr);
}

// A table two loaders of the load name is parsed once for both, and afresh after the load; a broken
// one is still named by each reader, as often as a reader out of the load names it.
TEST_F(ConfigTest, ATableTwoLoadersReadIsParsedOnceDuringTheLoad) {
  // Counts matching lines where Logged would only say whether there is one, since the test
  // compares how often the table is named.
  auto named = [&] {
    return std::count_if(errors_.begin(), errors_.end(), [](const std::string& e) {
      return e.find("table MergeFestivalReward is not valid JSON") != std::string::npos;
    });
  };
  for (const char* text : {R"({"S":{"a":{"ActivityType":"x"}}})", R"({"S":{"a":)"}) {
    Use({{"MergeFestivalReward", text}});
    errors_.clear();
    // A read outside the load sets the baseline: how many lines one reader causes for this text,
    // zero when it parses.
    Sorvex::Utils::JSONNode alone = GameConfig::GetConfig("MergeFestivalReward");
    const auto namedAlone = named();
    EXPECT_EQ(namedAlone > 0, alone == nullptr) << text;
    errors_.clear();
    std::vector<Sorvex::Utils::JSONNode> read;
    // Both names are given a loader in the same batch that does nothing but read the table and
    // keep the result.
    for (const char* loader : {"BranchRewardDefinition.LoadDefinition", "FestivalRewardDefinition.LoadDefinition"})
      GameConfig::SetLoader(3, loader, [&] { read.push_back(GameConfig::GetConfig("MergeFestivalReward")); });
    ASSERT_TRUE(RunToEnd(GameConfig::LoadAllConfig())) << text;
    ASSERT_EQ(read.size(), 2u) << text;
    // Equal handles mean one shared tree. For the text that is cut short both are null, which is
    // equal too.
    EXPECT_EQ(read[0], read[1]) << text;
    // Sharing the parse must not swallow messages: if one reader alone logs n lines, two readers
    // in the load log 2n.
    EXPECT_EQ(named(), 2 * namedAlone) << text;
    if (!alone) continue;
    ASSERT_NE(read[0], nullptr);
    // Out of the load every reader gets its own tree again.
    EXPECT_NE(GameConfig::GetConfig("MergeFestivalReward"), read[0]) << text;
  }
}

TEST_F(ConfigTest, LevelRowsAndRewardCells) {
  // A reward cell needs a name and a whole number. Row 1 keeps "coins,5" and drops "gems", which
  // has no count, and "a,b,3", which has three parts; row 2 drops "energy,x" and keeps "exp,7".
  Use({{"LevelAndReward",
        R"({"S":{"1":{"Level":1,"IntervalEXP":10,"SumEXP":10,"Reward1":"coins,5","Reward2":"gems","Reward3":"a,b,3"},
                 "2":{"Level":2,"IntervalEXP":20,"SumEXP":30,"Reward1":"energy,x","Reward2":"exp,7"},
                 "3":{"Level":"three","IntervalEXP":5},
                 "4":{"IntervalEXP":5}}})"},
       {"Two", R"({"A":{"1":{"Level":1}},"B":{}})"}});
  MergeLevelDefinition::Init();
  auto& d = MergeLevelDefinition::LevelDefinitionDict();
  EXPECT_EQ(d.size(), 3u);  // the row without Level is skipped
  ASSERT_EQ(MergeLevelDefinition::Find(1)->levelRewardList.size(), 1u);
  EXPECT_EQ(MergeLevelDefinition::Find(1)->levelRewardList[0], MergeRewardItem("coins", 5));
  ASSERT_EQ(MergeLevelDefinition::Find(2)->levelRewardList.size(), 1u);
  // The row whose Level is not a number is kept under its text, but its IntervalEXP of 5 does not
  // reach CountExp.
  const MergeLevelDefinition* bad = d.Find("three");
  ASSERT_NE(bad, nullptr);
  EXPECT_EQ(bad->CountExp, 0);
  auto two = GameConfig::GetConfig("Two");
  // Rows accepts the null that GetConfig gives for a table of two sheets and hands null on, so
  // callers can chain the two calls.
  EXPECT_EQ(GameConfig::Rows(two), nullptr);

  GameManager* gm = GameManager::Instance();
  gm->LoadPlayerData();
  PlayerData& p = *gm->playerData;
  // Level 1 sums to 10 and level 2 to 30. With 25 points at level 2, 10 count as collected and 15
  // as not yet collected, and the level itself asks for 20.
  p.CurrentExpLevel = 2;
  p.Experience = 25;
  std::vector<MergeRewardItem> rewards;
  EXPECT_EQ(p.CollectedExp(), 10);
  EXPECT_EQ(p.UnCollectedExp(), 15);
  EXPECT_EQ(p.NextExpLevelNeedExp(), 20);
  EXPECT_TRUE(p.CanCollectedExp(rewards));
  EXPECT_TRUE(p.CollectedExpOneLevel());
  EXPECT_EQ(SaveUtils::GetInt("PlayerData_CurrentExpLevel", 0), 3);
  // The player is now at level 3, but the third row is stored as "three", so no definition is
  // found: the need is 0 and collecting another level is refused.
  EXPECT_EQ(p.NextExpLevelNeedExp(), 0);  // past the table
  EXPECT_FALSE(p.CollectedExpOneLevel());
}

// A cell that does not convert is skipped alone: the row keeps its other cells and the table the
// rest of its rows, whatever kind of value the bad cell holds.
TEST_F(ConfigTest, ACellThatFailsToConvertIsSkippedAlone) {
  // Each entry is raw JSON, quotes included, so it can be pasted into a row as it stands.
  // Fractions, trailing letters, numbers beyond 32 bits and values that are not numbers at all are
  // covered.
  const char* badCells[] = {R"("1.5")",     "1.5",  R"("7abc")", R"("")", "99999999999",
                            "-99999999999", "true", "null",      "[1]",   R"({"v":1,"w":2})"};
  std::string rows;
  int32_t level = 1;
  for (const char* bad : badCells) {
    // The same bad value goes into a number cell and a reward cell, with good cells after each, to
    // show that reading goes on within the row.
    rows += "\"" + std::to_string(level) + "\":{\"Level\":" + std::to_string(level) + ",\"IntervalEXP\":" + bad +
            ",\"SumEXP\":5,\"Reward1\":" + bad + ",\"Reward2\":\"gems,2\"},";
    ++level;
  }
  // A good row closes the table, without a trailing comma, and shows that the ten bad rows before
  // it do not stop the reading.
  rows += "\"" + std::to_string(level) + "\":{\"Level\":" + std::to_string(level) + ",\"IntervalEXP\":7,\"SumEXP\":5}";
  Use({{"LevelAndReward", "{\"S\":{" + rows + "}}"}});
  MergeLevelDefinition::Init();
  for (int32_t i = 1; i < level; ++i) {
    const MergeLevelDefinition* d = MergeLevelDefinition::Find(i);
    // Levels start at 1 and the array at 0, hence i - 1 to name the cell that failed.
    ASSERT_NE(d, nullptr) << badCells[i - 1];
    EXPECT_EQ(d->CountExp, 0) << badCells[i - 1];
    EXPECT_EQ(d->AllExp, 5) << badCells[i - 1];
    EXPECT_EQ(d->levelRewardList, std::vector<MergeRewardItem>{MergeRewardItem("gems", 2)}) << badCells[i - 1];
  }
  ASSERT_NE(MergeLevelDefinition::Find(level), nullptr);
  EXPECT_EQ(MergeLevelDefinition::Find(level)->CountExp, 7);
}

using PlayerDataTest = GameTest;

TEST_F(PlayerDataTest, FreshInstallDefaultsAndTheirSaves) {
  GameManager* gm = GameManager::Instance();
  gm->LoadPlayerData();
  PlayerData& p = *gm->playerData;
  EXPECT_EQ(p.Experience, 0);
  EXPECT_EQ(p.CurrentExpLevel, 1);
  EXPECT_TRUE(p.IsMusicOn && p.IsEffectOn && p.IsHapticOn);
  EXPECT_EQ(SaveUtils::GetString("firstPlayDate", ""), std::to_string(p.firstPlayDate.Ticks()));
  // The cost is 0 until TryRefreshBuyEnergyData has run, and 5 after it.
  EXPECT_EQ(PlayerData::EnergyCost(), 0);
  p.TryRefreshBuyEnergyData();
  EXPECT_EQ(PlayerData::EnergyCost(), 5);
  std::string id = PlayerData::GetLocalPlayerID();
  EXPECT_EQ(id.size(), 13u + 32u);
  // The default name is worked out from the last six characters of the id: an id ending in 1a2b3c
  // gives Player_1a2b3c. Reading it stores nothing, so HasKey stays false.
  EXPECT_EQ(PlayerData::GetLocalPlayerName(), "Player_" + id.substr(id.size() - 6));
  EXPECT_FALSE(SaveUtils::HasKey("playerName"));
  EXPECT_EQ(PlayerData::GetLocalPlayerHeadIcon(), "Avatar6");
  PlayerData::SetPlayerName("");
  EXPECT_FALSE(SaveUtils::HasKey("playerName"));
}

TEST_F(PlayerDataTest, StoredValuesLoadAndSurviveARestart) {
  // These saves are written before LoadPlayerData, which reads them when it runs.
  SaveUtils::SetInt("PlayerData_CurrentExpLevel", 0);
  SaveUtils::SetBool("PlayerData_Music", false);
  GameManager::Instance()->LoadPlayerData();
  auto& p = *GameManager::Instance()->playerData;
  EXPECT_EQ(p.CurrentExpLevel, 0);  // a stored 0 is not replaced by 1
  EXPECT_FALSE(p.IsMusicOn);
  p.AddExperience(12);
  // Negative amounts are ignored here and in the open count below: experience stays 12, not 9, and
  // the count stays 3.
  p.AddExperience(-3);
  p.set_Total_App_Open_Count(3);
  p.set_Total_App_Open_Count(-1);
  // Copied out before the restart, because p refers to player data of the manager that the restart
  // replaces.
  auto first = p.firstPlayDate;
  Restart();
  GameManager::Instance()->LoadPlayerData();
  auto& q = *GameManager::Instance()->playerData;
  EXPECT_EQ(q.Experience, 12);
  EXPECT_EQ(q.Total_App_Open_Count(), 3);
  EXPECT_EQ(q.firstPlayDate, first);
}

TEST_F(PlayerDataTest, AdGiftRules) {
  GameManager::Instance()->LoadPlayerData();
  auto& p = *GameManager::Instance()->playerData;
  // The gift shows at one past a multiple of 50: 1, 51 and 101 do, their neighbours 0, 50 and 52
  // do not.
  for (auto [count, shown] :
       std::vector<std::pair<int, bool>>{{1, true}, {51, true}, {101, true}, {0, false}, {50, false}, {52, false}}) {
    SaveUtils::SetInt("showADCount", count);
    EXPECT_EQ(p.IsShowADGift(), shown) << count;
  }
  // A purchase counts for less than 30 days: 29 days back still holds, 30 days back has lapsed.
  PlayerData::buyADTime() = DateTimeOffset::UtcNow().AddDays(-29);
  EXPECT_TRUE(p.IsBuyADGift());
  EXPECT_FALSE(p.IsShowADGift());
  PlayerData::buyADTime() = DateTimeOffset::UtcNow().AddDays(-30);
  EXPECT_FALSE(p.IsBuyADGift());
}

TEST_F(PlayerDataTest, CloudRestoreKeepsEachSwitchApart) {
  GameManager* gm = GameManager::Instance();
  gm->LoadPlayerData();
  // Music is off while effects are on, so two switches saved under each other's key would show. A
  // date without an offset is read as UTC, making 5 PM hour 17, and the unreadable second date
  // does not stop the rest.
  gm->ResetPlayerData_ByFirestore(40, 3, false, true, true, "3/14/2024 5:07:09 PM", "not a date");
  EXPECT_FALSE(SaveUtils::GetBool("PlayerData_Music", true));
  EXPECT_TRUE(SaveUtils::GetBool("PlayerData_Effect", false));
  EXPECT_EQ(gm->playerData->firstPlayDate.Offset(), TimeSpan(0));
  EXPECT_EQ(gm->playerData->firstPlayDate.UtcDateTime().Hour(), 17);
  // Null and unreadable arguments are tolerated. The one full date, with its offset, ends up in
  // buyADTime, while BuyDailyEnergyTime falls to MinValue.
  gm->ResetPlayerData_Cost(10, "", "garbage", "", nullptr, "", "", "3/14/2024 5:07:09 PM +00:00");
  EXPECT_EQ(SaveUtils::GetInt("PlayerEnergyCost", 0), 10);
  EXPECT_EQ(PlayerData::buyADTime().UtcDateTime().Minute(), 7);
  EXPECT_EQ(PlayerData::BuyDailyEnergyTime(), DateTimeOffset::MinValue());
}

}  // namespace
}  // namespace kastel::test

namespace kastel::test {
namespace {
// The shipped catalogue names both assets the game core loads by key; nothing adds them at run time.
TEST_F(ConfigTest, ShippedCatalogueNamesTheConfigurationAssets) {
  // Waits until the catalogue is loaded, since the lookups below read it at once.
  engine::assets::Loader::Initialize().WaitForCompletion();
  const auto* so = engine::assets::Loader::catalog().Find(GameConfig::kAssetKey);
  ASSERT_TRUE(so);
  EXPECT_EQ(so->path, GameConfig::kManifestPath);
  EXPECT_EQ(so->type, engine::assets::AssetType::Text);
  const auto* level = engine::assets::Loader::catalog().Find("PlayerMaxLevelSO");
  ASSERT_TRUE(level);
  EXPECT_EQ(level->type, engine::assets::AssetType::Data);
}
}  // namespace
}  // namespace kastel::test
