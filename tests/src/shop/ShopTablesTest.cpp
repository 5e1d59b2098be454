/*
 * Loads small handwritten tables into the shop, bag and pay pack definitions and checks how each
 * cell is read. Every Init replaces the rows loaded before it, so a test sees only its own table.
 * Bad cells mostly fall back to a default; for shop rows the fixture also collects logged errors,
 * which tells a silent default from a reported one. Rows missing their key cell are expected to be
 * left out.
 */
#include <gtest/gtest.h>

#include "core/CustomJSON.h"
#include "engine/Debug.h"
#include "harness/Harness.h"
#include "shop/PayPackDefinition.h"
#include "shop/RandomBagConfig.h"
#include "shop/ShopPackDefinition.h"

namespace kastel::test {
namespace {

// Wraps rows in a single named sheet, giving {"RandomBag":{"1":{...}}} for the bag table. The text
// is joined as it is, so rows must already be valid JSON members separated by commas.
Sorvex::Utils::JSONNode Table(const std::string& name, const std::string& rows) {
  return Sorvex::Utils::CustomJSON::Deserialize("{\"" + name + "\":{" + rows + "}}", false);
}

class ShopTablesTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    sub_ = engine::Debug::logMessageReceived().Add([this](engine::LogType t, const std::string& m) {
      // Only messages of type Error are kept, so warnings don't disturb the count of errors.
      if (t == engine::LogType::Error) errors.push_back(m);
    });
  }
  std::vector<std::string> errors;
  // Declared after errors and therefore destroyed before it, since the handler writes to that
  // list.
  engine::Subscription sub_;
};

// Cell by cell: each column's rule, defaults and the two logged texts.
TEST_F(ShopTablesTest, ShopRowsReadEachCellByItsRule) {
  // A row without Num, limit, Unlock or Close reads as 1, 0, -1 and 99999, and a Num or Unlock
  // that isn't a number gives the same default silently. Currency names depend on case: "gems" is
  // known, while "Gems" becomes NONE with an error. An empty currency means GemsOrCoins, and the
  // unknown tag "weekly" becomes personal with an error.
  struct Case {
    const char* cells;
    CurrencyID currency;
    ShopTag tag;
    int32_t num, limit, unlock, close;
    // A part of the one error expected, or nullptr when nothing may be logged.
    const char* logged;
  } cases[] = {
      {R"("Currency Type":"gems","Tag":"daily","Num":"3",)"
       R"("Purchase Limit":"2")",
       CurrencyID::Gems, ShopTag::daily, 3, 2, -1, 99999, nullptr},
      {R"("Currency Type":"","Tag":"pack")", CurrencyID::GemsOrCoins, ShopTag::boxpack, 1, 0, -1, 99999, nullptr},
      {R"("Currency Type":"Gems","Tag":"discount","Num":"x")", CurrencyID::NONE, ShopTag::discount, 1, 0, -1, 99999,
       "Currency Type"},
      {R"("Currency Type":"ad","Tag":"weekly","Unlock":"5",)"
       R"("Close":"10")",
       CurrencyID::AD, ShopTag::personal, 1, 0, 5, 10, "Tag"},
      {R"("Currency Type":"free","Tag":"daily",)"
       R"("Unlock":"z")",
       CurrencyID::Free, ShopTag::daily, 1, 0, -1, 99999, nullptr},
  };
  for (auto& c : cases) {
    // Cleared for each case, because exactly one error is expected where logged is set.
    errors.clear();
    // The second row has no Save ID. It must be dropped without an error, or the counts below
    // would be off by one.
    ShopPackDefinition::Init(
        Table("MergeShopNormal", std::string(R"("1":{"Save ID":"a",)") + c.cells + R"(},"2":{"PrefabName":"no id"})"));
    ASSERT_EQ(1u, ShopPackDefinition::Definitions().size()) << c.cells;
    auto& d = *ShopPackDefinition::DefinitionMap().at("a");
    EXPECT_EQ(c.currency, d.currencyID) << c.cells;
    EXPECT_EQ(c.tag, d.shopTag) << c.cells;
    EXPECT_EQ(c.num, d.PrefabNum) << c.cells;
    EXPECT_EQ(c.limit, d.purchaseLimit) << c.cells;
    EXPECT_EQ(c.unlock, d.unlock) << c.cells;
    EXPECT_EQ(c.close, d.close) << c.cells;
    EXPECT_EQ(c.logged != nullptr, errors.size() == 1) << c.cells;
    if (c.logged) EXPECT_NE(std::string::npos, errors.at(0).find(c.logged)) << errors.at(0);
  }
  // The level bounds: offered from Unlock on, no longer from Close on.
  auto& d = *ShopPackDefinition::DefinitionMap().at("a");
  // This is still the row loaded by the last case, changed in place. With these bounds it is on
  // offer from level 5 through level 9.
  d.unlock = 5;
  d.close = 10;
  EXPECT_FALSE(d.Isunlock(4));
  EXPECT_TRUE(d.Isunlock(5));
  EXPECT_FALSE(d.IsClose(9));
  EXPECT_TRUE(d.IsClose(10));
}

// Each tag's rows are sorted by Order; a table of two sheets loads nothing.
TEST_F(ShopTablesTest, TagListsAreSortedByOrderAndABadRootLoadsNothing) {
  ShopPackDefinition::Init(Table("MergeShopNormal", R"("1":{"Save ID":"c","Tag":"daily","Order":"3"},
      "2":{"Save ID":"a","Tag":"daily","Order":"1"},"3":{"Save ID":"b","Tag":"pack","Order":"2"})"));
  // Daily rows come in as Order 3, then 1, and must be listed as a, then c; b belongs to the pack
  // tag and isn't among them.
  auto& daily = ShopPackDefinition::RowsOf(ShopTag::daily);
  ASSERT_EQ(2u, daily.size());
  EXPECT_EQ("a", daily[0]->SaveID);
  EXPECT_EQ("c", daily[1]->SaveID);
  // Sorting applies to the lists by tag and leaves the full list in table order.
  EXPECT_EQ("c", ShopPackDefinition::Definitions()[0]->SaveID) << "sheet order kept";
  // Sheet A alone holds a usable row, so the second sheet is what makes the load fail. The rows of
  // the previous table must be gone as well.
  ShopPackDefinition::Init(Sorvex::Utils::CustomJSON::Deserialize(R"({"A":{"1":{"Save ID":"a"}},"B":{}})", false));
  EXPECT_TRUE(ShopPackDefinition::Definitions().empty());
}

// Bag rows: pairs taken only in their exact form; one alternative of the second reward per load.
TEST_F(ShopTablesTest, BagRowsReadTheirRewardsAndPickOneAlternative) {
  RandomBagConfig::Init(Table("RandomBag", R"(
      "1":{"ID":"7","SellDiamond":"40","SellDollar":"1.99","Unity ID":"40","OriginalPrice":"80",
           "RandomReward1":"2","RandomReward2":"gems,10;coins,500","FixedReward":"energy,20","RefreshTime":"3600"},
      "2":{"ID":"8","RandomReward2":"gems,5","FixedReward":"energy,x"},
      "3":{"SellDiamond":"1"})"));
  auto& bags = RandomBagConfig::randomBagDict();
  // The third row has no ID and yields no bag, which leaves 7 and 8 as keys.
  ASSERT_EQ(2u, bags.size());
  auto& b = bags.at(7);
  EXPECT_EQ(40, b.SellDiamond);
  EXPECT_FLOAT_EQ(1.99f, b.SellDollar);
  EXPECT_EQ("40", b.payIdText);
  EXPECT_EQ(3600, b.refreshTime);
  EXPECT_EQ(MergeRewardItem("energy", 20), b.FixedReward);
  // Alternatives are separated by semicolons and drawn at random. Name and count are taken as a
  // pair, so gems with 500 would be wrong.
  EXPECT_TRUE(b.RandomReward2 == MergeRewardItem("gems", 10) || b.RandomReward2 == MergeRewardItem("coins", 500));
  EXPECT_EQ(MergeRewardItem("gems", 5), bags.at(8).RandomReward2) << "a single alternative is that one";
  // The count "x" isn't a number, so the whole pair is rejected and the reward keeps an empty
  // name.
  EXPECT_TRUE(bags.at(8).FixedReward.name.empty());
}

// Pay pack rows: a row without AppleID is no pack; rewards skip malformed entries.
TEST_F(ShopTablesTest, PayPackRowsNeedAnAppleIdAndSkipMalformedRewards) {
  PayPackDefinition::Init(Table("MergeShopPayConfig", R"(
      "1":{"Save ID":"g","Unity ID":"21","Default Reward":"gems,100;coins,x;energy,5","AppleID":"","Cost":"0.99",)"
                                                      R"("Limite to One":"0"},
      "2":{"Save ID":"n","Unity ID":"abc","Default Reward":"gems,1","AppleID":"n"},
      "3":{"Save ID":"x","Unity ID":"22","Default Reward":"gems,1"})"));
  // An AppleID cell that is present but empty is enough, so g counts as a pack; x lacks the cell
  // and is left out.
  ASSERT_EQ(2u, PayPackDefinition::Definitions().size());
  auto g = PayPackDefinition::Find("g");
  ASSERT_TRUE(g);
  // The entry "coins,x" is skipped on its own, while the valid ones on both sides keep their
  // order.
  EXPECT_EQ((std::vector<MergeRewardItem>{{"gems", 100}, {"energy", 5}}), g->RewardItems);
  // The cell holds "0" in this row, and that reads as true.
  EXPECT_TRUE(g->LimitToOne);
  EXPECT_EQ(21, g->PayID);
  // "abc" can't be read as a number, so PayID is 0 while UnityID keeps the text.
  EXPECT_EQ(0, PayPackDefinition::Find("n")->PayID);
  EXPECT_EQ("abc", PayPackDefinition::Find("n")->UnityID);
  EXPECT_FALSE(PayPackDefinition::Find("x"));
  // Built in code under a taken id: the first stays registered.
  auto again = PayPackDefinition::Create("g", "99", {{"coins", 1}}, 5.f);
  // Create still returns a new pack for the taken id, but looking up "g" must give the one from
  // the table.
  EXPECT_EQ(g, PayPackDefinition::Find("g"));
  EXPECT_NE(g, again);
  // The stored form reads back with the same members.
  std::vector<std::shared_ptr<PayPackDefinition>> back;
  ASSERT_TRUE(PayPackDefinition::ListFromJson(PayPackDefinition::ListToJson({g}), back));
  ASSERT_EQ(1u, back.size());
  EXPECT_EQ(g->RewardItems, back[0]->RewardItems);
  EXPECT_EQ(g->PayID, back[0]->PayID);
  EXPECT_FLOAT_EQ(g->Cost, back[0]->Cost);
  // Text that isn't a list is reported by the return value, so callers have to check it.
  EXPECT_FALSE(PayPackDefinition::ListFromJson("{not a list", back));
}

}  // namespace
}  // namespace kastel::test
