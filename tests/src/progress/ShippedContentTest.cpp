/*
 * Checks the shipped tables against one another, so that a content change which leaves an order
 * unfillable or a level incomplete fails here. ProducedChains starts from the containers in the
 * main board's layout, follows their loot tables and records how low on a chain they drop; the
 * first test compares the order needs with that record. SetUp loads the goals before a test body
 * runs, while the chest, star and achievement tables are loaded by the test that reads them.
 */
#include <map>
#include <set>

#include "ProgressTestSupport.h"
#include "board/model/MergeItemChain.h"
#include "core/BoardText.h"

namespace kastel::test {
namespace {

class ShippedContentTest : public ProgressTest {
 protected:
  void SetUp() override {
    ProgressTest::SetUp();
    LoadShippedGoals();
  }
  // The lowest chain position the main board's producers give, per chain.
  std::map<const MergeItemChain*, int32_t> ProducedChains() {
    // Keyed by chain pointer, so items of one chain share an entry: drops at positions 3, 1 and 2
    // leave 1.
    std::map<const MergeItemChain*, int32_t> out;
    std::set<std::string> seenPonds;
    std::function<void(const std::string&)> walk = [&](const std::string& name) {
      if (BoardText::StartsWith(name, "Loot_")) {
        // A loot table can name another one, so a table already walked ends the branch; tables
        // naming each other would otherwise recurse without end.
        if (!seenPonds.insert(name).second) return;
        auto* t = LootTable::LootTableDic().Find(name);
        if (!t) return;
        for (auto& e : (*t)->pool.rewardItemsList) walk(e.rewardItem.name);
        return;
      }
      auto def = Def(name);
      if (!def || !def->ChainObj) return;
      auto it = out.find(def->ChainObj);
      if (it == out.end() || it->second > def->ChainPosition) out[def->ChainObj] = def->ChainPosition;
    };
    auto layout = MapDefinition::TotalDefinitionsDict().Find("MergeMapConfig");
    // EXPECT with a plain return, because ASSERT macros cannot be used in a function that returns
    // a value.
    EXPECT_TRUE(layout);
    if (!layout) return out;
    for (auto& [pos, item] : (*layout)->itemDataDict) {
      auto def = Def(item->PrefabName);
      // A container that is itself a drop adds its chain but not its own loot, so the walk does
      // not credit what such a container would give.
      if (def && def->CategoryType == MergeItemCategoryType::container && !def->PondId.empty()) walk(def->PondId);
    }
    return out;
  }
};

// Every need is an item that a producer standing on the main board leads to by merging.
TEST_F(ShippedContentTest, EveryNeedCanBeMadeOnTheMainBoard) {
  auto produced = ProducedChains();
  ASSERT_FALSE(produced.empty());
  int needs = 0;
  for (auto& [id, data] : TaskGoalsDefinition::TaskDefinitionsDict()) {
    for (auto& need : data.taskDefinition->needItemList) {
      ++needs;
      auto def = Def(need.name);
      ASSERT_TRUE(def) << id << " needs an unknown item " << need.name;
      auto it = produced.find(def->ChainObj);
      ASSERT_TRUE(it != produced.end()) << id << ": no producer on the main board makes the chain of " << need.name;
      // Merging raises the position: a chain dropped at 2 can fill a need at 2 or 5, not one at 1.
      EXPECT_LE(it->second, def->ChainPosition) << id << ": " << need.name;
      EXPECT_GE(need.num, 1) << id;
    }
  }
  // Keeps the loop above from passing on an empty table.
  EXPECT_GT(needs, 30);
}

TEST_F(ShippedContentTest, LevelsChaptersAndChestsAreComplete) {
  auto& levels = TaskGoalsDefinition::taskLevelDataDic();
  ASSERT_EQ(levels.size(), 15u);
  int con = 0, lastMaxLevel = 1;
  for (int32_t lv = 1; lv <= 15; ++lv) {
    const TaskLevelData& l = levels[lv];
    EXPECT_GE(l.maxTaskNum, 2) << lv;
    EXPECT_LE(l.maxTaskNum, 4) << lv;
    EXPECT_EQ(l.finalTaskId, std::to_string(lv) + "_final");
    auto fin = TaskGoalsDefinition::Find(l.finalTaskId);
    ASSERT_TRUE(fin);
    EXPECT_FALSE(fin->rewardItemList.empty()) << lv;
    EXPECT_FALSE(fin->UnLockAreaIndexList.empty()) << lv;
    // Chapter rewards sit on the final tasks of levels 5, 10 and 15 and on no others.
    EXPECT_EQ(fin->ChapterRewardList.empty(), lv % 5 != 0) << lv;
    int maxChainLevel = 0;
    for (auto& id : l.taskIdList) {
      auto def = TaskGoalsDefinition::Find(id);
      EXPECT_GE(def->needItemList.size(), 1u) << id;
      EXPECT_LE(def->needItemList.size(), 2u) << id;
      for (auto& r : def->rewardItemList) con += BoardText::StartsWith(r.name, "Con_");
      for (auto& n : def->needItemList) maxChainLevel = std::max(maxChainLevel, Def(n.name)->ChainPosition);
    }
    EXPECT_GE(maxChainLevel, lastMaxLevel) << lv;  // orders grow with the levels
    lastMaxLevel = maxChainLevel;
  }
  EXPECT_GE(lastMaxLevel, 7);
  EXPECT_GE(con, 1);
  auto& chapters = TaskGoalsDefinition::ChapterDataDic();
  ASSERT_EQ(chapters.size(), 3u);
  // Chapters must come out in level order here, as 1 to 5, 6 to 10 and 11 to 15.
  int first = 1;
  for (auto& [pic, ch] : chapters) {
    EXPECT_EQ(ch.taskIdList.size(), 5u) << pic;
    EXPECT_EQ(ch.minLevel, std::to_string(first));
    EXPECT_EQ(ch.maxLevel, std::to_string(first + 4));
    first += 5;
  }

  MergeChapterRewardDefinition::LoadDefinition(Shipped("ChapterReward"));
  MergeStarRewardDefinition::LoadDefinition(Shipped("StarReward"));
  for (int32_t id = 1; id <= 5; ++id) {
    ASSERT_TRUE(MergeChapterRewardDefinition::Find(id)) << id;
    ASSERT_TRUE(MergeStarRewardDefinition::Find(id)) << id;
    EXPECT_FALSE(MergeChapterRewardDefinition::Find(id)->rewardItemList.empty());
    EXPECT_GT(MergeStarRewardDefinition::Find(id)->StarCount, 0);
  }
  AchievementConfig::Init(Shipped("Achievements"));
  for (int32_t t = 1; t <= 10; ++t)
    EXPECT_EQ(AchievementConfig::ConfigDict()[static_cast<AchievementType>(t)].size(), 1u) << t;
  EXPECT_EQ(GameManager::Instance()->PlayerMaxLevel, 15);
}

// Every text key of the orders has an English term.
TEST_F(ShippedContentTest, EveryTextKeyHasAnEnglishTerm) {
  std::ifstream in(std::string(KASTEL_TESTS_DIR) + "/../assets/l10n/progress.en.json");
  // Parsing throws on an absent or malformed file, which fails the test before the loop.
  nlohmann::json terms = nlohmann::json::parse(in);
  for (auto& [id, data] : TaskGoalsDefinition::TaskDefinitionsDict())
    EXPECT_TRUE(terms.contains(data.taskDefinition->Text)) << id << ": " << data.taskDefinition->Text;
}

}  // namespace
}  // namespace kastel::test
