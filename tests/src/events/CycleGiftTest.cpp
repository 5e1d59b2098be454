// The gift-card chains as a player meets them: the seven cards of the panel, taking the current card
// by a press on its button (free, paid, advert), the wrap after the last card, a new window, a
// configuration with fewer cards, the box chosen for a card, and a chain without cards.
#include <gtest/gtest.h>

#include "EventsTestSupport.h"
#include "board/model/MergeItemDefinition.h"
#include "engine/ui/Selectable.h"
#include "events/ActivitySystem.h"
#include "events/CycleGiftChain.h"
#include "events/UIPanel_CycleGift.h"
#include "game/Currencies.h"
#include "sdk/SaveUtils.h"
#include "shell/ShellNeighbours.h"

namespace kastel::test {
namespace {

using namespace Torvel::Activity;
using nlohmann::json;

json Card(const std::string& type, const json& rewards, int payId = 0) {
  json c{{"type", type}, {"rewards", rewards}};
  if (payId) c["pay_id"] = payId;
  return c;
}
json R(const std::string& name, int num) {
  return json::array({{{"name", name}, {"num", num}}});
}

// Open from 3/9 to 3/15 of every week counted from March 2024; the clock starts on 3/14 noon.
json Chain(const json& cards) {
  return {{"notice", "3/9/2024 12:00:00 AM +00:00"}, {"start", "3/10/2024 12:00:00 AM +00:00"},
          {"end", "3/15/2024 12:00:00 AM +00:00"},   {"cycle", 7},
          {"title", "Activity/CycleGift/Title"},     {"packages", cards}};
}

class CycleGiftTest : public ActivityGameTest {
 protected:
  void SetUp() override {
    remote_["activity_cyclegift3"] =
        Chain(json::array({Card("free", R("coins", 100)), Card("pay", R("gems", 60), 61), Card("ad", R("energy", 5))}))
            .dump();
    remote_["activity_cyclegift2"] = Chain(json::array({Card("free", R("coins", 7))})).dump();
    ActivityGameTest::SetUp();
  }
  bool Boot() {
    return BootGame() && RunUntil([] { return Activity_CycleGift3::Instance()->HasCycleGift(); }, 20);
  }
  UIPanel_CycleGift3* OpenPanel() {
    return Open<UIPanel_CycleGift3>(std::make_shared<UIPanelData_CycleGift3>(UIShowLayer::Popup));
  }
  static std::vector<int32_t> Shown(UIPanel_CycleGift3* p) {
    std::vector<int32_t> out;
    for (auto& c : p->CurrentItemList) out.push_back(c->cardIndex);
    return out;
  }
  // The player closes what the grant showed; the cards then move on.
  void CloseRewardsAndSettle() {
    RunFrames(30);
    for (UIPanelBase* shown = nullptr; UISystem::Instance()->TryGetUIOnlyOpen("UIPanel_ShowRewards", shown) && shown;
         shown = nullptr) {
      UISystem::Instance()->HideUI(shown);
      RunFrames(60);
    }
    Advance(3.0);
  }
  int32_t Index() { return SaveUtils::GetInt("CycleGift3_Index", -1); }
};

// Each card is taken by its own kind, in order; a locked card does nothing; after the last card the
// first is current again, and the play page's entry stays while the window runs.
TEST_F(CycleGiftTest, CardsAreTakenInOrderAndTheChainWraps) {
  ASSERT_TRUE(Boot());
  engine::DateTimeOffset end;
  ASSERT_TRUE(ShellNeighbours::cycleGift(3, end));
  EXPECT_EQ(end.ToString(), "3/15/2024 12:00:00 AM +00:00");
  UIPanel_CycleGift3* p = OpenPanel();
  ASSERT_TRUE(p);
  EXPECT_EQ(Shown(p), (std::vector<int32_t>{0, 1, 2, 0, 1, 2, 0}));
  for (size_t s = 0; s < 7; ++s) EXPECT_EQ(p->cardItems[s]->icon_Lock->activeSelf(), s != 0) << s;

  const int32_t coins = Currencies::Coins(), gems = Currencies::Gems(), energy = Currencies::Energy();
  TapOn(p->cardItems[1]->btn_buy);  // locked
  EXPECT_EQ(Index(), 0);
  EXPECT_EQ(Currencies::Gems(), gems);

  TapOn(p->cardItems[0]->btn_buy);
  EXPECT_EQ(Currencies::Coins(), coins + 100) << "credited in the frame of the tap";
  EXPECT_EQ(Index(), 1) << "saved in the frame of the tap";
  CloseRewardsAndSettle();
  EXPECT_EQ(Shown(p), (std::vector<int32_t>{1, 2, 0, 1, 2, 0, 1}));
  EXPECT_FALSE(p->CurrentItemList[0]->icon_Lock->activeSelf());

  TapOn(p->CurrentItemList[0]->btn_buy);  // paid through the store
  ASSERT_TRUE(RunUntil([&] { return Index() == 2; }, 10));
  EXPECT_EQ(Currencies::Gems(), gems + 60);
  EXPECT_FALSE(SaveUtils::GetBool("CycleGift3_Buy", true));
  CloseRewardsAndSettle();

  TapOn(p->CurrentItemList[0]->btn_buy);  // an advert
  ASSERT_TRUE(RunUntil([&] { return Index() == 0; }, 30)) << "the last card wraps to the first";
  EXPECT_EQ(Currencies::Energy(), energy + 5);
  CloseRewardsAndSettle();
  EXPECT_EQ(Shown(p), (std::vector<int32_t>{0, 1, 2, 0, 1, 2, 0}));
  EXPECT_TRUE(ShellNeighbours::cycleGift(3, end));
}

// A purchase billing delivered without reaching its success step (the app stopped) leaves the flag:
// the next tap on the current paid card moves on at once, without a second charge.
TEST_F(CycleGiftTest, ADeliveredPurchaseAdvancesThePaidCardWithoutANewCharge) {
  ASSERT_TRUE(Boot());
  ASSERT_TRUE(Activity_CycleGift3::Instance()->ClaimReward(0));
  SaveUtils::SetBool("CycleGift3_Buy", true);
  UIPanel_CycleGift3* p = OpenPanel();
  ASSERT_TRUE(p);
  const int32_t gems = Currencies::Gems();
  TapOn(p->cardItems[0]->btn_buy);
  EXPECT_EQ(Index(), 2);
  EXPECT_FALSE(SaveUtils::GetBool("CycleGift3_Buy", true));
  RunFrames(120);
  EXPECT_EQ(Currencies::Gems(), gems) << "granted by billing when it delivered, never here";
}

// The window decides where the chain starts: a later start in the same window keeps the card, the
// next week's window starts again at the first card, the gap between windows is closed, and a
// configuration that leaves fewer cards than the saved position restarts it.
TEST_F(CycleGiftTest, WindowsAndFewerCardsDecideTheCurrentCard) {
  ASSERT_TRUE(Boot());
  ASSERT_TRUE(Activity_CycleGift3::Instance()->ClaimReward(0));
  ASSERT_TRUE(Activity_CycleGift3::Instance()->ClaimReward(1));
  struct Case {
    const char* what;
    engine::DateTime at;
    int cards;
    bool open;
    int index;
  } cases[] = {
      {"same window, later", At(2024, 3, 14, 20), 3, true, 2},
      {"fewer cards than the position", At(2024, 3, 14, 21), 2, true, 0},
      {"the gap between windows", At(2024, 3, 15, 12), 3, false, -1},
      {"the next week's window", At(2024, 3, 21, 6), 3, true, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    json cards = json::array();
    for (int i = 0; i < c.cards; ++i) cards.push_back(Card("free", R("coins", 1)));
    remote_["activity_cyclegift3"] = Chain(cards).dump();
    startAt_ = c.at;
    Restart();
    ASSERT_TRUE(BootGame());
    RunUntil([] { return Activity_CycleGift3::Instance()->OwnState() != ActivityModuleState::None; }, 20);
    RunFrames(10);
    EXPECT_EQ(Activity_CycleGift3::Instance()->HasCycleGift(), c.open);
    engine::DateTimeOffset end;
    EXPECT_EQ(ShellNeighbours::cycleGift(3, end), c.open);
    if (c.open) EXPECT_EQ(Index(), c.index);
    if (c.open && c.index == 0) ASSERT_TRUE(Activity_CycleGift3::Instance()->ClaimReward(0));
    if (c.open && c.index == 0) ASSERT_TRUE(Activity_CycleGift3::Instance()->ClaimReward(1));
  }
}

// A "RewardBox" becomes one box per card and window: the same box on the card and in the grant, also
// after a restart.
TEST_F(CycleGiftTest, ARewardBoxStaysTheSameForItsCardAcrossARestart) {
  remote_["activity_cyclegift3"] =
      Chain(json::array({Card("free", R("coins", 1)), Card("free", R("RewardBox", 1)), Card("free", R("coins", 1))}))
          .dump();
  Restart();
  ASSERT_TRUE(Boot());
  const std::string box = UIPanel_CycleGift3::GetCurrentRewardBox(1);
  EXPECT_NE(std::find(CycleGiftRewardBox::rewardBoxStr.begin(), CycleGiftRewardBox::rewardBoxStr.end(), box),
            CycleGiftRewardBox::rewardBoxStr.end());
  EXPECT_TRUE(MergeItemDefinition::Find(box)) << box << ": a box the board can hold";
  UIPanel_CycleGift3* p = OpenPanel();
  ASSERT_TRUE(p);
  EXPECT_EQ(p->cardItems[1]->prefab1, box) << "the card shows the box the tap grants";
  Restart();
  ASSERT_TRUE(Boot());
  EXPECT_EQ(UIPanel_CycleGift3::GetCurrentRewardBox(1), box);
  EXPECT_NE(UIPanel_CycleGift3::GetCurrentRewardBox(7), "") << "any position gets a box";
}

// A configuration without cards closes the chain (and says why) instead of dividing by zero.
TEST_F(CycleGiftTest, AChainWithoutCardsIsClosed) {
  for (const json& cards : {json::array(), json()}) {
    json c = Chain(cards);
    if (cards.is_null()) c.erase("packages");
    remote_["activity_cyclegift3"] = c.dump();
    remote_["activity_cyclegift2"] = c.dump();
    Restart();
    ASSERT_TRUE(BootGame());
    RunUntil([] { return Activity_CycleGift3::Instance()->OwnState() != ActivityModuleState::None; }, 20);
    RunUntil([] { return Activity_CycleGift2::Instance()->OwnState() != ActivityModuleState::None; }, 20);
    EXPECT_EQ(Activity_CycleGift3::Instance()->OwnState(), ActivityModuleState::Closed);
    EXPECT_EQ(Activity_CycleGift2::Instance()->OwnState(), ActivityModuleState::Closed);
    engine::DateTimeOffset end;
    EXPECT_FALSE(ShellNeighbours::cycleGift(2, end));
    EXPECT_FALSE(ShellNeighbours::cycleGift(3, end));
    EXPECT_FALSE(Activity_CycleGift3::Instance()->ClaimReward(0));
  }
}

// The seven slots start at the current card and wrap through the chain as often as needed.
TEST(CycleGiftSlots, SevenSlotsWrapThroughTheChain) {
  struct Case {
    int32_t current, count;
    std::array<int32_t, 7> slots;
  } cases[] = {{1, 3, {1, 2, 0, 1, 2, 0, 1}},
               {8, 10, {8, 9, 0, 1, 2, 3, 4}},
               {0, 1, {0, 0, 0, 0, 0, 0, 0}},
               {9, 7, {2, 3, 4, 5, 6, 0, 1}}};
  for (const Case& c : cases) EXPECT_EQ(UIPanel_CycleGiftBase::SlotPositions(c.current, c.count), c.slots);
}

}  // namespace
}  // namespace kastel::test
