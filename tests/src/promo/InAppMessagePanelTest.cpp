/*
 * Drives the offer panel inside a booted game. An offer goes to the message system as JSON, the
 * queue opens the panel for it, and a script taps the buy button as a player would. The tests then
 * compare balances, the reward box and the current pack with values read before the tap. Offers
 * open only over a free main menu, so the fixture closes the first board, and a test that delivers
 * several offers clears each one before the next.
 */
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "../game/GameTestSupport.h"
#include "board/model/MergeLevelManager.h"
#include "board/model/RewardBoxManager.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/ScriptPlayer.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/UI.h"
#include "game/Currencies.h"
#include "promo/UIPanel_InAppMessage.h"

namespace kastel::test {
namespace {

class InAppMessagePanelTest : public BootedGameTest {
 protected:
  // Boots, and closes the first board so the main menu shows and offers may open by themselves.
  void SetUp() override {
    BootedGameTest::SetUp();
    ASSERT_TRUE(BootGame());
    UISystem* ui = UISystem::Instance();
    UIPanelBase* board = nullptr;
    if (ui->TryGetUIOnlyOpen("UIPanel_Merge", board)) ui->HideUI(board);
    ASSERT_TRUE(RunUntil([ui] { return !ui->HasUI(); }, 20));
  }
  // Delivers an offer as the SDK would and waits for the queue to open it.
  UIPanel_InAppMessage* Deliver(const std::string& id, const std::string& params) {
    // The id doubles as the title, and the action's path is fixed, so a test varies only the query
    // part.
    InAppMessageSystem::Instance().Debug_SendInAppMessage(
        nlohmann::json{{"id", id}, {"title", id}, {"action", "game://inappmessage?" + params}}.dump());
    UIPanel_InAppMessage* p = nullptr;
    RunUntil(
        [&] {
          // The id is matched as well as the panel, so a panel still showing an earlier offer does
          // not end the wait.
          return (p = Shown<UIPanel_InAppMessage>("UIPanel_InAppMessage")) && p->packData && p->packData->id == id;
        },
        10);
    RunFrames(30);
    return p;
  }
  // A script that does not parse, does not finish in time or reports an error fails the test. The
  // assertions leave only this method, so the caller's next lines still run after a failure.
  void Play(const std::string& script) {
    auto player = std::make_unique<engine::ScriptPlayer>();
    std::string error;
    ASSERT_TRUE(player->LoadText(script, error)) << error;
    engine::UI::PlayScript(std::move(player));
    ASSERT_TRUE(RunUntil([] { return !engine::UI::script() || engine::UI::script()->done(); }, 30));
    ASSERT_TRUE(engine::UI::script()->errors().empty()) << engine::UI::script()->errors().front();
  }
  static int ActiveCells(UIPanel_InAppMessage* p) {
    int n = 0;
    for (auto* c : p->uiItems) n += c->gameObject()->activeSelf() ? 1 : 0;
    return n;
  }
  // A null object or component counts as off, so a widget that is absent fails an expectation
  // instead of crashing the test.
  static bool On(engine::GameObject* go) { return go && go->activeSelf(); }
  static bool On(engine::Component* c) { return c && c->gameObject()->activeSelf(); }
  // Hiding is not enough, because a pack with a lifetime stays current after it was shown. The
  // pack is therefore dropped after its panel is gone, and the second wait covers panels affected
  // by the drop.
  void CloseAndClear() {
    UISystem::Instance()->HideAllUI();
    RunUntil([] { return !UISystem::Instance()->HasUI(); }, 10);
    InAppMessageSystem::Instance().CleanCurrentPack();
    RunUntil([] { return !UISystem::Instance()->HasUI(); }, 10);
  }
};

TEST_F(InAppMessagePanelTest, ThePriceAreaFollowsTheKind) {
  struct Case {
    const char* params;
    bool gems, coins, ad, price;
    const char* text;  // the shown price text
  };
  // One flag is set in each row. Free and ad offers both read "Free", but on different widgets;
  // payid 34 shows a store price, and the ui kind switches the price text on with nothing in it.
  const std::vector<Case> cases = {
      {"type=gems&num=30&rewards=coins:10", true, false, false, false, "30"},
      {"type=coins&num=500&rewards=energy:10", false, true, false, false, "500"},
      {"type=ad&rewards=coins:10", false, false, true, false, "Free"},
      {"type=free&rewards=coins:10", false, false, false, true, "Free"},
      {"type=iap&payid=34&rewards=coins:10", false, false, false, true, "$1.99"},
      {"type=ui", false, false, false, true, ""},
  };
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.params);
    // The ids run from kind0 to kind5, so Deliver cannot take the panel of the row before for this
    // one.
    auto* p = Deliver("kind" + std::to_string(n++), c.params);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(On(p->costGemsGO), c.gems);
    EXPECT_EQ(On(p->costCoinsGO), c.coins);
    EXPECT_EQ(On(p->adGO), c.ad);
    EXPECT_EQ(On(p->text_price), c.price);
    std::string shown = c.gems    ? p->tmp_costGems->text
                        : c.coins ? p->tmp_costCoins->text
                        : c.ad    ? p->tmp_ad->text
                                  : p->text_price->text;
    EXPECT_EQ(shown, c.text);
    CloseAndClear();
  }
}

TEST_F(InAppMessagePanelTest, GemsAreSummedAndSixOtherRewardsShownWhileAllAreGranted) {
  // The two gem entries make 400 + 50 = 450 and use no cell. Seven other rewards remain: coins,
  // energy, exp and Desserts_1 to 3 fill the six cells, and Desserts_4 has none.
  auto* p = Deliver("gift",
                    "type=free&rewards=gems:400,coins:10,gems:50,energy:5,exp:3,Desserts_1:1,Desserts_2:1,"
                    "Desserts_3:1,Desserts_4:1");
  ASSERT_NE(p, nullptr);
  EXPECT_TRUE(On(p->gemNumGO));
  EXPECT_EQ(p->text_gemNum->text, "+450");
  EXPECT_EQ(ActiveCells(p), 6);
  int32_t gems = Currencies::Gems(), coins = Currencies::Coins(), energy = Currencies::Energy();
  Play("tapobject btn_Buy\nwait 3\n");
  EXPECT_EQ(Currencies::Gems(), gems + 450);
  EXPECT_EQ(Currencies::Coins(), coins + 10);
  EXPECT_EQ(Currencies::Energy(), energy + 5);
  // The rewards past the sixth cell reach the board's reward box as well.
  auto& box = RewardBoxManager::Instance().rewardItemDic[MergeLevelType::mainLine];
  EXPECT_EQ(std::count(box.begin(), box.end(), "Desserts_4"), 1);
  EXPECT_EQ(Shown<UIPanel_InAppMessage>("UIPanel_InAppMessage"), nullptr);
}

TEST_F(InAppMessagePanelTest, TooFewCoinsBuyNothingAndAPriceOfNothingSpendsNothing) {
  Currencies::SetCurrencyAmount(CurrencyID::Coins, 499, "test");
  // The balance is one coin short of the price. The lifetime matters too: without lt the pack
  // would end on being shown, and the check that it is still current after the refusal would fail.
  auto* p = Deliver("dear", "type=coins&num=500&lt=600&rewards=energy:10");
  ASSERT_NE(p, nullptr);
  int32_t energy = Currencies::Energy();
  Play("tapobject btn_Buy\nwait 2\n");
  EXPECT_EQ(Currencies::Coins(), 499);
  EXPECT_EQ(Currencies::Energy(), energy);
  ASSERT_TRUE(InAppMessageSystem::Instance().CurrentPackData());
  EXPECT_EQ(InAppMessageSystem::Instance().CurrentPackData()->id, "dear") << "the offer is still there";
  CloseAndClear();

  // No num is given, so the cost stays 0. Energy is compared with the value read before the
  // refused purchase, which left it unchanged.
  p = Deliver("nothing", "type=gems&rewards=energy:10");
  ASSERT_NE(p, nullptr);
  int32_t gems = Currencies::Gems();
  Play("tapobject btn_Buy\nwait 2\n");
  EXPECT_EQ(Currencies::Gems(), gems);
  EXPECT_EQ(Currencies::Energy(), energy + 10);
}

TEST_F(InAppMessagePanelTest, AnAdvertOfferGrantsOnceTheAdvertWasWatched) {
  auto* p = Deliver("advert", "type=ad&lt=600&rewards=coins:200");
  ASSERT_NE(p, nullptr);
  int32_t coins = Currencies::Coins();
  Play("tapobject btn_Buy\nwait 3\n");
  // Closing everything before reading the balance shows that the grant happens once; a second
  // grant on closing would give 400 instead of 200.
  UISystem::Instance()->HideAllUI();
  RunFrames(30);
  EXPECT_EQ(Currencies::Coins(), coins + 200);
  EXPECT_EQ(InAppMessageSystem::Instance().CurrentPackData(), nullptr) << "collected";
}

TEST_F(InAppMessagePanelTest, AMessageWithoutAPurchaseEndsWhenItsButtonIsPressed) {
  // The reward is named on purpose: pressing the button must not grant it. With 600 seconds to
  // live, the pack can only be gone because of the press.
  auto* p = Deliver("notice", "type=ui&lt=600&rewards=gems:10");
  ASSERT_NE(p, nullptr);
  int32_t gems = Currencies::Gems();
  Play("tapobject btn_Buy\nwait 2\n");
  EXPECT_EQ(Currencies::Gems(), gems);
  EXPECT_EQ(InAppMessageSystem::Instance().CurrentPackData(), nullptr);
  EXPECT_EQ(Shown<UIPanel_InAppMessage>("UIPanel_InAppMessage"), nullptr);
}

TEST_F(InAppMessagePanelTest, TheCountdownClosesThePanelWhenTimeRunsOut) {
  auto* p = Deliver("short", "type=free&lt=20&rewards=coins:10");
  ASSERT_NE(p, nullptr);
  EXPECT_TRUE(On(p->countDownGO));
  // At most 20 - 8 = 12 seconds are left, so the text starts with "1" as long as Deliver's own
  // frames used no more than two. The next 14 seconds pass the end, as 8 + 14 = 22.
  Advance(8);
  EXPECT_EQ(p->text_countDown->text.find("1"), 0u) << p->text_countDown->text;
  Advance(14);
  EXPECT_EQ(Shown<UIPanel_InAppMessage>("UIPanel_InAppMessage"), nullptr);
}

}  // namespace
}  // namespace kastel::test
