// Sections:
//   outcomes - purchases through the stand-in and what they grant
//   records - the record, purchase text and price forms
//   packs and totals - reward popups, save id rules and paid totals
//   walks - every buy button and every offer the game sells

#include <cctype>
#include <fstream>
#include <functional>
#include <map>
#include <set>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "ShopTestSupport.h"
#include "board/model/MergeItemDefinition.h"
#include "board/model/RewardBoxManager.h"
#include "events/festival/CombinatieGiftManager.h"
#include "game/GameManager.h"
#include "game/PlayerData.h"
#include "game/ShellHooks.h"
#include "native/StandIn.h"
#include "promo/InAppMessagePackData.h"
#include "sdk/NuvaSdk.h"
#include "sdk/NuvaSdkBase.h"
#include "sdk/RemoteConfigSystem.h"
#include "shop/Billing.h"
#include "shop/GiftPackageDefinition.h"
#include "shop/PayPackDefinition.h"
#include "shop/RandomBagConfig.h"
#include "shop/ShopPackDefinition.h"
#include "shop/offers/MonthCardManager.h"
#include "shop/offers/SavingPotManager.h"
#include "shop/offers/UIPanel_ADGift.h"
#include "shop/offers/UIPanel_BuyBattlePass.h"

namespace kastel::test {
namespace {

// --- outcomes ------------------------------------------------------------------------------------

class BillingTest : public ShopTest {
 protected:
  static std::shared_ptr<PayPackDefinition> Pack(const std::string& id) { return PayPackDefinition::Find(id); }
  static void Outcome(const std::string& o) { native::StandIn::Current()->settings().billingOutcome = o; }
  static int32_t SavedGems() { return SaveUtils::GetInt(Currencies::kGemsKey, -1); }
};

// A purchase through the stand-in, one outcome per purchase: what is granted, whether the token
// is recorded, whether the store still owes it (unconsumed), and the paid-order count.
TEST_F(BillingTest, EachStoreOutcomeGrantsRecordsAndConsumesAsItShould) {
  struct Case {
    const char* outcome;
    int32_t gems;
    bool recorded, owed, callback;
  } cases[] = {{"success", 100, true, false, true},      {"failure", 0, false, false, false},
               {"cancel", 0, false, false, false},       {"no_answer", 0, false, true, false},
               {"consume_error", 100, true, true, true}, {"twice", 100, true, false, true}};
  auto pack = Pack("gems_1");
  ASSERT_TRUE(pack);
  ASSERT_EQ((std::vector<MergeRewardItem>{{"gems", 100}}), pack->RewardItems);
  auto& standIn = *native::StandIn::Current();
  for (auto& c : cases) {
    SCOPED_TRACE(c.outcome);
    for (auto& p : standIn.billing().Unconsumed()) standIn.billing().Consume(p.token);  // the last case's debt
    RunFrames(20);
    standIn.settings().billingOutcomes = {c.outcome};
    int32_t before = Currencies::Gems();
    int32_t orders = GameManager::Instance()->playerData->Pay_Orders();
    size_t tokens = Billing::Instance().consumePurchaseOrderDict().size();
    int succeeded = 0, savedAtGrant = -1;
    Billing::Instance().TryMakePurchase(pack, {}, [&](auto& p) {
      ++succeeded;
      savedAtGrant = SavedGems();
      EXPECT_EQ("gems_1", p->SaveID);
    });
    Advance(2);
    EXPECT_EQ(c.callback ? 1 : 0, succeeded);
    EXPECT_EQ(before + c.gems, Currencies::Gems());
    if (c.callback) EXPECT_EQ(before + c.gems, savedAtGrant) << "saved in the frame of the grant";
    EXPECT_EQ(tokens + (c.recorded ? 1 : 0), Billing::Instance().consumePurchaseOrderDict().size());
    EXPECT_EQ(c.owed, !standIn.billing().Unconsumed().empty());
    EXPECT_EQ(orders + (c.gems ? 1 : 0), GameManager::Instance()->playerData->Pay_Orders());
    for (auto& [token, record] : Billing::Instance().consumePurchaseOrderDict())
      if (!record.IsConsumed())
        EXPECT_EQ(0, record.consumeFail) << "an error for a token not yet confirmed is not counted";
  }
}

// Paid but never answered: the next start's query re-delivers it, granted once and consumed.
TEST_F(BillingTest, APurchaseNeverAnsweredIsGrantedAtTheNextStart) {
  native::StandIn::Current()->settings().billingOutcomes = {"no_answer"};
  int32_t before = Currencies::Gems();
  Billing::Instance().TryMakePurchase(Pack("gems_1"), {});
  Advance(2);
  EXPECT_EQ(before, Currencies::Gems());
  RestartAt(engine::DateTime(2024, 3, 14, 12, 5, 0, engine::DateTimeKind::Utc));
  ASSERT_TRUE(RunUntil([&] { return Currencies::Gems() == before + 100; }, 5));
  Advance(2);
  EXPECT_TRUE(native::StandIn::Current()->billing().Unconsumed().empty());
  auto& store = Billing::Instance().consumePurchaseOrderDict();
  ASSERT_EQ(1u, store.size());
  EXPECT_TRUE(store.begin()->second.IsConsumed());
  RestartAt(engine::DateTime(2024, 3, 14, 12, 10, 0, engine::DateTimeKind::Utc));
  Advance(2);
  EXPECT_EQ(before + 100, Currencies::Gems());
}

// A kill after the store took the money and before the grant: the next start grants it, once.
TEST_F(BillingTest, ARestartBetweenPaymentAndGrantGrantsOnce) {
  Outcome("success");
  int32_t before = Currencies::Gems();
  Billing::Instance().TryMakePurchase(Pack("gems_2"), {});
  RestartAt(engine::DateTime(2024, 3, 14, 12, 5, 0, engine::DateTimeKind::Utc));  // the answer never arrived
  ASSERT_TRUE(RunUntil([&] { return Currencies::Gems() == before + 550; }, 5));
  RunFrames(5);
  EXPECT_TRUE(native::StandIn::Current()->billing().Unconsumed().empty());
  RestartAt(engine::DateTime(2024, 3, 14, 12, 10, 0, engine::DateTimeKind::Utc));
  RunFrames(10);
  EXPECT_EQ(before + 550, Currencies::Gems());
}

// A purchase text delivered twice (the store re-delivering before the consume) pays once, and
// asks the store to consume again.
TEST_F(BillingTest, ARecordDeliveredTwiceGrantsOnce) {
  int32_t before = Currencies::Gems();
  const std::string record =
      "21|GPA.0000-test|tok-1|{\"saveid\":\"gems_1\",\"payid\":\"21\",\"cost\":0.99,"
      "\"rewarditems\":[{\"name\":\"gems\",\"num\":100}]}";
  Billing::Instance().OnPaymentSuccessWithPurchase(record);
  Billing::Instance().OnPaymentSuccessWithPurchase(record);
  EXPECT_EQ(before + 100, Currencies::Gems());
  EXPECT_TRUE(Billing::Instance().consumePurchaseOrderDict().ContainsKey("tok-1"));
}

// The two advert-removal packs share a save id; each purchase grants its own rewards.
TEST_F(BillingTest, EachAdvertRemovalPackGrantsItsOwnRewards) {
  Outcome("success");
  auto plain = ShopSystem::SkipAdPack(false);
  auto bonus = ShopSystem::SkipAdPack(true);
  ASSERT_TRUE(plain->RewardItems.empty());
  ASSERT_EQ((std::vector<MergeRewardItem>{{"gems", 100}}), bonus->RewardItems);
  struct Case {
    std::shared_ptr<PayPackDefinition> pack;
    int32_t gems;
  } cases[] = {{bonus, 100}, {plain, 0}};
  for (auto& c : cases) {
    int32_t before = Currencies::Gems();
    PlayerData::buyADTime() = engine::DateTimeOffset::MinValue();
    bool done = false;
    Billing::Instance().TryMakePurchase(c.pack, {}, [&](auto&) { done = true; });
    ASSERT_TRUE(RunUntil([&] { return done; }, 5));
    EXPECT_EQ(before + c.gems, Currencies::Gems());
    EXPECT_GT(PlayerData::buyADTime(), engine::DateTimeOffset::MinValue());
  }
}

// Store prices arrive once per pay id and are then known at once.
TEST_F(BillingTest, PricesComeFromTheStandInsDefaults) {
  std::vector<std::string> got;
  auto action = [&](const BillingPriceInfo& i) { got.push_back(i.Price); };
  Billing::Instance().SearchPriceInfoAsync_List(
      {{Pack("gems_3"), action}, {Pack("gems_3"), action}, {Pack("coins_1"), action}});
  ASSERT_TRUE(RunUntil([&] { return got.size() == 3; }, 5));
  EXPECT_EQ((std::vector<std::string>{"$9.99", "$9.99", "$1.99"}), got);
  EXPECT_EQ("$9.99", Billing::Instance().tryGetPriceText("23").value_or(""));
  Billing::Instance().SearchPriceInfoAsync_One(Pack("gems_3"), action);
  EXPECT_EQ(4u, got.size()) << "a known price answers at once";
  EXPECT_FALSE(Billing::Instance().tryGetPriceText("99999"));
}

// Every reward the pay, shop, bag and gift tables and the fixed offers of every level bracket name
// is a currency or a board item: anything else would be paid for and then silently dropped.
TEST_F(BillingTest, EveryRewardTheShopSellsIsACurrencyOrABoardItem) {
  std::vector<std::pair<std::string, std::string>> named;  // where, name
  auto add = [&](const std::string& where, const std::vector<MergeRewardItem>& rewards) {
    for (auto& r : rewards) named.emplace_back(where, r.name);
  };
  for (auto& p : PayPackDefinition::Definitions()) add("pay " + p->SaveID, p->RewardItems);
  for (auto& p : ShopPackDefinition::Definitions())
    if (!p->PrefabName.empty()) named.emplace_back("shop " + p->SaveID, p->PrefabName);
  for (auto& [id, bag] : RandomBagConfig::randomBagDict())
    add("bag " + std::to_string(id), {bag.RandomReward2, bag.FixedReward});
  for (auto& [id, gift] : GiftPackageDefinition::GiftDefinitionsDict()) {
    add("gift " + std::to_string(id), gift.CoinOrGemRewardList);
    add("gift " + std::to_string(id), gift.ItemRewardList);
  }
  for (int32_t level : {1, 16, 31, 46, 61, 76, 91, 106}) {
    goals().curLevelIndex = level;
    shop().InitOfferList();
    for (auto& o : shop().OfferList) add("offer " + o->SaveID + " at level " + std::to_string(level), o->RewardItems);
  }
  ASSERT_GT(named.size(), 100u);
  static const std::set<std::string> currencies = {"coins", "gems", "energy", "exp", "needle"};
  for (auto& [where, name] : named) {
    if (name.empty()) continue;
    std::string lower = name;
    for (auto& ch : lower) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    EXPECT_TRUE(currencies.count(lower) || MergeItemDefinition::Find(name)) << where << " names " << name;
  }
  // The rows the store replays without a payload carry the offers' own rewards.
  goals().curLevelIndex = 1;
  shop().InitOfferList();
  for (auto& o : shop().OfferList) EXPECT_EQ(o->RewardItems, Pack(o->SaveID)->RewardItems) << o->SaveID;
}

// Buying a fixed offer: its currencies are credited and its items wait in the main board's reward
// box, both saved in the frame of the grant.
TEST_F(BillingTest, AFixedOfferPutsItsItemsInTheRewardBoxAtOnce) {
  struct Case {
    int32_t level;
    std::string saveId;
    int32_t gems;
    std::map<std::string, int> items;
  } cases[] = {
      {1,
       "shopPackage_0",
       140,
       {{"EnergyChest", 2}, {"FancyChest_1", 1}, {"BrownChest_1", 1}, {"PiggyBank_1", 2}, {"RewardChest_1", 2}}},
      {106,
       "shopPackage_6",
       7500,
       {{"FancyChest_3", 3},
        {"BrownChest_3", 3},
        {"Cupboard_8", 1},
        {"Fishing_8", 1},
        {"BroomCabinet_8", 1},
        {"Tree_9", 1}}},
  };
  Outcome("success");
  for (auto& c : cases) {
    SCOPED_TRACE(c.saveId);
    goals().curLevelIndex = c.level;
    shop().InitOfferList();
    // The first-time offer leaves the list once bought: the later offer is found by its id.
    auto listed =
        std::find_if(shop().OfferList.begin(), shop().OfferList.end(), [&](auto& p) { return p->SaveID == c.saveId; });
    ASSERT_NE(listed, shop().OfferList.end());
    auto offer = *listed;
    auto& box = RewardBoxManager::Instance().rewardItemDic[MergeLevelType::mainLine];
    box.clear();
    RewardBoxManager::Instance().SaveData();
    int32_t gems = Currencies::Gems();
    std::string savedBox;
    int32_t savedGems = -1;
    bool bought = false;
    Billing::Instance().TryMakePurchase(offer, {}, [&](auto&) {
      bought = true;
      savedBox = SaveUtils::GetString(RewardBoxManager::kSaveKey, "");
      savedGems = SavedGems();
    });
    ASSERT_TRUE(RunUntil([&] { return bought; }, 5));
    EXPECT_EQ(gems + c.gems, Currencies::Gems());
    EXPECT_EQ(gems + c.gems, savedGems);
    std::map<std::string, int> inBox;
    for (auto& n : box) ++inBox[n];
    EXPECT_EQ(c.items, inBox);
    auto saved = RewardBoxManager::FromJson(savedBox)[MergeLevelType::mainLine];
    EXPECT_EQ(box, saved) << "the reward box was saved in the frame of the grant";
  }
}

// The payload that travels with a purchase through the stand-in, against what the purchase grants
// and whether it is consumed. A payload the game can't read, or one for another pay id, is neither
// granted nor consumed: the store keeps offering it.
TEST_F(BillingTest, ThePayloadDecidesWhatAPurchaseGrants) {
  struct Case {
    const char* name;
    std::string payload;
    int32_t gems;
    bool consumed;
  } cases[] = {
      {"as written", R"j({"saveid":"gems_1","payid":"21","cost":0.99,"rewarditems":[{"name":"gems","num":100}]})j", 100,
       true},
      {"numbers as text",
       R"j({"saveid":"gems_1","payid":21,"cost":"0.99","rewarditems":[{"name":"gems","num":"100"}]})j", 100, true},
      {"no rewarditems: the pack's own", R"j({"saveid":"gems_1","payid":"21","cost":0.99})j", 100, true},
      {"a reward without a count",
       R"j({"saveid":"gems_1","payid":"21","rewarditems":[{"name":"gems"},{"name":"gems","num":5}]})j", 5, true},
      {"another pay id",
       R"j({"saveid":"gems_1","payid":"26","cost":99.99,"rewarditems":[{"name":"gems","num":14000}]})j", 0, false},
      {"no save id", R"j({"payid":"21","rewarditems":[{"name":"gems","num":100}]})j", 0, false},
      {"not JSON", "gems_1&21&0.99&0&", 0, false},
  };
  auto& standIn = *native::StandIn::Current();
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    for (auto& p : standIn.billing().Unconsumed()) standIn.billing().Consume(p.token);
    Advance(1);
    int32_t before = Currencies::Gems();
    Torvel::NuvaSdk::Instance()->PayWithPayload2(21, "gems_1", c.payload);
    Advance(2);
    EXPECT_EQ(before + c.gems, Currencies::Gems());
    EXPECT_EQ(c.consumed, standIn.billing().Unconsumed().empty());
  }
  EXPECT_EQ((std::vector<MergeRewardItem>{{"gems", 100}}), Pack("gems_1")->RewardItems)
      << "the table's pack is as it was";
}

// --- records -------------------------------------------------------------------------------------

// The stored record form: an unconfirmed record has no consume date, one without errors no count,
// and a pay id written as text reads like the number.
TEST(BillingRecords, TheRecordFormLeavesOutWhatIsUnset) {
  BillingInfo r;
  r.payID = 12;
  r.orderID = "o";
  r.purchaseToken = "t";
  r.purchaseDate = engine::DateTimeOffset(engine::DateTime(2024, 3, 14, 17, 7, 9, engine::DateTimeKind::Utc));
  EXPECT_EQ(
      R"j({"payID":12,"orderID":"o","purchaseToken":"t","payload":"","purchaseDate":"3/14/2024 5:07:09 PM +00:00"})j",
      r.ToJson());
  struct Case {
    const char* text;
    int32_t payId;
    bool consumed;
    int32_t fails;
  } cases[] = {{R"j({"payID":"12","consumeDate":"3/15/2024 1:00:00 AM +00:00","consumeFail":"2"})j", 12, true, 2},
               {R"j({"payID":12,"consumeDate":"not a date"})j", 12, false, 0},
               {R"j({"payID":"x"})j", 0, false, 0},
               {"null", 0, false, 0}};
  for (auto& c : cases) {
    BillingInfo back = BillingInfo::FromJson(nlohmann::json::parse(c.text));
    EXPECT_EQ(c.payId, back.payID) << c.text;
    EXPECT_EQ(c.consumed, back.IsConsumed()) << c.text;
    EXPECT_EQ(c.fails, back.consumeFail) << c.text;
  }
  // The dates are written as the engine's "en" text of them, whatever the hour and offset.
  using engine::DateTime;
  for (auto d : {engine::DateTimeOffset::MinValue(),
                 engine::DateTimeOffset(DateTime(2024, 1, 2, 0, 0, 0, engine::DateTimeKind::Utc)),
                 engine::DateTimeOffset(DateTime(2024, 12, 31, 12, 59, 59), engine::TimeSpan(-5, -30, 0)),
                 engine::DateTimeOffset(DateTime(987, 7, 4, 23, 1, 2), engine::TimeSpan(14, 0, 0))}) {
    BillingInfo dated;
    dated.purchaseDate = dated.consumeDate = d;
    dated.consumeDate = d.AddSeconds(1);
    EXPECT_NE(dated.ToJson().find("\"purchaseDate\":\"" + d.ToString() + "\""), std::string::npos) << dated.ToJson();
    EXPECT_NE(dated.ToJson().find("\"consumeDate\":\"" + d.AddSeconds(1).ToString() + "\""), std::string::npos)
        << dated.ToJson();
  }
  Torvel::Purchase::ConsumeOrderStore store;
  store.Set("t", r);
  Torvel::Purchase::ConsumeOrderStore read;
  ASSERT_TRUE(Torvel::Purchase::ReadConsumeStore(Torvel::Purchase::WriteConsumeStore(store), read));
  ASSERT_TRUE(read.Find("t"));
  EXPECT_EQ(r.ToJson(), read.Find("t")->ToJson());
  EXPECT_FALSE(Torvel::Purchase::ReadConsumeStore("[1]", read));
}

// The purchase text: four fields, the first a number; anything else is dropped before it can grant.
TEST(BillingRecords, PurchaseTextsNeedFourFieldsAndANumericPayId) {
  struct Case {
    const char* text;
    bool ok;
  } cases[] = {{"21|o|t|{}", true}, {"21|o|t|{}|x", false}, {"21|o|t", false}, {"x|o|t|{}", false},
               {"", false},         {"{}", false}};
  for (auto& c : cases) {
    BillingInfo out;
    std::string error;
    EXPECT_EQ(c.ok, Billing::ReadPurchaseText(c.text, out, error)) << c.text;
    if (!c.ok) EXPECT_FALSE(error.empty()) << c.text;
  }
}

// Store prices: a "0", "$0" or "???" price never reaches a callback; a missing price with a dollar
// amount shows the amount; a trailing bracket of the title is cut.
TEST(BillingRecords, PriceAnswersAreReadOrIgnored) {
  struct Case {
    const char* text;
    bool used;
    const char* price;
    const char* title;
  } cases[] = {{R"j(21|{"price":"$0.99","usd":0.99,"title":"100 Gems (Kastel)"})j", true, "$0.99", "100 Gems "},
               {R"j(21|{"usd":2.5,"title":"(x)"})j", true, "US$2.5", "(x)"},
               {R"j(21|{"price":"$0"})j", false, "", ""},
               {R"j(21|{"price":"???"})j", false, "", ""},
               {"21|", false, "", ""},
               {"21|{}", false, "", ""},
               {"x|{\"price\":\"1\"}", false, "", ""}};
  for (auto& c : cases) {
    BillingPriceInfo info;
    ASSERT_EQ(c.used, Billing::ReadPriceText(c.text, info)) << c.text;
    if (!c.used) continue;
    EXPECT_EQ(c.price, info.Price) << c.text;
    EXPECT_EQ(c.title, info.Title) << c.text;
  }
}

// --- packs and totals ----------------------------------------------------------------------------

// A pack numbered 13 or above shows its rewards in the rewards popup; below, or not a number, they
// fly from the button. Either way they are credited at once.
TEST_F(BillingTest, PacksFromThirteenUpOpenTheRewardsPopup) {
  struct Case {
    const char* unityId;
    bool popup;
  } cases[] = {{"12", false}, {"13", true}, {"abc", false}};
  int popups = 0;
  auto shell = ShellHooks::Get().showRewardsPopup;
  ShellHooks::Get().showRewardsPopup = [&](auto& rewards, auto& source, int32_t type, bool dbl, auto cb, bool noUi) {
    ++popups;
    EXPECT_EQ("Billing", source);
    if (shell) shell(rewards, source, type, dbl, cb, noUi);
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.unityId);
    std::string id = std::string("test_pack_") + c.unityId;
    auto pack = PayPackDefinition::Create(id, c.unityId, {{"coins", 7}}, 0.99f);
    int32_t coins = Currencies::Coins();
    int32_t flights = GameManager::Instance()->flightsStarted;
    int popupsBefore = popups;
    bool done = false;
    Billing::Instance().TryMakePurchase(pack, {}, [&](auto&) { done = true; });
    ASSERT_TRUE(RunUntil([&] { return done; }, 5));
    EXPECT_EQ(coins + 7, Currencies::Coins());
    EXPECT_EQ(c.popup ? 1 : 0, popups - popupsBefore);
    EXPECT_EQ(!c.popup, GameManager::Instance()->flightsStarted > flights);
    Advance(2);
  }
}

// What some Save IDs book beside their rewards, and the paid totals with their user properties.
TEST_F(BillingTest, SaveIdRulesAndPaidTotals) {
  using engine::DateTimeOffset;
  struct Case {
    const char* saveId;
    std::function<bool()> booked;
  } cases[] = {
      {"monthlyCard",
       [] {
         return PlayerData::BuyMonthlyCardTime() != DateTimeOffset::MinValue() &&
                PlayerData::ReceiveRewardsTime() != DateTimeOffset::MinValue();
       }},
      {"card_Weekly",
       [] {
         return PlayerData::BuyMonthlyCardTime() != DateTimeOffset::MinValue() &&
                PlayerData::ReceiveRewardsTime() != DateTimeOffset::MinValue();
       }},
      {"MonthCard",
       [] {
         return PlayerData::BuyMonthlyCardTime() != DateTimeOffset::MinValue() &&
                PlayerData::ReceiveRewardsTime() == DateTimeOffset::MinValue();
       }},
      {"CycleGift", [] { return SaveUtils::GetBool("CycleGift2_Buy", false); }},
      {"CycleGift3", [] { return SaveUtils::GetBool("CycleGift3_Buy", false); }},
      {"skipAd", [] { return PlayerData::buyADTime() != DateTimeOffset::MinValue(); }},
  };
  float cost = 0;
  int32_t n = 0;
  for (auto& c : cases) {
    SCOPED_TRACE(c.saveId);
    PlayerData::BuyMonthlyCardTime() = PlayerData::ReceiveRewardsTime() = PlayerData::buyADTime() =
        DateTimeOffset::MinValue();
    auto pack = PayPackDefinition::Create(c.saveId, "19", {}, 0);
    bool done = false;
    Billing::Instance().TryMakePurchase(pack, {}, [&](auto&) { done = true; });
    ASSERT_TRUE(RunUntil([&] { return done; }, 5));
    EXPECT_TRUE(c.booked());
    cost += pack->Cost;
    ++n;
    EXPECT_FLOAT_EQ(4.99f, pack->Cost) << "the store's amount replaces the local price";
  }
  PlayerData& p = *GameManager::Instance()->playerData;
  EXPECT_EQ(n, p.Pay_Orders());
  EXPECT_FLOAT_EQ(cost, p.Pay_Totals());
  EXPECT_EQ(n, SaveUtils::GetInt("player_pay_order", -1)) << "saved with the purchase";
  // The user properties the native side was told, last value of each.
  std::map<std::string, std::string> props;
  std::ifstream log(native::StandIn::Current()->log().path());
  for (std::string line; std::getline(log, line);) {
    auto j = nlohmann::json::parse(line, nullptr, false);
    if (j.is_object() && j.value("method", "") == "setUserProperty" && j["args"].size() == 2)
      props[j["args"][0].get<std::string>()] = j["args"][1].get<std::string>();
  }
  EXPECT_EQ(std::to_string(n), props["total_pay_num"]);
  EXPECT_FLOAT_EQ(cost, std::stof(props["paid_total"]));
  EXPECT_FLOAT_EQ(cost / static_cast<float>(n), std::stof(props["avg_order_price"]));
  EXPECT_FALSE(props["last_pay_days"].empty());
}

// --- walks ---------------------------------------------------------------------------------------

// Every buy button of the game, walked: each pay id names one product, and the stand-in's store
// price of it is the Cost that product shows before the store answers (its sheet's Cost, or the
// panel's own placeholder for the offers built in code).
TEST_F(BillingTest, EveryBuyButtonShowsItsOwnPacksPrice) {
  using Torvel::RemoteConfig::RemoteConfigSystem;
  struct Button {
    std::string product;  // what the pay id sells
    std::string payId;
    float cost;  // < 0: the offer has no price of its own before the store answers
  };
  std::vector<Button> buttons;
  for (auto& p : PayPackDefinition::Definitions()) buttons.push_back({p->SaveID, p->UnityID, p->Cost});
  for (auto& [id, gift] : GiftPackageDefinition::GiftDefinitionsDict())
    buttons.push_back({"gift " + gift.SaveID, gift.UnityID, gift.Cost});
  for (auto& [id, bag] : RandomBagConfig::randomBagDict())
    if (!bag.payIdText.empty()) buttons.push_back({"random bag " + std::to_string(id), bag.payIdText, bag.SellDollar});
  // The starter popups sell the novice gift under the remote value's product id.
  auto starter = nlohmann::json::parse(RemoteConfigSystem::GetRemoteConfig_String("starter_package"), nullptr, false);
  ASSERT_TRUE(starter.is_object() && starter.contains("payid"));
  buttons.push_back({"gift novice_pack", starter["payid"].get<std::string>(), GiftPackageDefinition::Find(1001)->Cost});
  buttons.push_back({"month card", std::to_string(MonthCardManager::FristCardPayID), MonthCardManager::kLocalPrice});
  buttons.push_back({"month card", std::to_string(MonthCardManager::NormalCardPayID), MonthCardManager::kLocalPrice});
  buttons.push_back({"skipAd", UIPanel_ADGift::kPayId, UIPanel_ADGift::kPrice});
  buttons.push_back({"skipAd", ShopSystem::SkipAdPack(false)->UnityID, ShopSystem::SkipAdPack(false)->Cost});
  auto& pot = SavingPotManager::Instance();
  pot.Init();
  buttons.push_back({"one saving pot", std::to_string(pot.payID1), 1.99f});
  buttons.push_back({"both saving pots", std::to_string(pot.payID2), 2.99f});
  auto& combination = CombinatieGiftManager::Instance();
  combination.Init();
  ASSERT_TRUE(combination.isInit) << "the shipped remote value of the combination gift";
  const int32_t combinationIds[] = {combination.m_payIdAll, combination.m_payId1, combination.m_payId2,
                                    combination.m_payId3};
  for (int32_t gift = 0; gift < 4; ++gift)
    buttons.push_back({"combination gift " + std::to_string(gift), std::to_string(combinationIds[gift]),
                       std::stof(combination.GetGiftPrice(gift, nullptr))});
  // The cycle gifts' paid cards show only the store's price.
  std::function<void(const nlohmann::json&)> cards = [&](const nlohmann::json& j) {
    if (j.is_object() && j.contains("pay_id"))
      buttons.push_back({"cycle card " + j["pay_id"].dump(), j["pay_id"].dump(), -1});
    if (j.is_structured())
      for (auto& v : j) cards(v);
  };
  for (const char* key : {"activity_cyclegift2", "activity_cyclegift3"})
    cards(nlohmann::json::parse(RemoteConfigSystem::GetRemoteConfig_String(key), nullptr, false));

  std::map<std::string, std::set<std::string>> products;
  for (auto& b : buttons) products[b.payId].insert(b.product);
  for (auto& [id, names] : products) {
    std::string all;
    for (auto& n : names) all += " [" + n + "]";
    EXPECT_EQ(1u, names.size()) << "pay id " << id << " names" << all;
  }
  std::map<std::string, std::string> got;
  std::vector<std::pair<std::shared_ptr<BillingDataBase>, Billing::PriceCB>> asks;
  for (auto& [id, names] : products) {
    auto pack =
        std::make_shared<PayPackDefinition>("price_probe_" + id, id, std::vector<MergeRewardItem>{}, 0.f, "", 0, "");
    asks.emplace_back(pack, [&got, id](const BillingPriceInfo& info) { got[id] = info.Price; });
  }
  Billing::Instance().SearchPriceInfoAsync_List(asks);
  RunUntil([&] { return got.size() == products.size(); }, 5);
  for (auto& b : buttons) {
    ASSERT_TRUE(got.count(b.payId)) << "no price for pay id " << b.payId << " (" << b.product << ")";
    if (b.cost < 0)
      EXPECT_EQ('$', got[b.payId].front()) << b.product;
    else
      EXPECT_EQ("$" + Torvel::Purchase::FloatText(b.cost), got[b.payId]) << b.product << ", pay id " << b.payId;
  }
  ASSERT_TRUE(Pack("batterpass")) << "the battle pass row";
  for (auto& p : PayPackDefinition::Definitions()) EXPECT_FALSE(p->AppleProductID.empty()) << p->SaveID;
  std::set<std::string> saveIds;
  for (auto& p : PayPackDefinition::Definitions()) EXPECT_TRUE(saveIds.insert(p->SaveID).second) << p->SaveID;
}

// Every pack the game can sell, walked by its save id: an offer that keeps a state of its own (sold,
// queued, windowed, dated, filled) saves it in billing's grant step, so a purchase answered late or
// re-delivered at the next start cannot leave it on sale. Only the plain currency packs and the
// repeatable fixed offers keep nothing.
TEST_F(BillingTest, EveryOfferTheGameSellsSavesItsStateWhereItIsGranted) {
  std::set<std::string> sold;
  for (auto& p : PayPackDefinition::Definitions()) sold.insert(p->SaveID);
  for (auto& p : shop().OfferList) sold.insert(p->SaveID);
  sold.insert(ShopSystem::kFirstTimeOfferSaveId);
  for (auto& [id, gift] : GiftPackageDefinition::GiftDefinitionsDict()) sold.insert(gift.SaveID);
  for (auto& [id, bag] : RandomBagConfig::randomBagDict())
    if (!bag.payIdText.empty()) sold.insert(std::to_string(id));
  for (const char* id : CombinatieGiftManager::SaveIds) sold.insert(id);
  sold.insert({MonthCardManager::kSaveId, SavingPotManager::PackEnergy, SavingPotManager::PackGems,
               SavingPotManager::PackBoth, UIPanel_ADGift::kSaveId, ShopSystem::kSkipAdSaveId,
               UIPanel_BuyBattlePass::kSaveId, "CycleGift", "CycleGift3"});
  // An in-app message sells its pay pack under the message's id: the shipped pay offers stand for
  // whatever the platform sends.
  std::ifstream examples(std::string(KASTEL_TESTS_DIR) + "/../assets/data/in_app_messages.example.json");
  size_t messages = 0;
  for (const auto& entry : nlohmann::json::parse(examples, nullptr, false)) {
    const auto message = entry.value("message", nlohmann::json::object());
    if (message.value("action", "").find("type=iap") == std::string::npos) continue;
    sold.insert(InAppMessagePackData::SaveID_InAppMessagePack + message.value("id", ""));
    ++messages;
  }
  ASSERT_LT(0u, messages) << "the shipped messages hold a pay offer";
  const std::set<std::string> plain = {"shopPackage_1", "shopPackage_2", "shopPackage_3",
                                       "shopPackage_4", "shopPackage_5", "shopPackage_6"};
  for (const std::string& id : sold) {
    if (plain.count(id) || id.rfind("gems_", 0) == 0 || id.rfind("coins_", 0) == 0) {
      EXPECT_FALSE(Billing::HasGrantStep(id)) << id << " is listed as a pack without a state of its own";
      continue;
    }
    EXPECT_TRUE(Billing::HasGrantStep(id)) << id << ": its offer's state is saved only by the seller's callback";
  }
}

}  // namespace
}  // namespace kastel::test
