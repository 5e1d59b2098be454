// What the table readers say about cells they can't use: each wrong-typed or out-of-range cell of a
// row they read is named once, with its table, row, column and text, and the text never carries
// raw control bytes into the log.
#include <gtest/gtest.h>

#include "GameTestSupport.h"
#include "board/model/MergeItemDefinition.h"
#include "core/CustomJSON.h"
#include "game/GameConfig.h"
#include "game/MergeLevelDefinition.h"
#include "progress/MergeChapterRewardDefinition.h"

namespace kastel::test {
namespace {

class TableNamingTest : public GameTest {
 protected:
  // Swaps in a whole new set of tables, keyed by table name with the JSON text as value. Tables of
  // an earlier call don't carry over, so each call must list everything its reader needs.
  void Use(std::map<std::string, std::string> tables) {
    auto so = std::make_shared<ConfigSO>();
    so->configDict = std::move(tables);
    GameConfig::configSO() = so;
  }
  // Counts the log entries that hold the text, not its occurrences: an entry with the text twice
  // still adds one.
  size_t Count(const std::string& part) const {
    size_t n = 0;
    for (auto& e : errors_) n += e.find(part) != std::string::npos;
    return n;
  }
};

TEST_F(TableNamingTest, LevelCellsThatCantBeUsedAreNamedOnceEach) {
  struct Case {
    const char* cells;  // of level 2's row
    const char* named;
  };
  const Case cases[] = {
      {R"("IntervalEXP":0)", R"(level 2: IntervalEXP "0" is not above 0)"},
      {R"("IntervalEXP":-5)", R"(level 2: IntervalEXP "-5" is not above 0)"},
      {R"("IntervalEXP":"ten")", R"(level 2: IntervalEXP "ten" is not a whole number)"},
      {R"("Reward1":"coins,-99999999999")", R"(level 2: Reward1 "coins,-99999999999" has a count out of range)"},
      {R"("Reward1":"coins,-3")", R"(level 2: Reward1 "coins,-3" has a count that is not above 0)"},
      {R"("Reward1":"gems,abc")", R"(level 2: Reward1 "gems,abc" has a count that is not a whole number)"},
      {R"("Reward1":"nosuch,5")", R"(level 2: Reward1 "nosuch,5" names neither a currency nor an item)"},
      {R"("Reward1":"gems")", R"(level 2: Reward1 "gems" is not "name,count")"},
      {R"("Reward1":"gems,\u0007\u001b[2J")", R"(Reward1 "gems,\x07\x1B[2J" has a count)"},
  };
  for (const Case& c : cases) {
    errors_.clear();
    // Levels read in the previous case are dropped first, so the rows found below can only come
    // from this one.
    MergeLevelDefinition::LevelDefinitionDict() = {};
    // The case's cell is added at the end of level 2's row. For the IntervalEXP cases the row then
    // holds that key twice, first 20 and then the bad value, and the expected message quotes the
    // later one. The item table knows only Fruit_1, which is why "nosuch" is refused.
    Use({{"LevelAndReward", std::string(R"({"S":{"1":{"Level":1,"IntervalEXP":10,"SumEXP":10,"Reward1":"coins,5"},)") +
                                R"("2":{"Level":2,"IntervalEXP":20,"SumEXP":30,"Reward2":"gems,2",)" + c.cells + "}}}"},
         {"MergeObjectConfig", R"({"S":{"1":{"PrefabName":"Fruit_1"}}})"}});
    MergeLevelDefinition::Init();
    EXPECT_EQ(Count(c.named), 1u) << c.cells << "\n" << (errors_.empty() ? "" : errors_[0]);
    EXPECT_EQ(errors_.size(), 1u) << c.cells << ": only the bad cell is named";
    for (auto& e : errors_)
      for (unsigned char ch : e) EXPECT_GE(ch, 0x20u) << "a raw control byte in: " << e;
    // The rest of the row and the table are read.
    ASSERT_NE(MergeLevelDefinition::Find(2), nullptr);
    // The level's total comes from its own SumEXP cell, so it stays 30 even when IntervalEXP is
    // unusable.
    EXPECT_EQ(MergeLevelDefinition::Find(2)->AllExp, 30);
    // A refused Reward1 doesn't take Reward2 with it: the gems are still in the list.
    EXPECT_EQ(MergeLevelDefinition::Find(2)->levelRewardList.back(), MergeRewardItem("gems", 2));
    EXPECT_EQ(MergeLevelDefinition::Find(1)->levelRewardList,
              std::vector<MergeRewardItem>{MergeRewardItem("coins", 5)});
  }
  // An item of the item table is a reward a level may give.
  errors_.clear();
  MergeLevelDefinition::LevelDefinitionDict() = {};
  Use({{"LevelAndReward", R"({"S":{"1":{"Level":1,"IntervalEXP":10,"SumEXP":10,"Reward1":"Fruit_1,2"}}})"},
       {"MergeObjectConfig", R"({"S":{"1":{"PrefabName":"Fruit_1"}}})"}});
  MergeLevelDefinition::Init();
  // The message is evaluated only when the check fails, that is when there is at least one error,
  // so indexing the first is valid here. The checks on counts above can fail with an empty list
  // and need their guard.
  EXPECT_TRUE(errors_.empty()) << errors_[0];
  EXPECT_EQ(MergeLevelDefinition::Find(1)->levelRewardList,
            std::vector<MergeRewardItem>{MergeRewardItem("Fruit_1", 2)});
}

TEST_F(TableNamingTest, ItemCellsThatAreNoNumberAreNamedWithTheirItem) {
  // SellValue 99999999999 has only digits but is too large for the reader, and gets the same
  // wording as text that is no number, unlike a reward's count, which has its own range message.
  const char* rows[][2] = {
      {R"("ItemID":"abc")", R"(item Fruit_2: ItemID "abc" is not a whole number; 0 is used)"},
      {R"("PriceGems":"9\u0007")", R"(item Fruit_2: PriceGems "9\x07" is not a whole number)"},
      {R"("SellValue":99999999999)", R"(item Fruit_2: SellValue "99999999999" is not a whole number)"},
  };
  for (auto& [cells, named] : rows) {
    errors_.clear();
    // Both items are loaded again in each case, so the earlier definitions must go or Find could
    // return those.
    MergeItemDefinition::TotalDefinitionsDict().Clear();
    MergeItemDefinition::LoadDefinition(Sorvex::Utils::CustomJSON::Deserialize(
        std::string(R"({"S":{"1":{"PrefabName":"Fruit_1","ItemID":7},"2":{"PrefabName":"Fruit_2","Level":2,)") + cells +
            "}}}",
        false));
    EXPECT_EQ(Count(named), 1u) << cells << "\n" << (errors_.empty() ? "" : errors_[0]);
    EXPECT_EQ(errors_.size(), 1u) << cells;
    ASSERT_TRUE(MergeItemDefinition::Find("Fruit_2")) << cells;
    // The bad cell costs neither the other cells of its row nor the row before it.
    EXPECT_EQ(MergeItemDefinition::Find("Fruit_2")->Level, 2);
    EXPECT_EQ(MergeItemDefinition::Find("Fruit_1")->ItemId, 7);
  }
}

// One row mixes a good reward with three bad ones. The total of three errors proves that each bad
// cell is named and the good "coins,50" is not. A count of 0 is refused just as a negative one is.
TEST_F(TableNamingTest, ChestRewardsThatCantBeGivenAreNamedWithTheirChest) {
  MergeChapterRewardDefinition::LoadDefinition(Sorvex::Utils::CustomJSON::Deserialize(
      R"({"S":{"1":{"ID":1,"ChapterID":"1_1","Reward1":"coins,50","Reward2":"gems,abc","Reward3":"coins,-99999999999",)"
      R"("Reward4":"energy,0"}}})",
      false));
  EXPECT_EQ(Count(R"(chest 1: Reward2 "gems,abc" has a count that is not a whole number)"), 1u);
  EXPECT_EQ(Count(R"(chest 1: Reward3 "coins,-99999999999" has a count out of range)"), 1u);
  EXPECT_EQ(Count(R"(chest 1: Reward4 "energy,0" has a count that is not above 0)"), 1u);
  EXPECT_EQ(errors_.size(), 3u);
  ASSERT_NE(MergeChapterRewardDefinition::Find(1), nullptr);
  // Refused rewards leave no empty slots behind; the list holds just the one that can be given.
  EXPECT_EQ(MergeChapterRewardDefinition::Find(1)->rewardItemList,
            std::vector<MergeRewardItem>{MergeRewardItem("coins", 50)});
}

TEST_F(TableNamingTest, ANumberTheReaderCantTakeIsNamedForWhatItIs) {
  struct Case {
    const char* text;
    const char* says;
  };
  // In (1:19) the 1 is the line, and 19 characters stand before the number. 1e999 is beyond what a
  // double can hold, and twenty nines are beyond 64 bits. The last text is no raw literal, so it
  // carries real control bytes, placed where the outer object should close.
  const Case cases[] = {
      {R"({"S":{"a":{"Level":1e999}}})", "the number 1e999 at (1:19) can't be read: it is too large for a fraction"},
      {R"({"S":{"a":{"Level":99999999999999999999}}})",
       "the number 99999999999999999999 at (1:19) can't be read: it is too large for a whole number"},
      {R"({"S":{"a":{"Level":1.5e999}}})", "can't be read: it is too large for a fraction"},
      {"{\"S\":{\"a\":{\"Level\":1}}\x01\x1b[31m", "\\x01\\x1B[31m"},
  };
  for (const Case& c : cases) {
    errors_.clear();
    Use({{"LevelAndReward", c.text}});
    // Unlike a bad cell, a number the parser can't take or broken JSON loses the whole table: the
    // result is null.
    EXPECT_EQ(GameConfig::GetConfig("LevelAndReward"), nullptr) << c.text;
    EXPECT_EQ(Count(c.says), 1u) << c.text << "\n" << (errors_.empty() ? "" : errors_[0]);
    for (auto& e : errors_)
      for (unsigned char ch : e) EXPECT_GE(ch, 0x20u) << "a raw control byte in: " << e;
  }
}

}  // namespace
}  // namespace kastel::test
